// The simulated meter: the device side of the meter protocol, answering from one meter's
// state in memory, for tests and benchmarks. It serves a pseudo-terminal (the serial link)
// and an in-process HID device, and injects faults on request.
//
// The state is inspectable at any time: `state()` is what the meter has committed, and
// `workingState()` includes writes that no commit has made permanent yet.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <termios.h>

#include "platform/HidManager.h"

namespace metersim {

using Duration = std::chrono::duration<double>;

// A user-settings item of pages 0 and 1, as the meter holds it (flag byte not inverted).
struct UserValueItem {
  std::uint8_t meterFlag = 1;
  std::uint16_t word1 = 0;
  std::uint16_t word2 = 0;
};
// A user-settings item of page 2.
struct UserTextItem {
  std::uint8_t meterFlag = 1;
  std::array<std::uint8_t, 32> text{};
  std::uint16_t word = 0;
};

using Text32 = std::array<std::uint8_t, 32>;

struct MeterState {
  std::int32_t meterID = 2;
  // Identification fields (four characters) by command, "G00000" to "G0000B".
  std::map<std::string, std::string> identification;
  Text32 settingName{};
  std::array<Text32, 10> slotNames{};
  // 1340 bytes each; serial meters use the first 848.
  std::array<std::vector<std::uint8_t>, 10> slotData;
  // HID custom settings, one value per item code ("00073", ...).
  std::map<std::string, std::uint8_t> customItems;
  // Serial custom settings: words 16 and 17 at base 256, low byte first.
  std::array<std::uint8_t, 4> serialCustom{};
  std::array<UserValueItem, 20> userPage0{};
  std::array<UserValueItem, 20> userPage1{};
  std::array<UserTextItem, 30> userPage2{};
  // Serial word memory outside the blocks above.
  std::map<std::uint16_t, std::uint16_t> otherWords;
  int resetCount = 0;
  int commitCount = 0;

  // Text of a 32-byte field up to its first NUL.
  static std::string text(const Text32& field);
  static Text32 makeText(const std::string& text);
  std::string settingNameText() const { return text(settingName); }
  std::string slotNameText(int slot) const {
    return text(slotNames.at(static_cast<std::size_t>(slot - 1)));
  }
  // The 52-character version string the identification fields make for this meter ID.
  std::string expectedVersionString() const;
};

// A meter of the given ID with plausible contents: model code, firmware "0017", a date, boot
// and build numbers; a radio module of type 4 on the radio-capable models; named slots with
// a byte pattern per slot; settings with distinct values.
MeterState makeMeterState(std::int32_t meterID);
// A slot's profile values as a meter of this ID holds them: every value within the range a
// real meter keeps, distinct per slot.
std::vector<std::uint8_t> sampleSlotData(std::int32_t meterID, int slot);
// The profiles a factory reset puts into every slot.
std::vector<std::uint8_t> factorySlotData(int slot);
std::string factorySlotName(int slot);
// Bytes per slot data part: 260 on the Q-314 family, 335 otherwise.
std::size_t slotPartSize(std::int32_t meterID);

// The models a meter ID stands for, in the order the meter IDs are listed.
struct MeterModel {
  std::int32_t meterID;
  const char* name;
  const char* link;  // "serial" or "HID": how the real meter is reached
};
const std::vector<MeterModel>& meterModels();

// The meter's state as text, one item a line, for a person or a test to read:
//   meter-id 2
//   setting-name METER SET 2
//   slot-name 1 CAMERA 1            (slots 1 to 10)
//   slot-data 1 <hex of the bytes>  (the bytes a slot holds; serial meters use the first 848)
//   serial-custom <hex of words 16 and 17, low byte first>
//   custom <item code> <value>      (HID custom settings)
//   user <page> <item> <flag> <word1> <word2>   (pages 0 and 1)
//   user-text <item> <flag> <word> <hex of the text>
//   word <address> <value>          (other serial words, decimal)
//   commits <n>
//   resets <n>
// Names are written up to their first NUL; bytes as lower-case hex without separators.
std::string describeState(const MeterState& state);

enum class Fault {
  NoReply,      // the command is swallowed
  WrongLetter,  // the reply starts with another letter
  ShortReply,   // only the first three reply bytes come
  Garbage,      // six bytes of noise (XOFF, CR, LF, 0xFF, DEL, NUL) instead of the reply
  Unplug,       // the meter goes away instead of answering
  SlowReply,    // the reply comes after the given delay
};

enum class Link { Serial, Hid };

// The meter's firmware side, as a firmware write finds it. A write session begins with the
// first erase or program-mode line and ends with "H00000".
struct FirmwareBehaviour {
  // Busy replies ("Q00001") an erase gives, its own reply included, before "Q00000";
  // negative: busy for ever.
  int eraseBusyReplies = 1;
  // The erase answers "QFFFFC" instead.
  bool eraseFails = false;
  // Busy replies the completion line gives before "Q00002"; negative: for ever.
  int completionBusyReplies = 1;
  enum class ProgramReply { Accept, Refuse, Odd, Silent };
  // "P00000", "P00001", "P0000X" or no reply to the program-mode line.
  ProgramReply programReply = ProgramReply::Accept;
  // Identification fields ("G00001" -> "0018") that change once a write whose program-mode
  // line is the key has completed: the meter then reports its new version.
  std::map<std::string, std::map<std::string, std::string>> afterWrite;
};

// A fault at the n-th line of a write (counted from 1 since the start or the last "H00000",
// over every line of the file that reaches the meter: erase, program mode, data, echo and
// completion lines; polls and "H00000" do not count).
enum class LineFault {
  NoReply,     // the line is swallowed
  WrongReply,  // "R00001" to a data line, one character changed in any other reply
  Unplug,      // the meter goes away instead of answering
};

// One command as the meter received it, with the meter's time of arrival.
struct RecordedCommand {
  std::string command;
  Duration at{0};
};

class Meter {
public:
  explicit Meter(MeterState initial);
  ~Meter();

