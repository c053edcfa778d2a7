/*
 * Checks which thread a closure handed to QtMainThread runs on, and when. Posted on the main
 * thread it runs inside the call; handed over by a worker it waits for the event loop, which the
 * test runs through MainLoop. The last closure a worker posts ends that loop, so a closure that
 * never arrives shows up as run() giving false after the hang bound.
 */
#include "platform/qt/QtMainThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using platform::QtMainThread;

constexpr int kHangMs = 10000;  // only a hang waits this long

// Runs the main event loop until quit() or the hang bound; answers whether quit() ended it.
class MainLoop {
public:
  bool run() {
    QTimer::singleShot(kHangMs, &_loop, [this] { _loop.exit(1); });
    return _loop.exec() == 0;
  }
  void quit() {
    // Queued, so that a quit() made before exec() still counts: QEventLoop::exit() does nothing to
    // a loop that has not started.
    QMetaObject::invokeMethod(
        &_loop, [this] { _loop.exit(0); }, Qt::QueuedConnection);
  }

private:
  QEventLoop _loop;
};

TEST(QtMainThread, KnowsTheMainThread) {
  QtMainThread main;
  EXPECT_TRUE(main.isMainThread());
  bool onWorker = true;
  std::thread([&] { onWorker = main.isMainThread(); }).join();
  EXPECT_FALSE(onWorker);
}

TEST(QtMainThread, PostOnTheMainThreadRunsAtOnce) {
  QtMainThread main;
  bool ran = false;
  main.post([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(QtMainThread, PostFromAWorkerRunsInTheEventLoopInOrder) {
  QtMainThread main;
  MainLoop loop;
  std::vector<int> order;
  std::atomic<bool> onMain{true};
  std::thread worker([&] {
    for (int i = 1; i <= 3; ++i) {
      // i is captured by value, since the closure may run after the worker's loop has moved on.
      main.post([&, i] {
        order.push_back(i);
        if (!main.isMainThread()) onMain = false;
        if (i == 3) loop.quit();
      });
    }
  });
  ASSERT_TRUE(loop.run());
  worker.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(onMain);
}

TEST(QtMainThread, RunAndWaitFromAWorkerWaitsForTheEventLoop) {
  QtMainThread main;
  MainLoop loop;
  int value = 0;
  int seenByWorker = -1;
  std::thread worker([&] {
    main.runAndWait([&] { value = 7; });
    // Read without a lock: runAndWait() must not return before the closure has run, so the 7 is
    // already there. An early return could leave 0.
    seenByWorker = value;
    main.post([&] { loop.quit(); });
  });
  ASSERT_TRUE(loop.run());
  worker.join();
  EXPECT_EQ(seenByWorker, 7);
}

}  // namespace
