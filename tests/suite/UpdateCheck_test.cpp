/*
 * Drives UpdateCheck from start to delivery or cancel against a local HTTP server. start() sets
 * off a worker that fetches the version list, works out texts, buttons and the offer, and queues
 * the outcome for the main thread. A ManualMainThread holds that queue until the test calls
 * runNext or drain, which lets a test act between the fetch and the delivery. The callbacks write
 * to the test's locals without a lock because they run on the test's own thread.
 */
#include "suite/UpdateCheck.h"

#include "LocalHttpServer.h"
#include "TempDir.h"
#include "TestProxy.h"

#include "platform/ManualMainThread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace suite;
using vkr_test::LocalHttpServer;

// An upper bound against hanging, not an expected duration: the waits end as soon as their
// condition holds.
constexpr auto kBound = std::chrono::seconds(20);
constexpr const char* kPath = "/ver_info/Velmora5/check_version.txt";
// Both lines are newer than the versions in inputsFor, 5.02 against 4.10 and 14 against 13, so a
// good fetch turns on both buttons.
constexpr const char* kList = "APLM,5.02,20240301\nQ-314D,14,20240101\n";

UpdateCheck::Inputs inputsFor(const LocalHttpServer& server, bool userAsked = false) {
  UpdateCheck::Inputs inputs;
  inputs.source.baseURL = server.url();
  // The server's routes begin with a slash and the configured path does not, so the first
  // character is dropped.
  inputs.source.versionConfirmURL = std::string(kPath).substr(1);
  inputs.meter.meterID = 10;
  inputs.meter.firmwareVersion = "13";
  inputs.currentVkr = "4.10";
  inputs.decision = {userAsked, true, true, 10, 0};
  return inputs;
}