  MeterState state() const;
  MeterState workingState() const;
  // Replaces both the committed and the working state.
  void setState(MeterState state);

  // Every reply waits this long (a fixed figure for benchmarks; 0 by default).
  void setReplyDelay(Duration delay);
  // The reply delays as really waited (a sleep overshoots), added up since the start.
  Duration delaySpent() const;
  void addDelaySpent(Duration spent);
  // "G00000" answers busy ("FFFC") until this long from now.
  void setBusyFor(Duration duration);
  // "G00007" answers "000F" (radio state not known yet) until this long from now.
  void setRadioUnknownFor(Duration duration);
  // Commit polls that answer "0" before the commit ends; negative: it never ends.
  void setCommitBusyPolls(int polls);

  // The fault hits the command that comes after `skip` further commands.
  void injectFault(Fault fault, int skip = 0, Duration delay = Duration{0});
  void clearFaults();

  // ---- Firmware side ----
  void setFirmwareBehaviour(FirmwareBehaviour behaviour);
  void injectLineFault(LineFault fault, int line);
  // Where the time stamps of the record come from; by default a monotonic clock counted
  // from the meter's creation. A test with a virtual clock hands its own time over.
  void setTimeSource(std::function<Duration()> now);
  // Every command received, in order, with its time stamp.
  std::vector<RecordedCommand> record() const;
  // Firmware writes completed ("Q00002" given) since the start.
  int completedWrites() const;
  // A write session is open: every command is one whole line, whatever its length.
  bool inFirmwareSession() const;

  // The record keeps the latest commands only, so that a meter left running for hours does
  // not grow without end; a test's exchanges stay far below it.
  static constexpr std::size_t kTranscriptLimit = 1 << 16;
  // Commands received, in order ("[" for the serial probe; long HID lines whole), the latest
  // kTranscriptLimit of them.
  std::vector<std::string> transcript() const;
  void clearTranscript();
  // Waits until the command has come at index `from` or later; its index, or nullopt after
  // the limit.
  std::optional<std::size_t> waitForCommand(const std::string& command, std::size_t from,
                                            Duration limit) const;
  // Waits until the transcript holds at least n entries; false after the limit.
  bool waitForTranscript(std::size_t n, Duration limit) const;

  // One command and the meter's answer. For the transports of the simulator.
  struct Reply {
    std::string bytes;
    Duration delay{0};
    bool unplug = false;
  };
  Reply handle(const std::string& command, Link link);

private:
  std::string answer(const std::string& command, Link link);
  // The firmware side's answer; false when the command is none of its.
  bool answerFirmware(const std::string& command, Reply& reply);
  void applyAfterWrite();
  void completeWrite();
  void endFirmwareSession();
  std::string answerW(const std::string& command);
  std::string answerL(const std::string& command);
  std::string answerG(const std::string& command);
  std::uint16_t readWord(std::uint16_t address) const;
  void writeWord(std::uint16_t address, std::uint16_t value);
  Text32* textTarget();

