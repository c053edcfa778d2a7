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
  if (_worker.joinable()) _worker.join();
}

bool UpdateCheck::start(Inputs inputs, Done done) {
  if (running()) return false;
  if (_worker.joinable()) _worker.join();  // ended: nothing to wait for
  auto state = std::make_shared<State>();
  _state = state;
  _worker = std::thread([this, state, inputs = std::move(inputs), done = std::move(done)] {
    Outcome outcome = run(inputs, *state);
    // Looked at here and again on the main thread, where cancel() sets it: a cancel that
    // comes while the outcome waits in the queue still holds.
    if (!state->cancelled) {
      _mainThread.post([state, done, outcome = std::move(outcome)] {
        if (!state->cancelled) done(outcome);
      });
    }
    state->finished = true;
  });
  return true;
}

void UpdateCheck::cancel() {
  if (_state) _state->cancelled = true;
}

bool UpdateCheck::running() const {
  return _state && !_state->finished;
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
