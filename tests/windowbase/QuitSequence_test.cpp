#include "windowbase/QuitSequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Holder : app::UnsavedWorkHolder {
  explicit Holder(bool unsaved) : unsaved(unsaved) {}
  bool hasUnsavedWork() const override { return unsaved; }
  void doTerminateProcess() override { ++asked; }
  bool unsaved;
  int asked = 0;
};

}  // namespace

TEST(UnsavedWork, EveryOpenWindowWithUnsavedWorkIsAskedWhicheverIsActive) {
  app::UnsavedWorkRegistry registry;
  Holder editor(false), wizard(true), manual(true);
  auto a = registry.join(&editor);
  auto b = registry.join(&wizard);
  auto c = registry.join(&manual);
  // No window of theirs active: the first one with unsaved work answers.
  EXPECT_EQ(registry.holderToAsk(nullptr), &wizard);
  // The active holder answers for itself, unsaved work or not.
  EXPECT_EQ(registry.holderToAsk(&editor), &editor);
  EXPECT_EQ(registry.holderToAsk(&manual), &manual);
  // A window that closed has left; the next one with unsaved work follows.
  b.reset();
  EXPECT_EQ(registry.holderToAsk(nullptr), &manual);
  manual.unsaved = false;
  EXPECT_EQ(registry.holderToAsk(nullptr), nullptr);
  // An active window that is no holder changes nothing.
  Holder stranger(true);
  EXPECT_EQ(registry.holderToAsk(&stranger), nullptr);
}

TEST(UnsavedWork, MembershipEndsWithItsToken) {
  app::UnsavedWorkRegistry registry;
  Holder one(true);
  {
    auto membership = registry.join(&one);
    auto moved = std::move(membership);
    EXPECT_EQ(registry.holders().size(), 1u);
  }
  EXPECT_TRUE(registry.holders().empty());
}

TEST(QuitWait, ReleasesTheMeterAfterEveryStepAndOnceMoreAfterTheDeadline) {
  auto clock = std::chrono::steady_clock::time_point{};
  const auto start = clock;
  std::vector<std::string> events;
  app::QuitWait wait;  // the prescribed 2.5 s in 0.1 s steps
  wait.now = [&] { return clock; };
  wait.runLoopFor = [&](std::chrono::milliseconds step) {
    clock += step;
    events.push_back("step");
  };
  wait.closeMeter = [&] { events.push_back("close"); };
  const std::size_t closes = wait.run(start);
  // Steps end at 0.1 ... 2.5 s (each followed by a close) and 2.6 s (past the deadline).
  EXPECT_EQ(closes, 26u);
  ASSERT_EQ(events.size(), 52u);
  EXPECT_EQ(events[events.size() - 2], "step");
  EXPECT_EQ(events.back(), "close");
  EXPECT_EQ(clock - start, 2600ms);
}