// The worker's end, waited for on its own flag.
bool waitUntilEnded(const UpdateCheck& check) {
  // The outcome can be delivered while the worker is still finishing. A test that starts the same
  // check again has to wait here first, or start() may refuse.
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (check.running()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Returns once the server has recorded a request, so that a cancel afterwards meets a fetch
// already under way.
bool waitForRequest(const LocalHttpServer& server) {
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (server.requests().empty()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(UpdateCheck, DeliversTheOutcomeOnTheMainThread) {
  platform::ManualMainThread mainThread;
  LocalHttpServer server;
  server.serve(kPath, kList);
  // Declared after the main thread and the server, so it is destroyed before them.
  UpdateCheck check(mainThread);
  std::optional<UpdateCheck::Outcome> outcome;
  ASSERT_TRUE(check.start(inputsFor(server), [&](const UpdateCheck::Outcome& result) {
    EXPECT_TRUE(mainThread.isMainThread());
    outcome = result;
  }));
  // Runs the queued outcome on this thread; until then the callback has not been called.
  ASSERT_TRUE(mainThread.runNext(kBound));
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(outcome->list);
  EXPECT_EQ(outcome->texts.newFirmware, "14");
  EXPECT_EQ(outcome->texts.newVkr, "5.02");
  EXPECT_TRUE(outcome->firmwareButton);
  EXPECT_TRUE(outcome->vkrButton);
  EXPECT_TRUE(outcome->offer);
  EXPECT_TRUE(waitUntilEnded(check));
}

TEST(UpdateCheck, AnErrorStatusIsAFailedFetch) {
  platform::ManualMainThread mainThread;
  LocalHttpServer server;
  // The body is a good list, so the status alone has to make the fetch fail.
  server.serve(kPath, LocalHttpServer::Reply::withStatus(500, kList));
  UpdateCheck check(mainThread);
  for (bool userAsked : {false, true}) {
    SCOPED_TRACE(userAsked);
    std::optional<UpdateCheck::Outcome> outcome;
    ASSERT_TRUE(waitUntilEnded(check));
    ASSERT_TRUE(check.start(inputsFor(server, userAsked),
                            [&](const UpdateCheck::Outcome& result) { outcome = result; }));
    ASSERT_TRUE(mainThread.runNext(kBound));
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->list);
    EXPECT_EQ(outcome->failure.status, 500);
    EXPECT_EQ(outcome->texts.newFirmware, "---");
    EXPECT_EQ(outcome->texts.newVkr, "---");
    EXPECT_FALSE(outcome->firmwareButton);
    EXPECT_FALSE(outcome->vkrButton);
    // Without a list, the offer depends on who asked: a check the user did not ask for stays
    // silent.
    EXPECT_EQ(outcome->offer, userAsked);
  }
}

TEST(UpdateCheck, OneCheckAtATimeAndCancelCutsTheFetchShort) {
  platform::ManualMainThread mainThread;
  LocalHttpServer server;
  server.serve(kPath, LocalHttpServer::Reply::slow(kList, std::chrono::seconds(60)));
  UpdateCheck check(mainThread);
  bool delivered = false;
  auto inputs = inputsFor(server, true);
  // Reply and timeout both take 60 seconds, so an end within 30 is owed to the cancel.
  inputs.source.timeout = std::chrono::seconds(60);
  ASSERT_TRUE(check.start(inputs, [&](const UpdateCheck::Outcome&) { delivered = true; }));
  ASSERT_TRUE(waitForRequest(server));
  EXPECT_FALSE(check.start(inputs, [&](const UpdateCheck::Outcome&) { delivered = true; }));
  const auto cancelled = std::chrono::steady_clock::now();
  check.cancel();
  ASSERT_TRUE(waitUntilEnded(check));
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(30));
  // Runs whatever is still queued, so a late outcome would show in delivered.
  mainThread.drain();
  EXPECT_FALSE(delivered);

  // A cancelled check can be used again once its worker has ended.
  server.serve(kPath, kList);
  EXPECT_TRUE(
      check.start(inputsFor(server), [&](const UpdateCheck::Outcome&) { delivered = true; }));
  ASSERT_TRUE(mainThread.runNext(kBound));
  EXPECT_TRUE(delivered);
}

TEST(UpdateCheck, ACancelWhileTheOutcomeWaitsForTheMainThreadHolds) {
  platform::ManualMainThread mainThread;
  LocalHttpServer server;
  server.serve(kPath, kList);
  UpdateCheck check(mainThread);
  bool delivered = false;
  ASSERT_TRUE(
      check.start(inputsFor(server, true), [&](const UpdateCheck::Outcome&) { delivered = true; }));
  // Waits until the outcome is queued without running it, which puts the cancel between the
  // posting and the delivery.
  ASSERT_TRUE(mainThread.waitForPending(1, kBound));
  check.cancel();
  // The queued task still runs and is counted, but it must not call the callback any more.
  EXPECT_EQ(mainThread.drain(), 1u);
  EXPECT_FALSE(delivered);
}

// A step of the worker that cannot look at the cancel (a name lookup, here the proxy
// password's read held by the test) does not hold up the end of the check, nor does the
// worker, left to end alone, deliver anything afterwards.
TEST(UpdateCheck, ItsEndDoesNotWaitForAWorkerThatCannotSeeTheCancel) {
  platform::ManualMainThread mainThread;
  LocalHttpServer server;
  server.serve(kPath, kList);
  // Shared ownership, because the worker can outlive the check. The three flags are read and
  // written under lock: the worker has reached the callback, the test lets it go on, the worker
  // has dropped its last reference.
  struct Hold {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false, released = false, left = false;
  };
  auto hold = std::make_shared<Hold>();
  auto inputs = inputsFor(server, true);
  // An enabled proxy is needed for the password callback to be called at all.
  inputs.source.proxy = {true, "127.0.0.1", 9, "", ""};
  inputs.proxyPassword = [hold]() -> std::optional<std::string> {
    std::unique_lock lock(hold->lock);
    hold->entered = true;
    hold->changed.notify_all();
    // The wait gives up the lock, so the test can see entered and later set released.
    hold->changed.wait(lock, [&] { return hold->released; });
    return std::nullopt;
  };
  // The worker's last hold on the test's state: its inputs, dropped before it ends.
  struct Witness {
    std::shared_ptr<Hold> hold;
    ~Witness() {
      if (!hold) return;
      std::lock_guard lock(hold->lock);
      hold->left = true;
      hold->changed.notify_all();
    }
  };
  auto witness = std::make_shared<Witness>();
  witness->hold = hold;
  bool delivered = false;
  std::chrono::steady_clock::duration ending{};
  {
    auto check = std::make_unique<UpdateCheck>(mainThread);
    ASSERT_TRUE(check->start(inputs, [&delivered, witness](const UpdateCheck::Outcome&) {
      delivered = true;
    }));
    // The callback's copy of witness has to be the last one. If the test kept its own, the
    // destructor would not run and the wait for left would time out.
    witness.reset();
    inputs = {};
    {
      std::unique_lock lock(hold->lock);
      // The worker must be stuck in the callback before the destructor is timed; earlier, it could
      // still notice the cancel and end at once.
      ASSERT_TRUE(hold->changed.wait_for(lock, kBound, [&] { return hold->entered; }));
    }
    const auto start = std::chrono::steady_clock::now();
    check.reset();
    ending = std::chrono::steady_clock::now() - start;
  }
  EXPECT_LT(ending, kBound);
  // The destructor does give the worker this much time to end, and the upper bound shows that it
  // then goes on without it.
  EXPECT_GE(ending, UpdateCheck::kCancelledWorkerWait);
  {
    std::unique_lock lock(hold->lock);
    // Lets the worker go after the check is gone. Waiting for left keeps delivered and the main
    // thread in scope until the callback has been dropped.
    hold->released = true;
    hold->changed.notify_all();
    ASSERT_TRUE(hold->changed.wait_for(lock, kBound, [&] { return hold->left; }));
  }
  mainThread.drain();
  EXPECT_FALSE(delivered);
}

TEST(UpdateCheck, ReadsTheProxyPasswordOnTheWorkerOnlyForAProxy) {
  platform::ManualMainThread mainThread;
  LocalHttpServer server;
  server.serve(kPath, kList);
  vkr_test::TestProxy proxy(vkr_test::TestProxy::Login{"vkruser", "proxy-Pw"});
  UpdateCheck check(mainThread);

  int reads = 0;
  bool onWorker = false;
  auto inputs = inputsFor(server);
  // Runs on the worker. The counters are read only after runNext has run an outcome, which follows
  // the password's read.
  inputs.proxyPassword = [&]() -> std::optional<std::string> {
    ++reads;
    onWorker = !mainThread.isMainThread();
    return "proxy-Pw";
  };
  std::optional<UpdateCheck::Outcome> outcome;
  ASSERT_TRUE(check.start(inputs, [&](const UpdateCheck::Outcome& result) { outcome = result; }));
  ASSERT_TRUE(mainThread.runNext(kBound));
  EXPECT_EQ(reads, 0);  // no proxy, no password
  ASSERT_TRUE(outcome && outcome->list);

  // The password stays empty here, so the proxy's login can succeed only with the text the
  // callback returns.
  inputs.source.proxy = {true, "127.0.0.1", proxy.port(), "vkruser", ""};
  outcome.reset();
  ASSERT_TRUE(waitUntilEnded(check));
  ASSERT_TRUE(check.start(inputs, [&](const UpdateCheck::Outcome& result) { outcome = result; }));
  ASSERT_TRUE(mainThread.runNext(kBound));
  EXPECT_EQ(reads, 1);
  EXPECT_TRUE(onWorker);
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->list) << describe(outcome->failure) << proxy.log();
  // The via header shows that the request went through the proxy and not straight to the server.
  EXPECT_NE(server.requests().back().headers["via"].find(vkr_test::TestProxy::kViaName),
            std::string::npos);
}

TEST(UpdateCheck, TheSourceComesFromVelmorasPreferences) {
  vkr_test::TempDir dir;
  platform::Preferences velmora("velmora", dir.path());
  ASSERT_TRUE(velmora.update([](platform::Preferences::Dictionary& values) {
    values["BaseURL"] = "http://127.0.0.1:9";
    values["VersionConfirmURL"] = "ver_info/Velmora5/check_version.txt";
    // The switch and the port are stored as text and must come out as true and the number 3128.
    values["ProxyEnableSettings"] = "1";
    values["ProxyAddressSettings"] = "proxy.local";
    values["ProxyPortSettings"] = "3128";
    values["ProxyUserNameSettings"] = "user";
    // Stored so that its absence from the source means something: the password is left to the
    // callback in the inputs, which the worker calls.
    values["ProxyPasswordSettings"] = "must-not-be-read-here";
  }));
  const VersionListSource source = readVersionListSource(velmora);
  EXPECT_EQ(serverURL(source.baseURL, source.versionConfirmURL),
            "http://127.0.0.1:9/ver_info/Velmora5/check_version.txt");
  EXPECT_TRUE(source.proxy.enabled);
  EXPECT_EQ(source.proxy.host, "proxy.local");
  EXPECT_EQ(source.proxy.port, 3128);
  EXPECT_EQ(source.proxy.user, "user");
  EXPECT_EQ(source.proxy.password, "");
  EXPECT_EQ(source.timeout, std::chrono::seconds(10));
}

}  // namespace
