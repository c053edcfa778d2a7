// A meter link in virtual time for the fuzz targets that play a meter: the command layer's
// drivers on the in-process HID manager or on a pseudo-terminal, a scripted meter on the
// other side, and a link clock on which every time-out and pause passes at once.
//
// The meter takes each command as it comes and answers it with the script's next reply,
// which may come at once or late, under another report ID, longer or shorter than a reply,
// or not at all; the script may also send reports nobody asked for. What the meter sends
// is held as a timed event; the clock hands it over when a wait or a pause reaches its time.
// Before the waiting thread looks at what came or lets time pass, the clock has the meter
// take (on the waiting thread) every command byte the driver wrote, and waits until the
// driver's reader has taken every byte sent to it, so a reply that came in time is never
// taken for a late one and the run goes the same way whatever the machine's load.
//
// Script: records, one a command, each a head byte h and what it names.
//   h & 3 == 0: a reply of the command's letter and (h >> 4) bytes
//   h & 3 == 1: a reply of a length byte's count of raw bytes
//   h & 3 == 2: no reply
//   h & 3 == 3: one more report, sent some time after the record before it was taken (or
//               after the start): a delay byte, a length byte and the bytes
//   h & 4: a delay byte follows: the reply comes that late (the byte squared, milliseconds)
//   h & 8: a report ID byte follows (HID; the meter's own is 1)
#pragma once

#include "FuzzSupport.h"
#include "HIDDriver.h"
#include "LinkClock.h"
#include "MeterSimulator.h"
#include "meterProtocol.h"
#include "platform/HidManager.h"
#include "usbSerialDriver.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace scripted {

using namespace std::chrono_literals;

struct Report {
  LinkClock::Duration delay{};
  std::uint8_t reportID = meterProtocol::kOutputReportID;
  std::string bytes;
};
struct Reply {
  bool silent = false;
  bool letter = false;  // the bytes follow the command's own letter
  Report report;
  std::vector<Report> more;
};

class Script {
public:
  void set(const std::uint8_t* data, std::size_t size) {
    std::lock_guard lock(_lock);
    _replies.clear();
    _start.clear();
    std::size_t at = 0;
    auto byte = [&] { return at < size ? data[at++] : std::uint8_t{0}; };
    auto bytes = [&](std::size_t n) {
      n = std::min(n, size - at);
      std::string s(reinterpret_cast<const char*>(data + at), n);
      at += n;
      return s;
    };
    while (at < size) {
      const std::uint8_t h = byte();
      Report report;
      if (h & 4) report.delay = delayOf(byte());
      if (h & 8) report.reportID = byte();
      switch (h & 3) {
        case 0:
          report.bytes = bytes(h >> 4);
          _replies.push_back({false, true, std::move(report), {}});
          break;
        case 1:
          report.bytes = bytes(byte());
          _replies.push_back({false, false, std::move(report), {}});
          break;
        case 2:
          _replies.push_back({true, false, {}, {}});
          break;
        case 3:
          if (!(h & 4)) report.delay = delayOf(byte());
          report.bytes = bytes(byte());
          (_replies.empty() ? _start : _replies.back().more).push_back(std::move(report));
          break;
      }
    }
  }
  std::vector<Report> takeStart() {
    std::lock_guard lock(_lock);
    return std::exchange(_start, {});
  }
  // The reports that answer a command, none when the script has no more replies.
  std::optional<std::vector<Report>> answer(const std::string& command) {
    std::lock_guard lock(_lock);
    if (_replies.empty()) return std::nullopt;
    Reply reply = std::move(_replies.front());
    _replies.pop_front();
    std::vector<Report> out;
    if (!reply.silent) {
      if (reply.letter) reply.report.bytes.insert(0, command.substr(0, 1));
      out.push_back(std::move(reply.report));
    }
    for (auto& r : reply.more) out.push_back(std::move(r));
    return out;
  }
  bool exhausted() {
    std::lock_guard lock(_lock);
    return _replies.empty();
  }
  static LinkClock::Duration delayOf(std::uint8_t d) {
    return std::chrono::milliseconds(int(d) * int(d));
  }

private:
  std::mutex _lock;
  std::deque<Reply> _replies;
  std::vector<Report> _start;
};

// The two sides of the link as the clock must see them before time may pass.
class Pipes {
public:
  virtual ~Pipes() = default;
  // The meter takes the commands that have come and schedules its answers.
  virtual void pump() = 0;
  // Bytes still on their way: written by the driver and not yet taken by the meter, or sent
  // by the meter to an open link and not yet put in the driver's receive buffer.
  virtual bool inFlight() = 0;
  // What is in flight will never come: it is forgotten.
  virtual void resync() = 0;

