#include "platform/Lifetime.h"
#include "platform/ManualMainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

using platform::Lifetime;
using platform::ManualMainThread;
using namespace std::chrono_literals;

constexpr auto kHang = 30s;  // only a hang waits this long

// An owner as the programs have them: a worker of its own reports to its fields on the main
// thread, and the owner joins the worker when it goes.
struct Owner {
  explicit Owner(ManualMainThread& main) : lifetime(&main) {}
  ~Owner() {
    lifetime.end();
    if (worker.joinable()) worker.join();
  }
  int changes = 0;
  std::thread worker;
  Lifetime lifetime;
};

TEST(Lifetime, BlocksPostedBeforeTheOwnerWentAreDroppedUnrun) {
  ManualMainThread main;
  auto owner = std::make_unique<Owner>(main);
  constexpr int kPosts = 50;
  int ran = 0;
  owner->worker = std::thread([o = owner.get(), &ran] {
    for (int i = 0; i < kPosts; ++i)
      o->lifetime.post([o, &ran] {
        ++ran;
        ++o->changes;
      });
  });
  ASSERT_TRUE(main.waitForPending(kPosts, kHang));
  owner.reset();
  // Without the guard each block would write into the freed owner (AddressSanitizer).
  main.drain();
  EXPECT_EQ(ran, 0);
}

TEST(Lifetime, BlocksRunWhileTheOwnerLives) {
  ManualMainThread main;
  Owner owner(main);
  owner.worker = std::thread([&] {
    owner.lifetime.post([&] { ++owner.changes; });
    owner.lifetime.runAndWait([&] { ++owner.changes; });
  });
  ASSERT_TRUE(main.runNext(kHang));
  ASSERT_TRUE(main.runNext(kHang));
  owner.worker.join();
  EXPECT_EQ(owner.changes, 2);
  owner.lifetime.post([&] { owner.changes = 10; });  // on the main thread: at once
  EXPECT_EQ(owner.changes, 10);
}

TEST(Lifetime, TheEndReleasesAWorkerWaitingForTheMainThread) {
  ManualMainThread main;
  auto owner = std::make_unique<Owner>(main);
  std::promise<bool> released;
  auto outcome = released.get_future();
  owner->worker = std::thread([o = owner.get(), &released] {
    try {
      o->lifetime.runAndWait([o] { ++o->changes; });
      released.set_value(false);
    } catch (const std::future_error& e) {
      released.set_value(e.code() == std::future_errc::broken_promise);
    }
  });
  ASSERT_TRUE(main.waitForPending(1, kHang));
  // The main thread joins the worker that waits for it: without the release this hangs.
  owner.reset();
  ASSERT_EQ(outcome.wait_for(kHang), std::future_status::ready);
  EXPECT_TRUE(outcome.get());
  EXPECT_EQ(main.drain(), 1u);
}

TEST(Lifetime, AnEndedLifetimeTakesNoMoreBlocks) {
  ManualMainThread main;
  Lifetime lifetime(&main);
  lifetime.end();
  EXPECT_FALSE(lifetime.alive());
  bool ran = false;
  lifetime.post([&] { ran = true; });
  EXPECT_THROW(lifetime.runAndWait([&] { ran = true; }), std::future_error);
  auto fromWorker =
      std::async(std::launch::async, [&] { lifetime.runAndWait([&] { ran = true; }); });
  ASSERT_EQ(fromWorker.wait_for(kHang), std::future_status::ready);
  EXPECT_THROW(fromWorker.get(), std::future_error);
  EXPECT_EQ(main.drain(), 0u);
  EXPECT_FALSE(ran);
}

}  // namespace
