/*
 * Checks who hears a posted notification, in which order, and for how long. Delivery takes place
 * inside postNotificationName: the matching callbacks have run when it returns. A registration
 * lives as long as its ObserverToken, so the tests keep the tokens in variables and end
 * registrations by scope, reset(), move or assignment. The later tests change the registrations
 * during a delivery, from inside a callback or from a second thread.
 */
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::Notification;
using platform::NotificationCenter;
using platform::ObserverToken;
using platform::UserInfo;
using namespace std::chrono_literals;

constexpr auto kHang = 10s;  // only a hang waits this long

TEST(NotificationCenter, DeliversToObserversOfTheNameInOrderBeforePostReturns) {
  NotificationCenter center;
  std::vector<std::string> calls;
  auto a = center.addObserver("ProfileDidSaved", [&](const Notification& n) {
    // value() gives a pointer that is null when the key is missing or holds another type, so it is
    // tested before use.
    const std::string* path = n.value<std::string>("path");
    calls.push_back("a:" + (path ? *path : std::string("?")));
  });
  auto b =
      center.addObserver("ProfileDidSaved", [&](const Notification&) { calls.push_back("b"); });
  auto other =
      center.addObserver("showMainWindow", [&](const Notification&) { calls.push_back("other"); });

  center.postNotificationName("ProfileDidSaved", nullptr,
                              UserInfo{{"path", std::string("/p/X.PPF")}});
  EXPECT_EQ(calls, (std::vector<std::string>{"a:/p/X.PPF", "b"}));
}

TEST(NotificationCenter, UserInfoOfAnotherTypeReadsAsNothing) {
  Notification n{"GraphCPPValueChanged", nullptr, UserInfo{{"value", 1.5}}};
  ASSERT_NE(n.value<double>("value"), nullptr);
  EXPECT_EQ(*n.value<double>("value"), 1.5);
  // The type must match exactly: the stored double 1.5 is not converted to int but reads as
  // missing.
  EXPECT_EQ(n.value<int>("value"), nullptr);
  EXPECT_EQ(n.value<double>("missing"), nullptr);
}

TEST(NotificationCenter, AnObserverWithAnObjectHearsOnlyThatSender) {
  NotificationCenter center;
  int graph = 0, slider = 0;
  int fromGraph = 0, fromAny = 0;
  // The sender is matched by its address alone, so the address of any variable will do as one.
  auto onlyGraph = center.addObserver(
      "GraphCPMValueChanged", [&](const Notification&) { ++fromGraph; }, &graph);
  auto any = center.addObserver("GraphCPMValueChanged", [&](const Notification&) { ++fromAny; });
  center.postNotificationName("GraphCPMValueChanged", &graph);
  center.postNotificationName("GraphCPMValueChanged", &slider);
  // A post without a sender does not match the observer bound to graph. Of the three posts that
  // observer hears one, the unbound observer all three.
  center.postNotificationName("GraphCPMValueChanged");
  EXPECT_EQ(fromGraph, 1);
  EXPECT_EQ(fromAny, 3);
}