  // Every command the meter took, in order.
  std::vector<std::string> transcript() {
    std::lock_guard lock(_transcriptLock);
    return _transcript;
  }
  // Every byte that reached the driver's side, in order (HID: each report ID included).
  std::string delivered() {
    std::lock_guard lock(_transcriptLock);
    return _delivered;
  }

protected:
  void took(const std::string& command) {
    std::lock_guard lock(_transcriptLock);
    _transcript.push_back(command);
  }
  void gave(std::string_view bytes) {
    std::lock_guard lock(_transcriptLock);
    _delivered += bytes;
  }

private:
  std::mutex _transcriptLock;
  std::vector<std::string> _transcript;
  std::string _delivered;
};

// Virtual link time with the meter's timed reports.
class Clock final : public LinkClock {
public:
  Clock() { LinkClock::install(this); }
  ~Clock() override { LinkClock::install(nullptr); }

  // The start of an input: time zero, nothing scheduled.
  void reset() {
    std::lock_guard lock(_lock);
    _events.clear();
    _now = {};
    _sequence = 0;
  }
  void setPipes(Pipes* pipes) {
    std::lock_guard lock(_lock);
    _pipes = pipes;
  }
  // Schedules a send at a time from now.
  void at(Duration delay, std::function<void()> send) {
    std::lock_guard lock(_lock);
    _events.emplace(std::make_pair(_now + delay, _sequence++), std::move(send));
  }
  void clearEvents() {
    std::lock_guard lock(_lock);
    _events.clear();
  }
  TimePoint now() override {
    std::lock_guard lock(_lock);
    return _now;
  }
  void sleepFor(Duration length) override {
    const TimePoint until = now() + length;
    do settle(nullptr);
    while (fireUntil(until));
    advanceTo(until);
  }
  // No need of the driver's notice: settle sees what its reader did in the byte counts.
  bool waitUntil(std::condition_variable&, std::unique_lock<std::mutex>& lock, TimePoint deadline,
                 const std::function<bool()>& condition) override {
    for (;;) {
      settle(&lock);
      if (condition()) return true;
      lock.unlock();
      const bool fired = fireUntil(deadline);
      lock.lock();
      if (!fired) break;
    }
    advanceTo(deadline);
    return condition();
  }

private:
  // Before the waiting thread looks at what came or lets time pass: the meter has taken
  // every command byte and the reader every byte sent. The bytes come through other threads
  // (the reader, and for a pseudo-terminal the kernel's worker), so the waiting thread gives
  // them its processor, and the driver's lock, which the reader needs, until they have.
  // (Sleeping instead would let the processor doze off, and waking it costs more.)
  void settle(std::unique_lock<std::mutex>* lock) {
    Pipes* pipes;
    {
      std::lock_guard l(_lock);
      pipes = _pipes;
    }
    if (!pipes) return;
    pipes->pump();
    if (!pipes->inFlight()) return;
    if (lock) lock->unlock();
    const auto bound = std::chrono::steady_clock::now() + kStuck;
    do {
      // Bytes that never come must not stop the run.
      if (std::chrono::steady_clock::now() > bound) {
        pipes->resync();
        break;
      }
      std::this_thread::yield();
      pipes->pump();
    } while (pipes->inFlight());
    if (lock) lock->lock();
  }
  // Sends the earliest report due by the time; false when none was due.
  bool fireUntil(TimePoint until) {
    std::function<void()> send;
    {
      std::lock_guard lock(_lock);
      if (_events.empty() || _events.begin()->first.first > until) return false;
      auto first = _events.begin();
      _now = std::max(_now, first->first.first);
      send = std::move(first->second);
      _events.erase(first);
    }
    send();
    return true;
  }
  void advanceTo(TimePoint t) {
    std::lock_guard lock(_lock);
    _now = std::max(_now, t);
  }

  static constexpr auto kStuck = 10s;
  std::mutex _lock;
  TimePoint _now{};
  std::uint64_t _sequence = 0;
  std::map<std::pair<TimePoint, std::uint64_t>, std::function<void()>> _events;
  Pipes* _pipes = nullptr;
};

// What the meter side checks of every command it is sent: the command layer sends printable
// ASCII only, whatever the meter answered before.
inline void checkCommand(const std::string& command) {
  for (unsigned char c : command)
    if (c < 0x20 || c > 0x7E) std::abort();
}

