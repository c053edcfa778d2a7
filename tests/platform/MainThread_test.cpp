/*
 * Checks how blocks handed to a MainThread run, with ManualMainThread as a queue that the test
 * empties by hand. The thread that creates the ManualMainThread counts as the main thread: blocks
 * posted there run at once, while those from a worker wait for drain() or runNext(). runAndWait
 * also blocks the worker until its block has run, passes on the block's exception, and ends with
 * broken_promise when the block is destroyed unrun.
 */
#include "platform/MainThread.h"
#include "platform/ManualMainThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using platform::MainThread;
using platform::ManualMainThread;
using namespace std::chrono_literals;

constexpr auto kHang = 10s;  // only a hang waits this long

TEST(MainThread, PostOnTheMainThreadRunsAtOnce) {
  ManualMainThread main;
  bool ran = false;
  main.post([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(main.pending(), 0u);
}

TEST(MainThread, PostFromAWorkerRunsOnTheMainThreadInOrder) {
  ManualMainThread main;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::thread worker([&] {
    for (int i = 1; i <= 3; ++i) {
      main.post([&, i] {
        order.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
    }
  });
  worker.join();
  // The worker has finished by now, so the empty list shows that post() from a worker queues and
  // does not run the block.
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(main.drain(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(MainThread, DrainRunsBlocksPostedWhileDraining) {
  ManualMainThread main;
  int count = 0;
  std::thread([&] {
    main.post([&] {
      ++count;
      main.post([&] { ++count; });
    });
  }).join();
  // The inner post is made on the main thread and so runs at once inside the outer block.
  EXPECT_EQ(main.drain(), 1u);
  EXPECT_EQ(count, 2);
}

TEST(MainThread, RunAndWaitFromAWorkerReturnsAfterTheMainThreadRanTheBlock) {
  ManualMainThread main;
  int value = 0;
  std::thread::id ranOn;
  auto worker = std::async(std::launch::async, [&] {
    main.runAndWait([&] {
      value = 42;
      ranOn = std::this_thread::get_id();
    });
    return value;  // read after the wait: must see the main thread's write
  });
  // The worker is blocked until this call runs its block; asking the future for its result first
  // would leave both threads waiting.
  ASSERT_TRUE(main.runNext(kHang));
  ASSERT_EQ(worker.wait_for(kHang), std::future_status::ready);
  EXPECT_EQ(worker.get(), 42);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(MainThread, RunAndWaitOnTheMainThreadRunsAtOnce) {
  ManualMainThread main;
  bool ran = false;
  main.runAndWait([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(MainThread, RunAndWaitRethrowsTheBlocksException) {
  ManualMainThread main;
  auto worker = std::async(std::launch::async,
                           [&] { main.runAndWait([] { throw std::runtime_error("refused"); }); });
  ASSERT_TRUE(main.runNext(kHang));
  ASSERT_EQ(worker.wait_for(kHang), std::future_status::ready);
  EXPECT_THROW(worker.get(), std::runtime_error);
}

// A main thread that is going away: it drops what it is handed.
class GoneMainThread final : public MainThread {
public:
  // Makes the test's own thread count as a worker, so that runAndWait takes the way through
  // enqueue().
  bool isMainThread() const override { return false; }

protected:
  // Clearing the block destroys it without a call, which is what the waiting side notices as a
  // broken promise.
  void enqueue(Block block) override { block = nullptr; }
};

TEST(MainThread, RunAndWaitEndsWhenTheBlockIsDroppedUnrun) {
  GoneMainThread gone;
  bool ran = false;
  try {
    gone.runAndWait([&] { ran = true; });
    FAIL() << "runAndWait returned as if the block had run";
  } catch (const std::future_error& e) {
    EXPECT_EQ(e.code(), std::future_errc::broken_promise);
  }
  EXPECT_FALSE(ran);
}

TEST(MainThread, DestroyingTheManualQueueReleasesAWaitingWorker) {
  auto main = std::make_unique<ManualMainThread>();
  auto worker = std::async(std::launch::async, [&main] { main->runAndWait([] {}); });
  // The block must be in the queue before the queue is destroyed; otherwise the worker could call
  // into an object that is already gone.
  ASSERT_TRUE(main->waitForPending(1, kHang));
  main.reset();
  ASSERT_EQ(worker.wait_for(kHang), std::future_status::ready);
  EXPECT_THROW(worker.get(), std::future_error);
}

TEST(MainThread, SharedAnswersTheInstalledInstance) {
  ManualMainThread main;
  // The installed instance is shared by the whole process, so the former one is kept and put back
  // at the end, before the local object dies.
  MainThread* former = MainThread::install(nullptr);
  EXPECT_THROW(MainThread::shared(), std::logic_error);
  EXPECT_EQ(MainThread::install(&main), nullptr);
  EXPECT_EQ(&MainThread::shared(), &main);
  EXPECT_EQ(MainThread::install(former), &main);
}

}  // namespace