TEST(NotificationCenter, AnObserverIsRemovedWhenItsTokenDies) {
  NotificationCenter center;
  int calls = 0;
  {
    auto token = center.addObserver("SelectThumbnail", [&](const Notification&) { ++calls; });
    center.postNotificationName("SelectThumbnail");
  }
  center.postNotificationName("SelectThumbnail");
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, MovingATokenKeepsOneRegistrationAndAssigningOverItRemovesTheOld) {
  NotificationCenter center;
  int first = 0, second = 0;
  ObserverToken kept =
      center.addObserver("CheckMarkThumbnail", [&](const Notification&) { ++first; });
  // The registration passes to the new token; the moved-from one is inactive and removes nothing
  // when it dies.
  ObserverToken moved = std::move(kept);
  EXPECT_FALSE(kept.active());
  EXPECT_TRUE(moved.active());
  center.postNotificationName("CheckMarkThumbnail");
  // The new observer is registered first, then the assignment drops the old one. The second post
  // thus reaches only the new callback, and both counters end at 1.
  moved = center.addObserver("CheckMarkThumbnail", [&](const Notification&) { ++second; });
  center.postNotificationName("CheckMarkThumbnail");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST(NotificationCenter, AnObserverMayRemoveItselfWhileBeingCalled) {
  NotificationCenter center;
  int selfCalls = 0, laterCalls = 0;
  // Optional, so that the callback can destroy the token from within; the callback refers to this
  // variable, which is filled only after registration.
  std::optional<ObserverToken> self;
  self = center.addObserver("MeterTimerStopRequest", [&](const Notification&) {
    ++selfCalls;
    self.reset();  // destroys the token, and with it the callback's registration, mid-call
  });
  auto later =
      center.addObserver("MeterTimerStopRequest", [&](const Notification&) { ++laterCalls; });
  center.postNotificationName("MeterTimerStopRequest");
  center.postNotificationName("MeterTimerStopRequest");
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(laterCalls, 2);
}

TEST(NotificationCenter, AnObserverRemovedByAnEarlierOneIsNotCalledInThatDelivery) {
  NotificationCenter center;
  int victimCalls = 0;
  // Declared before the remover, whose callback captures it, but registered after it. Delivery
  // follows the order of registration, so the remover runs first.
  ObserverToken victim;
  auto remover =
      center.addObserver("ShutDownRequest", [&](const Notification&) { victim.reset(); });
  victim = center.addObserver("ShutDownRequest", [&](const Notification&) { ++victimCalls; });
  center.postNotificationName("ShutDownRequest");
  EXPECT_EQ(victimCalls, 0);
}

TEST(NotificationCenter, AnObserverAddedDuringDeliveryHearsFromTheNextPost) {
  NotificationCenter center;
  int addedCalls = 0;
  std::vector<ObserverToken> added;
  auto adder = center.addObserver("MouseDownThumbnailArea", [&](const Notification&) {
    // Without this check the second post would register yet another observer.
    if (added.empty()) {
      added.push_back(
          center.addObserver("MouseDownThumbnailArea", [&](const Notification&) { ++addedCalls; }));
    }
  });
  center.postNotificationName("MouseDownThumbnailArea");
  EXPECT_EQ(addedCalls, 0);
  // The observer added during the first post is called for the first time here, which takes its
  // count from 0 to 1.
  center.postNotificationName("MouseDownThumbnailArea");
  EXPECT_EQ(addedCalls, 1);
}

TEST(NotificationCenter, ATokenMayOutliveItsCenter) {
  auto center = std::make_unique<NotificationCenter>();
  ObserverToken token = center->addObserver("CheckThumbnailMax", [](const Notification&) {});
  center.reset();
  EXPECT_FALSE(token.active());
  token.reset();  // nothing left to remove from; must not touch the dead center
}

TEST(NotificationCenter, RemovalFromAnotherThreadWaitsForTheCallInProgress) {
  NotificationCenter center;
  // Two gates hold the callback in the middle of its call: it reports through entered that it has
  // begun, then waits for release.
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  // A plain bool written by the posting thread and read by the removing one. The read relies on
  // reset() returning only after the call has ended.
  bool finished = false;
  ObserverToken token = center.addObserver("MeterTimerRestartRequest", [&](const Notification&) {
    entered.set_value();
    released.wait();
    finished = true;
  });
  auto poster = std::async(std::launch::async,
                           [&] { center.postNotificationName("MeterTimerRestartRequest"); });
  // Only after this wait is the callback known to be running; a removal before that could simply
  // prevent the call.
  entered.get_future().wait();
  auto remover = std::async(std::launch::async, [&] {
    token.reset();
    return finished;  // the call in progress must be over once reset has returned
  });
  // Without the release the callback would never return, and neither would the poster or a remover
  // that waits for it.
  release.set_value();
  ASSERT_EQ(remover.wait_for(kHang), std::future_status::ready);
  EXPECT_TRUE(remover.get());
  ASSERT_EQ(poster.wait_for(kHang), std::future_status::ready);
}

}  // namespace