// A HID meter: each output report is a command, answered from the script.
class HidMeter final : public Pipes {
public:
  HidMeter(platform::InProcessHidManager& manager, HIDDriver& driver, Clock& clock, Script& script,
           platform::HidDeviceProperties properties)
      : _manager(manager), _driver(driver), _clock(clock), _script(script) {
    _chunk = std::clamp<std::size_t>(properties.maxInputReportSize, HIDDriver::kMinInputBufferSize,
                                     HIDDriver::kMaxInputBufferSize);
    _expected = driver.accsessReceiveDataSize();
    _handle =
        manager.attach(properties, [this](platform::OwnedFd fd) { return accept(std::move(fd)); });
    clock.setPipes(this);
  }
  ~HidMeter() override {
    _clock.setPipes(nullptr);
    _manager.detach(_handle);
    _clock.clearEvents();
  }
  void pump() override {
    std::uint8_t report[meterProtocol::kOutputReportBufferSize + 1];
    std::lock_guard lock(_lock);
    while (_fd >= 0) {
      const ssize_t n = ::recv(_fd, report, sizeof report, MSG_DONTWAIT);
      if (n <= 0) return;
      if (report[0] != meterProtocol::kOutputReportID ||
          static_cast<std::size_t>(n) > meterProtocol::kOutputReportBufferSize)
        std::abort();
      const std::string command(reinterpret_cast<const char*>(report + 1),
                                static_cast<std::size_t>(n) - 1);
      checkCommand(command);
      took(command);
      if (auto reports = _script.answer(command))
        for (const Report& r : *reports) schedule(r, _fd);
    }
  }
  bool inFlight() override { return _driver.accsessReceiveDataSize() < _expected.load(); }
  void resync() override { _expected = _driver.accsessReceiveDataSize(); }

private:
  // Each open of the device: the newest is the live one. All stay open until the meter
  // goes, so a number is never reused by another link while a report may be due for it.
  bool accept(platform::OwnedFd fd) {
    std::lock_guard lock(_lock);
    _fd = fd.get();
    for (const Report& r : _script.takeStart()) schedule(r, _fd);
    _links.push_back(std::move(fd));
    return true;
  }
  void schedule(const Report& r, int fd) {
    std::string datagram = std::string(1, static_cast<char>(r.reportID)) + r.bytes;
    _clock.at(r.delay, [this, fd, datagram = std::move(datagram)] {
      std::lock_guard lock(_lock);
      if (_fd != fd) return;  // the driver opened the device again since
      // A closed link refuses the report; an open one's reader takes it.
      if (::send(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
          static_cast<ssize_t>(datagram.size())) {
        // A report longer than the reader's buffer reaches it cut to that size.
        const std::size_t kept = std::min(datagram.size(), _chunk);
        gave(std::string_view(datagram).substr(0, kept));
        _expected += kept;
      }
    });
  }

  platform::InProcessHidManager& _manager;
  HIDDriver& _driver;
  Clock& _clock;
  Script& _script;
  std::size_t _chunk = 64;
  std::uint64_t _handle = 0;
  std::atomic<std::uint64_t> _expected{0};
  std::mutex _lock;
  int _fd = -1;
  std::vector<platform::OwnedFd> _links;
};

// A pseudo-terminal for the whole run, handed to one serial meter after another: making one
// costs more than most inputs.
class SerialLine {
public:
  SerialLine() {
    _master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (_master < 0 || ::grantpt(_master) != 0 || ::unlockpt(_master) != 0) std::abort();
    _name = ::ptsname(_master);
    // Our own hold on the terminal's side keeps the terminal up between the driver's opens.
    _watch = ::open(_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (_watch < 0) std::abort();
  }
  ~SerialLine() {
    ::close(_watch);
    ::close(_master);
  }
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // As a meter just plugged in finds it: nothing queued either way, raw, not held exclusive.
  void reset() {
    char chunk[512];
    while (::read(_master, chunk, sizeof chunk) > 0) {
    }
    ::tcflush(_watch, TCIOFLUSH);
    termios t{};
    ::tcgetattr(_master, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(_master, TCSANOW, &t);
    ::ioctl(_watch, TIOCNXCL);
  }
  int master() const { return _master; }
  const std::string& name() const { return _name; }

private:
  int _master = -1, _watch = -1;
  std::string _name;
};

// A serial meter on the run's pseudo-terminal: every burst of command bytes is a command.
class SerialMeter final : public Pipes {
public:
  SerialMeter(SerialLine& line, const std::filesystem::path& link, usbSerialDriver& driver,
              Clock& clock, Script& script)
      : _line(line), _link(link), _driver(driver), _clock(clock), _script(script) {
    line.reset();
    _written = driver.accsessWriteDataSize();
    _expected = driver.accsessReceiveDataSize();
    std::filesystem::create_symlink(line.name(), link);
    for (const Report& r : _script.takeStart()) schedule(r);
    clock.setPipes(this);
  }
  ~SerialMeter() override {
    _clock.setPipes(nullptr);
    _clock.clearEvents();
    std::error_code ec;
    std::filesystem::remove(_link, ec);
  }
  // Reads only what has come: a read that finds nothing would first wait, asleep, for the
  // kernel's worker to bring what is on its way.
  void pump() override {
    char chunk[512];
    int ready = 0;
    while (::ioctl(_line.master(), FIONREAD, &ready) == 0 && ready > 0) {
      const ssize_t n =
          ::read(_line.master(), chunk, std::min(sizeof chunk, static_cast<std::size_t>(ready)));
      if (n <= 0) return;
      const std::string command(chunk, static_cast<std::size_t>(n));
      checkCommand(command);
      took(command);
      if (auto reports = _script.answer(command))
        for (const Report& r : *reports) schedule(r);
      // A write the driver did not count (one that failed half-way) is not waited for.
      _written = std::min(_written + static_cast<std::uint64_t>(n), _driver.accsessWriteDataSize());
    }
  }
  bool inFlight() override {
    return _driver.accsessWriteDataSize() > _written ||
           _driver.accsessReceiveDataSize() < _expected.load();
  }
  void resync() override {
    _written = _driver.accsessWriteDataSize();
    _expected = _driver.accsessReceiveDataSize();
  }

private:
  void schedule(const Report& r) {
    _clock.at(r.delay, [this, bytes = r.bytes] {
      if (bytes.empty()) return;
      const ssize_t n = ::write(_line.master(), bytes.data(), bytes.size());
      if (n <= 0) return;
      gave(std::string_view(bytes).substr(0, static_cast<std::size_t>(n)));
      // A closed port keeps what came for its next open, which throws it away.
      if (_driver.getOpenStauts()) _expected += static_cast<std::uint64_t>(n);
    });
  }

  SerialLine& _line;
  std::filesystem::path _link;
  usbSerialDriver& _driver;
  Clock& _clock;
  Script& _script;
  std::uint64_t _written = 0;  // what the driver wrote up to the last byte the meter took
  std::atomic<std::uint64_t> _expected{0};
};

// The meter of one input, on the link the input chose.
class Meter {
public:
  Meter(bool serial, SerialLine& line, const std::filesystem::path& link,
        usbSerialDriver& serialDriver, platform::InProcessHidManager& manager, HIDDriver& hidDriver,
        Clock& clock, Script& script, const platform::HidDeviceProperties& properties) {
    if (serial)
      _pipes = &_serial.emplace(line, link, serialDriver, clock, script);
    else
      _pipes = &_hid.emplace(manager, hidDriver, clock, script, properties);
  }
  Pipes* operator->() { return _pipes; }

private:
  std::optional<HidMeter> _hid;
  std::optional<SerialMeter> _serial;
  Pipes* _pipes = nullptr;
};

// The driver's reader and the waiting thread hand every report over to each other. On one
// processor a hand-over is a switch of threads; across two it wakes a sleeping processor,
// which costs many times more (most of all in a virtual machine). So an input runs on one
// processor, and the reader threads it starts stay there with it. Now and then the run lets
// the scheduler place it again, so that it does not stay beside a busy neighbour: a thread
// that wakes from a nap is put on a free processor.
class OneProcessor {
public:
  OneProcessor() { ::sched_getaffinity(0, sizeof _allowed, &_allowed); }
  // Before an input, on its thread.
  void hold() {
    const auto now = std::chrono::steady_clock::now();
    if (_placed && now - *_placed < kPlaceAgain) return;
    _placed = now;
    ::sched_setaffinity(0, sizeof _allowed, &_allowed);
    std::this_thread::sleep_for(kNap);
    const int cpu = ::sched_getcpu();
    if (cpu < 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ::sched_setaffinity(0, sizeof one, &one);
  }

private:
  static constexpr auto kPlaceAgain = 100ms;
  static constexpr auto kNap = 1us;
  cpu_set_t _allowed{};
  std::optional<std::chrono::steady_clock::time_point> _placed;
};

// The serial driver's timing for a scripted meter: Velmora's time-outs. The driver also
// looks every 50 ms during a receive whether the device entry is still there; a scripted
// meter never leaves during a read, so here it looks once a wait, the same answer as 200
// looks a time-out, which cost more than all the rest of an input.
inline usbSerialDriver::Timing serialTiming() {
  usbSerialDriver::Timing timing;
  timing.presenceCheckInterval = timing.receiveTimeout;
  return timing;
}

// Runs one step of the program and checks that it ended within the limit, in link time.
template <typename Step>
bool timed(Clock& clock, LinkClock::Duration limit, Step step) {
  const auto start = clock.now();
  const bool ok = step();
  if (clock.now() - start > limit) std::abort();
  return ok;
}

}  // namespace scripted
