// One update check: the version list fetched on a worker thread of its own, the sheet's texts,
// its two buttons and the offer decided from inputs the caller gathered on the GUI thread,
// and the outcome handed back on the main thread. Velmora's main window drives it for the
// check at start and from the menu, and the update sheet for its refresh while it is visible.
//
// One check at a time: start() refuses while one runs, a cancelled one included, until its
// worker has ended. Cancel is honoured: the fetch is cut short, and once cancel() has
// returned on the main thread the outcome is never delivered, whatever the worker had done.
#pragma once

#include "platform/MainThread.h"
#include "platform/Preferences.h"
#include "suite/VersionList.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace suite {

// Where the list is and through which proxy, from Velmora's preferences (BaseURL,
// VersionConfirmURL, ProxyEnableSettings, ProxyAddressSettings, ProxyPortSettings,
// ProxyUserNameSettings). The password is not read here: it comes from the credential store.
VersionListSource readVersionListSource(const platform::Preferences& velmora);

// The proxy password as the fetches read it (the credential store, a legacy value moved in);
// none when there is none or no Secret Service answers. Blocks on the session bus briefly.
std::optional<std::string> readProxyPassword(platform::Preferences& velmora);

class UpdateCheck {
public:
  struct Inputs {
    VersionListSource source;
    // Called on the worker when the proxy is enabled; its answer becomes the proxy password.
    std::function<std::optional<std::string>()> proxyPassword;
    MeterFacts meter;
    std::string currentVkr;                    // the running bundle's version
    std::optional<std::string> vkrUpdateDate;  // VkrSoftwareUpdateDate
    UpdateDecisionInputs decision;
  };
  struct Outcome {
    std::optional<VersionList> list;  // none: the fetch failed
    platform::HttpResponse failure;   // why, when it failed
    UpdateTexts texts;
    bool firmwareButton = false;  // isFirmWareUpdate
    bool vkrButton = false;       // isVKRUpdate
    bool offer = false;           // the sheet is to be shown
  };
  using Done = std::function<void(const Outcome&)>;

  // How long the end of a check waits for a cancelled worker before leaving it to end
  // alone: a quit is held back no longer than this.
  static constexpr std::chrono::milliseconds kCancelledWorkerWait{500};

  explicit UpdateCheck(platform::MainThread& mainThread);
  // Cancels a running check and waits for its worker, at most kCancelledWorkerWait.
  ~UpdateCheck();
  UpdateCheck(const UpdateCheck&) = delete;
  UpdateCheck& operator=(const UpdateCheck&) = delete;

  // Starts a check; done runs on the main thread when it ends, unless it was cancelled.
  // False, and nothing started, while a check runs. Call on the main thread.
  bool start(Inputs inputs, Done done);
  // Call on the main thread.
  void cancel();
  // True from start() until the worker has ended.
  bool running() const;

private:
  struct State {
    std::atomic<bool> cancelled{false};  // also read by the fetch, without the lock
    bool finished = false;
    std::mutex lock;  // finished, and the post against cancelled
    std::condition_variable ended;
  };
  static Outcome run(const Inputs& inputs, const State& state);

  platform::MainThread& _mainThread;
  std::shared_ptr<State> _state;
  std::thread _worker;
};

}  // namespace suite
