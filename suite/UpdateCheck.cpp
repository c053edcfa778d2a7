#include "suite/UpdateCheck.h"

#include "platform/CredentialStore.h"
#include "suite/ConfigurationKeys.h"

namespace suite {

VersionListSource readVersionListSource(const platform::Preferences& velmora) {
  VersionListSource source;
  source.baseURL = velmora.stringForKey(keys::BaseURL).value_or("");
  source.versionConfirmURL = velmora.stringForKey(keys::VersionConfirmURL).value_or("");
  source.proxy.enabled = velmora.boolForKey(keys::ProxyEnableSettings);
  source.proxy.host = velmora.stringForKey(keys::ProxyAddressSettings).value_or("");
  source.proxy.port = static_cast<long>(velmora.integerForKey(keys::ProxyPortSettings));
  source.proxy.user = velmora.stringForKey(keys::ProxyUserNameSettings).value_or("");
  return source;
}

std::optional<std::string> readProxyPassword(platform::Preferences& velmora) {
  return platform::CredentialStore::readProxyPassword(velmora).password;
}

UpdateCheck::UpdateCheck(platform::MainThread& mainThread) : _mainThread(mainThread) {}

UpdateCheck::~UpdateCheck() {
  cancel();
  if (!_worker.joinable()) return;
  // A cancelled fetch ends at its next look at the flag, but a name lookup does not look:
  // with a slow name server it can hold the worker for tens of seconds, and the program's
  // quit with it. After a short wait the worker is left to end alone; it holds its own state
  // and, cancelled, touches nothing of ours.
  std::unique_lock lock(_state->lock);
  if (_state->ended.wait_for(lock, kCancelledWorkerWait, [&] { return _state->finished; })) {
    lock.unlock();
    _worker.join();
  } else {
    lock.unlock();
    _worker.detach();
  }
}

bool UpdateCheck::start(Inputs inputs, Done done) {
  if (running()) return false;
  if (_worker.joinable()) _worker.join();  // ended: nothing to wait for
  auto state = std::make_shared<State>();
  _state = state;
  _worker = std::thread([&mainThread = _mainThread, state, inputs = std::move(inputs),
                          done = std::move(done)]() mutable {
    Outcome outcome = run(inputs, *state);
    // Looked at here, under the lock that cancel() takes, and again on the main thread: a
    // cancel that comes while the outcome waits in the queue still holds, and once cancelled
    // the worker posts nothing (it may have been left to end alone).
    {
      std::lock_guard lock(state->lock);
      if (!state->cancelled) {
        mainThread.post([state, done, outcome = std::move(outcome)] {
          if (!state->cancelled) done(outcome);
        });
      }
    }
    // What it holds goes before it says it has ended.
    inputs = {};
    done = nullptr;
    std::lock_guard lock(state->lock);
    state->finished = true;
    state->ended.notify_all();
  });
  return true;
}

void UpdateCheck::cancel() {
  if (!_state) return;
  std::lock_guard lock(_state->lock);
  _state->cancelled = true;
}

bool UpdateCheck::running() const {
  if (!_state) return false;
  std::lock_guard lock(_state->lock);
  return !_state->finished;
}

UpdateCheck::Outcome UpdateCheck::run(const Inputs& inputs, const State& state) {
  VersionListSource source = inputs.source;
  if (source.proxy.enabled && inputs.proxyPassword)
    source.proxy.password = inputs.proxyPassword().value_or("");
  Outcome outcome;
  outcome.list = fetchVersionList(source, &state.cancelled, &outcome.failure);
  const VersionList* list = outcome.list ? &*outcome.list : nullptr;
  outcome.texts = makeUpdateTexts(inputs.meter, list, inputs.currentVkr, inputs.vkrUpdateDate);
  outcome.firmwareButton = isFirmWareUpdate(inputs.meter, outcome.texts, list);
  outcome.vkrButton = isVKRUpdate(outcome.texts);
  outcome.offer = shouldOfferUpdate(inputs.decision, outcome.texts);
  return outcome;
}

}  // namespace suite
