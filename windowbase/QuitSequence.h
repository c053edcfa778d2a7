// The pieces of Velmora's quit that hold no widgets: which open window is asked about its
// unsaved work, how a running meter worker is let finish before the meter is closed, and the
// wait with the splash in front while the meter connection is released step by step.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace app {

// A window that can hold work the user has not saved (the profile editor, the wizard, the
// manual-entry window). While it is open it stays joined to the registry; a quit asks it
// before anything is closed.
class UnsavedWorkHolder {
public:
  virtual ~UnsavedWorkHolder() = default;
  virtual bool hasUnsavedWork() const = 0;
  // The quit was passed to this window: it asks about its unsaved work (when there is any),
  // closes, and then asks the application to quit again. A user who cancels the question
  // keeps the window, and the program runs on.
  virtual void doTerminateProcess() = 0;
};

class UnsavedWorkRegistry {
public:
  // Leaves the registry when destroyed (when the window closes).
  class Membership {
  public:
    Membership() = default;
    Membership(Membership&&) noexcept;
    Membership& operator=(Membership&&) noexcept;
    ~Membership();
    void reset();

  private:
    friend class UnsavedWorkRegistry;
    Membership(UnsavedWorkRegistry* registry, UnsavedWorkHolder* holder);
    UnsavedWorkRegistry* _registry = nullptr;
    UnsavedWorkHolder* _holder = nullptr;
  };

  UnsavedWorkRegistry() = default;
  UnsavedWorkRegistry(const UnsavedWorkRegistry&) = delete;
  UnsavedWorkRegistry& operator=(const UnsavedWorkRegistry&) = delete;

  [[nodiscard]] Membership join(UnsavedWorkHolder* holder);
  const std::vector<UnsavedWorkHolder*>& holders() const { return _holders; }

  // The holder a quit is passed to, or none when the quit may go on: the active window's
  // holder when the active window is one (it answers for itself, as the editor always did),
  // else the first joined holder with unsaved work, whichever window is active.
  UnsavedWorkHolder* holderToAsk(const UnsavedWorkHolder* activeHolder) const;

private:
  void leave(UnsavedWorkHolder* holder);
  std::vector<UnsavedWorkHolder*> _holders;
};

// What the quit needs of the meter polling (the poller implements it).
class MeterPollingControl {
public:
  virtual ~MeterPollingControl() = default;
  // "MeterTimerStopRequest": polling stops and the meter is released (once a running
  // worker's meter operation has finished: never under it).
  virtual void meterTimerStopRequest() = 0;
  // "MeterTimerRestartRequest": polling runs again (one timer, never two).
  virtual void meterTimerRestartRequest() = 0;
  // A meter write (profiles, backup, reset, settings) is running: a quit now is refused, as
  // it would leave the meter half written.
  virtual bool meterWriteRunning() const = 0;
  // Calls done on the main thread once no meter worker runs any more and the worker has been
  // joined; at once when none runs.
  virtual void whenWorkerIdle(std::function<void()> done) = 0;
};

// The wait of a normal quit: the meter connection is released after every step until the
// deadline, and once more after it, so a close that fell inside a step is never the last.
struct QuitWait {
  // The splash stays in front this long.
  static constexpr std::chrono::milliseconds kDefaultDuration{2500};
  static constexpr std::chrono::milliseconds kDefaultStep{100};

  std::chrono::milliseconds duration = kDefaultDuration;
  std::chrono::milliseconds step = kDefaultStep;
  std::function<std::chrono::steady_clock::time_point()> now = [] {
    return std::chrono::steady_clock::now();
  };
  // Runs the main loop for one step.
  std::function<void(std::chrono::milliseconds)> runLoopFor;
  std::function<void()> closeMeter;

  // From the start time on; answers how many times the meter was released.
  std::size_t run(std::chrono::steady_clock::time_point start) const;
};

}  // namespace app