  mutable std::mutex _lock;
  mutable std::condition_variable _changed;
  MeterState _committed;
  MeterState _working;
  Duration _replyDelay{0};
  Duration _delaySpent{0};
  std::chrono::steady_clock::time_point _busyUntil{};
  std::chrono::steady_clock::time_point _radioUnknownUntil{};
  int _commitBusyPolls = 2;
  bool _commitPending = false;
  int _commitPollsLeft = 0;
  struct PendingFault {
    Fault fault;
    int skip;
    Duration delay;
  };
  std::deque<PendingFault> _faults;
  std::deque<std::string> _transcript;
  std::deque<RecordedCommand> _record;
  std::function<Duration()> _now;
  std::chrono::steady_clock::time_point _created = std::chrono::steady_clock::now();

  // Firmware side.
  FirmwareBehaviour _firmware;
  std::map<int, LineFault> _lineFaults;
  std::atomic<bool> _session{false};
  enum class FirmwareState { Idle, Erasing, Completing } _firmwareState = FirmwareState::Idle;
  int _busyLeft = 0;
  int _lineCount = 0;
  std::string _programLine;
  int _completedWrites = 0;

  // HID register state.
  enum class Mode { None, Custom, User0, User1, User2, Profile, SettingName } _mode = Mode::None;
  std::string _customCode;
  int _userItem = -1;
  int _slot = -1;
  int _half = 0;
  int _part = 0;
  std::size_t _dataCursor = 0;
  std::size_t _textCursor = 0;
  bool _textWritten = false;
  // Serial word memory.
  std::uint16_t _address = 0;
};

// Serves a meter on a pseudo-terminal. A link named linkPath (for example
// <folder>/cu.BRIVANT_Lightmeter-1) points at its terminal.
class SerialPort {
public:
  // Who the terminal and its link belong to, when not to whoever runs the simulator.
  struct Owner {
    uid_t uid;
    gid_t gid;
  };
  SerialPort(Meter& meter, std::filesystem::path linkPath,
             std::optional<Owner> owner = std::nullopt);
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  const std::filesystem::path& linkPath() const { return _linkPath; }
  std::string terminalPath() const { return _terminal; }
  // The meter goes away: the terminal closes and the link disappears.
  void unplug();
  bool plugged() const { return _plugged.load(); }
  // False when the terminal or its link could not be given to the owner asked for.
  bool handedOver() const { return _handedOver; }
  // The terminal's current settings, as the host's side sees them.
  bool terminalSettings(termios& settings) const;
  // Waits until the meter has read and answered everything the host wrote, so that no reply
  // is still to come; false after the limit.
  bool waitUntilAnswered(Duration limit) const;

private:
  void serve();
  void closeTerminal();
  void setAnswering(bool answering);
  Meter& _meter;
  std::filesystem::path _linkPath;
  std::string _terminal;
  platform::OwnedFd _master;
  platform::OwnedFd _slaveHold;  // keeps the terminal alive while the host has it closed
  platform::OwnedFd _stop;
  std::thread _thread;
  std::atomic<bool> _plugged{false};
  bool _handedOver = true;
  std::mutex _unplugLock;
  // Set from the moment the meter takes the host's bytes until it has answered them all.
  mutable std::mutex _answerLock;
  mutable std::condition_variable _answered;
  bool _answering = false;
};

// Serves a meter as an in-process HID device.
class HidEndpoint {
public:
  // The meter's identity as the HID manager reports it.
  static platform::HidDeviceProperties meterProperties(std::int64_t productID = 0x7002,
                                                       const std::string& serial = "SIM0001");

  HidEndpoint(Meter& meter, platform::InProcessHidManager& manager,
              platform::HidDeviceProperties properties = meterProperties());
  ~HidEndpoint();
  HidEndpoint(const HidEndpoint&) = delete;
  HidEndpoint& operator=(const HidEndpoint&) = delete;

  void plug();
  void unplug();
  // The open connections end (the host's side sees end of file); the device stays listed.
  void hangUp();
  bool plugged() const;
  std::uint64_t handle() const;
  // Opens fail while set.
  void setRefuseOpen(bool refuse) { _refuseOpen = refuse; }
  // Sizes of every output report received (report ID included), in order.
  std::vector<std::size_t> reportSizes() const;
  std::size_t openConnections() const;

private:
  struct Connection;
  bool accept(platform::OwnedFd fd);
  void serve(Connection* connection);
  void unplugFromServe(Connection* connection);
  void detachFromManager();

  Meter& _meter;
  platform::InProcessHidManager& _manager;
  platform::HidDeviceProperties _properties;
  mutable std::mutex _lock;
  std::uint64_t _handle = 0;
  bool _plugged = false;
  std::atomic<bool> _refuseOpen{false};
  std::vector<std::unique_ptr<Connection>> _connections;
  std::vector<std::size_t> _reportSizes;
};

}  // namespace metersim
