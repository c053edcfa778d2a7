/*
 * Simulates a meter that answers short text commands, reachable through a pseudo-terminal or an
 * in-process HID device. Each transport runs a thread that cuts incoming bytes into commands,
 * passes them to Meter::handle, waits out the reply's delay and sends the answer. Meter does its
 * work under one lock: it logs the command, applies injected faults, then tries the firmware-write
 * conversation before the ordinary G, W and L commands. Those commands read and change a working
 * state, which becomes the committed state when a commit has been started and then polled to its
 * end. Tests steer the meter from other threads through delays, faults and busy counts, and
 * inspect it through state copies and the transcript.
 */
#include "MeterSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "meterProtocol.h"

namespace metersim {

namespace {

using Clock = std::chrono::steady_clock;

// Four parts of 335 bytes, the larger value of slotPartSize. With 260-byte parts the W commands
// reach the first 1040 bytes and the remaining 300 stay as they were filled.
constexpr std::size_t kSlotBytes = 1340;
constexpr char kProbeAnswer = ']';
constexpr std::uint8_t kInputReportID = 1;
// Every item code a meter of any model knows in its custom settings.
constexpr const char* kCustomCodes[] = {
    "00073", "00083", "00003", "00013", "00053", "03033", "01003", "01013", "01023",
    "01033", "01053", "01043", "01063", "02003", "02013", "02023", "02033", "02103",
    "02203", "02303", "02313", "02323", "02403", "02413", "02423", "02433", "00023",
    "00033", "00043", "03003", "03013", "03023", "03043", "02113"};

// Works on the low eight bits alone, so callers may pass a wider value; hex4 relies on this, and
// 0x1BF68 comes out there as BF68.
std::string hex2(unsigned v) {
  static const char* digits = "0123456789ABCDEF";
  return {digits[(v >> 4) & 0xF], digits[v & 0xF]};
}
std::string hex4(unsigned v) {
  return hex2(v >> 8) + hex2(v & 0xFF);
}

// Accepts exactly four hex digits of either case, so "00aF" gives 175. On a bad digit value may
// hold a partial result, so callers must look at the return value first.
bool parseHex4(const std::string& text, unsigned& value) {
  if (text.size() != 4) return false;
  value = 0;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    value = value * 16 +
            static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                      ? c - '0'
                                      : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
  }
  return true;
}

// Pads to four digits, 12 becoming "0012". The min keeps the unsigned subtraction from wrapping
// when an id has more than four digits; such an id is returned unpadded.
std::string modelCode(std::int32_t id) {
  std::string code = std::to_string(id);
  return std::string(4 - std::min<std::size_t>(4, code.size()), '0') + code;
}

bool radioCapable(std::int32_t id) {
  return (id >= 10 && id <= 13) || id == 20;
}

// Waits on the stop signal for the delay; false when stopped meanwhile.
bool waitUnlessStopped(int stop, Duration delay, Meter& meter) {
  const auto started = Clock::now();
  // The destructor books the time that really passed on every way out, so a wait cut short by the
  // stop signal adds its shorter time to Meter::delaySpent.
  struct Account {
    Meter& meter;
    Clock::time_point started;
    ~Account() { meter.addDelaySpent(Clock::now() - started); }
  } account{meter, started};
  const auto deadline = started + std::chrono::duration_cast<Clock::duration>(delay);
  for (;;) {
    // Recomputed on each pass from the fixed deadline, so a wait interrupted by a signal goes on
    // for the remainder and does not start over.
    const auto left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
    if (left <= 0) return true;
    const timespec ts{static_cast<time_t>(left / 1'000'000'000),
                      static_cast<long>(left % 1'000'000'000)};
    pollfd p{stop, POLLIN, 0};
    const int r = ::ppoll(&p, 1, &ts, nullptr);
    if (r > 0) return false;
    // A poll error other than an interruption counts as stopped, which makes the serving thread
    // end.
    if (r < 0 && errno != EINTR) return false;
  }
}

// Continues after partial writes and interruptions. When the descriptor is full it waits up to one
// second for room at each stall, then gives up with false; some of the bytes may have gone out by
// then.
bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 1000) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The counter is never read here, so once signalled the event stays readable and each later poll
// on it sees the stop at once.
platform::OwnedFd makeEvent() {
  return platform::OwnedFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
}
// An event that was never created, as when the SerialPort constructor gives up early, is passed
// over.
void signal(const platform::OwnedFd& event) {
  const std::uint64_t one = 1;
  if (event) [[maybe_unused]]
    ssize_t n = ::write(event.get(), &one, sizeof one);
}

}  // namespace

// ---------------------------------------------------------------- state

std::string MeterState::text(const Text32& field) {
  // A text that fills the whole field has no terminating zero; find then returns the end and all
  // the bytes belong to the text.
  auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return std::string(field.begin(), end);
}

Text32 MeterState::makeText(const std::string& text) {
  Text32 field{};
  // Longer text is cut to the field size; shorter text leaves the zeros from the initialisation
  // behind it.
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), field.size()), field.begin());
  return field;
}

// Joins thirteen fields of normally four characters each, with "0000" for one that is missing. For
// meter 2 as made by makeMeterState this gives 0002 0017 2024 0315 0102 without the spaces, then
// eight times 0000.
std::string MeterState::expectedVersionString() const {
  auto field = [&](const char* command) {
    auto it = identification.find(command);
    return it == identification.end() ? std::string("0000") : it->second;
  };
  const bool radio = radioCapable(meterID);
  std::string model = radio          ? field("G00000")
                      : meterID == 2 ? "0002"
                      : meterID == 3 ? "0003"
                                     : "0000";
  std::string s = model + field("G00001") + field("G00002") + field("G00003") + field("G00004");
  // The order of this list is the order in the string and does not follow the numbering: G00019
  // stands before G00009, and G0001A before G0000A.
  for (const char* c :
       {"G00005", "G00006", "G00007", "G00019", "G00009", "G0001A", "G0000A", "G0000B"})
    s += radio ? field(c) : "0000";
  return s;
}

// One of the four equal parts of a slot that the W commands address by half and part. It equals
// one section of five-byte records: 52 x 5 = 260 and 67 x 5 = 335.
std::size_t slotPartSize(std::int32_t meterID) {
  return (meterID >= 10 && meterID <= 13) ? 260 : 335;
}

std::vector<std::uint8_t> factorySlotData(int slot) {
  std::vector<std::uint8_t> data(kSlotBytes);
  // A pattern that repeats every five bytes and carries the slot number: slot 3 reads 3, 13, 23,
  // 33, 43, then 3 again. Byte order or offset errors therefore show up after a reset.
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<std::uint8_t>((i % 5) * 10 + slot);
  return data;
}

std::string factorySlotName(int slot) {
  return "FACTORY " + std::to_string(slot);
}

namespace {

// The ISO speeds a slot holds values for: the Q-612 family 35, the Q-314 family 52, the
// Q-905 67. The simulator keeps its own copy of the meter's layout, so that a codec fault on
// the host side shows as a wrong value, not as a matching one.
std::size_t isoCount(std::int32_t meterID) {
  if (meterID >= 10 && meterID <= 13) return 52;
  if (meterID == 20) return 67;
  return 35;
}

// Stores a signed value as its two's complement byte: -39 becomes 0xD9.
std::uint8_t tenths(int v) {
  return static_cast<std::uint8_t>(static_cast<std::int8_t>(v));
}

}  // namespace

// Values a real meter could hold, in signed tenths of EV, distinct per slot, section and
// ISO: centre -1.0 to +1.0, DRM -1.0 to -3.9 with 0.5 to 2.4 below it for CPM, DRP +1.0 to
// +3.9 with 0.5 to 2.4 above it for CPP, so CPM <= DRM <= 0 <= DRP <= CPP within 10 EV.
// The Q-612 family keeps per section four-byte main records (DRM, DRP, unused, centre) and
// two-byte allowance records (below DRM, above DRP) after all four sections' main records;
// the other families five-byte records (above DRP, DRP, centre, DRM, below DRM).
std::vector<std::uint8_t> sampleSlotData(std::int32_t meterID, int slot) {
  std::vector<std::uint8_t> data(kSlotBytes, 0);
  const std::size_t isos = isoCount(meterID);
  // Any id outside the two other families falls here, in step with isoCount, which gives such ids
  // 35 speeds.
  const bool q612 = meterID != 20 && !(meterID >= 10 && meterID <= 13);
  for (int section = 0; section < 4; ++section)
    for (std::size_t iso = 0; iso < isos; ++iso) {
      const int k = static_cast<int>(iso);
      // For slot 1, section 0 and the first ISO the five formulas give centre -7, drm -17, drp 15,
      // below -6 and above 7. The differing multipliers keep neighbouring slots and speeds from
      // sharing the same set of values.
      const int centre = (slot * 3 + k + section) % 21 - 10;
      const int drm = -(10 + (slot * 7 + k * 3 + section) % 30);
      const int drp = 10 + (slot * 5 + k * 2 + section) % 30;
      const int below = -(5 + (slot + k + section) % 20);
      const int above = 5 + (slot * 2 + k) % 20;
      if (q612) {
        // The main records take 4 x 4 x 35 = 560 bytes, so the allowances start at 560. Section 1,
        // ISO index 2 has its main record at 140 + 8 = 148 and its allowances at 560 + 70 + 4 =
        // 634.
        const std::size_t m = static_cast<std::size_t>(section) * 4 * isos + 4 * iso;
        const std::size_t a = 4 * 4 * isos + static_cast<std::size_t>(section) * 2 * isos + 2 * iso;
        data[m] = tenths(drm);
        data[m + 1] = tenths(drp);
        data[m + 3] = tenths(centre);
        data[a] = tenths(below);
        data[a + 1] = tenths(above);
      } else {
        // Sections follow one another without a gap, so each one fills exactly one part of
        // slotPartSize. For meter 20, section 1, ISO index 2 the record starts at (67 + 2) x 5 =
        // 345.
        const std::size_t r = (static_cast<std::size_t>(section) * isos + iso) * 5;
        data[r] = tenths(above);
        data[r + 1] = tenths(drp);
        data[r + 2] = tenths(centre);
        data[r + 3] = tenths(drm);
        data[r + 4] = tenths(below);
      }
    }
  return data;
}

MeterState makeMeterState(std::int32_t meterID) {
  MeterState s;
  s.meterID = meterID;
  // Meter 10 counts as radio capable for the version string, yet its two radio fields are filled
  // with zeros.
  const bool radio = radioCapable(meterID) && meterID != 10;
  s.identification = {{"G00000", modelCode(meterID)},
                      {"G00001", "0017"},
                      {"G00002", "2024"},
                      {"G00003", "0315"},
                      {"G00004", "0102"},
                      {"G00005", "0042"},
                      {"G00006", "0001"},
                      {"G00007", radio ? "0001" : "0000"},
                      {"G00019", "0003"},
                      {"G00009", "0105"},
                      {"G0001A", "0002"},
                      {"G0000A", "0201"},
                      {"G0000B", radio ? "0004" : "0000"}};
  s.settingName = MeterState::makeText("METER SET " + std::to_string(meterID));
  for (int slot = 1; slot <= 10; ++slot) {
    s.slotNames[static_cast<std::size_t>(slot - 1)] =
        MeterState::makeText("CAMERA " + std::to_string(slot));
    s.slotData[static_cast<std::size_t>(slot - 1)] = sampleSlotData(meterID, slot);
  }
  int k = 0;
  // Values cycle through 0 to 5, the range that the W command for setting a custom item accepts.
  for (const char* code : kCustomCodes) s.customItems[code] = static_cast<std::uint8_t>(k++ % 6);
  s.serialCustom = {0x12, 0x46, 0x63, 0x07};
  for (std::size_t i = 0; i < 20; ++i) {
    s.userPage0[i] = {static_cast<std::uint8_t>(i % 2), static_cast<std::uint16_t>(24000 + i), 0};
    s.userPage1[i] = {static_cast<std::uint8_t>((i + 1) % 2),
                      static_cast<std::uint16_t>(0xBF68 + i), 2};
  }
  for (std::size_t i = 0; i < 30; ++i) {
    s.userPage2[i].meterFlag = static_cast<std::uint8_t>(i % 2);
    s.userPage2[i].text = MeterState::makeText("FILTER " + std::to_string(i + 1));
    // Signed values from -10 to 19 kept in an unsigned word; the first item holds 0xFFF6 and
    // describeState prints it as 65526.
    s.userPage2[i].word = static_cast<std::uint16_t>(-10 + static_cast<int>(i));
  }
  return s;
}

const std::vector<MeterModel>& meterModels() {
  // Built once on the first call and kept for the life of the program, so callers may hold on to
  // the reference.
  static const std::vector<MeterModel> models = {
      {2, "Q-612D/DR", "serial"}, {3, "Q-612CINE", "serial"}, {10, "Q-314D", "HID"},
      {11, "Q-314DR", "HID"},     {12, "Q-314DR-EL", "HID"},  {13, "Q-314DR-PX", "HID"},
      {20, "Q-905D", "HID"}};
  return models;
}

namespace {
std::string hexOf(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
  }
  return text;
}
}  // namespace

// Writes one value per line so that two states can be compared as text. Names are cut at their
// first zero byte, while the user texts are dumped in full as hex, which also shows bytes left
// behind a zero.
std::string describeState(const MeterState& state) {
  std::string out;
  auto line = [&](std::string text) {
    out += text;
    out += '\n';
  };
  line("meter-id " + std::to_string(state.meterID));
  line("setting-name " + state.settingNameText());
  for (int slot = 1; slot <= 10; ++slot)
    line("slot-name " + std::to_string(slot) + " " + state.slotNameText(slot));
  for (int slot = 1; slot <= 10; ++slot) {
    const auto& data = state.slotData[static_cast<std::size_t>(slot - 1)];
    line("slot-data " + std::to_string(slot) + " " + hexOf(data.data(), data.size()));
  }
  line("serial-custom " + hexOf(state.serialCustom.data(), state.serialCustom.size()));
  for (const auto& [code, value] : state.customItems)
    line("custom " + code + " " + std::to_string(value));
  const std::array<const std::array<UserValueItem, 20>*, 2> pages = {&state.userPage0,
                                                                     &state.userPage1};
  for (std::size_t page = 0; page < pages.size(); ++page)
    for (std::size_t item = 0; item < pages[page]->size(); ++item) {
      const UserValueItem& u = (*pages[page])[item];
      line("user " + std::to_string(page) + " " + std::to_string(item) + " " +
           std::to_string(u.meterFlag) + " " + std::to_string(u.word1) + " " +
           std::to_string(u.word2));
    }
  for (std::size_t item = 0; item < state.userPage2.size(); ++item) {
    const UserTextItem& u = state.userPage2[item];
    line("user-text " + std::to_string(item) + " " + std::to_string(u.meterFlag) + " " +
         std::to_string(u.word) + " " + hexOf(u.text.data(), u.text.size()));
  }
  for (const auto& [address, value] : state.otherWords)
    line("word " + std::to_string(address) + " " + std::to_string(value));
  line("commits " + std::to_string(state.commitCount));
  line("resets " + std::to_string(state.resetCount));
  return out;
}

// ---------------------------------------------------------------- meter

Meter::Meter(MeterState initial) : _committed(initial), _working(std::move(initial)) {}
Meter::~Meter() = default;

// A copy of what the last finished commit stored; writes that are still uncommitted show only in
// workingState.
MeterState Meter::state() const {
  std::lock_guard lock(_lock);
  return _committed;
}

MeterState Meter::workingState() const {
  std::lock_guard lock(_lock);
  return _working;
}

// Replaces both states but leaves the command mode, the cursors and a pending commit alone. A
// commit started earlier would therefore finish with the new working state.
void Meter::setState(MeterState state) {
  std::lock_guard lock(_lock);
  _committed = state;
  _working = std::move(state);
}

void Meter::setReplyDelay(Duration delay) {
  std::lock_guard lock(_lock);
  _replyDelay = delay;
}

Duration Meter::delaySpent() const {
  std::lock_guard lock(_lock);
  return _delaySpent;
}

// Called by a serving thread after handle has returned and released the lock, so taking it here
// cannot block on the same thread.
void Meter::addDelaySpent(Duration spent) {
  std::lock_guard lock(_lock);
  _delaySpent += spent;
}

// Until this time passes G00000 is answered with G0FFFC; the other commands are answered as usual.
void Meter::setBusyFor(Duration d) {
  std::lock_guard lock(_lock);
  _busyUntil = Clock::now() + std::chrono::duration_cast<Clock::duration>(d);
}

void Meter::setRadioUnknownFor(Duration d) {
  std::lock_guard lock(_lock);
  _radioUnknownUntil = Clock::now() + std::chrono::duration_cast<Clock::duration>(d);
}

// The number of polls that answer busy after a commit command; a negative number makes the commit
// never finish. The value is copied when the commit starts, so a change made during a commit
// applies from the next one.
void Meter::setCommitBusyPolls(int polls) {
  std::lock_guard lock(_lock);
  _commitBusyPolls = polls;
}

// The skip is the number of commands to let pass first: with 2 the third command is hit. Serial
// probes are answered before the faults are looked at and do not count.
void Meter::injectFault(Fault fault, int skip, Duration delay) {
  std::lock_guard lock(_lock);
  _faults.push_back({fault, skip, delay});
}

void Meter::clearFaults() {
  std::lock_guard lock(_lock);
  _faults.clear();
}

std::vector<std::string> Meter::transcript() const {
  std::lock_guard lock(_lock);
  return {_transcript.begin(), _transcript.end()};
}

void Meter::clearTranscript() {
  std::lock_guard lock(_lock);
  _transcript.clear();
}

// Returns the index of the first match at or after from, at once if it is already logged, or
// nothing when the limit runs out. Pass the result plus one to wait for the next match. Indices
// hold only until the log is cleared or, being full, drops its oldest entry.
std::optional<std::size_t> Meter::waitForCommand(const std::string& command, std::size_t from,
                                                 Duration limit) const {
  std::unique_lock lock(_lock);
  std::optional<std::size_t> found;
  _changed.wait_for(lock, limit, [&] {
    for (std::size_t i = from; i < _transcript.size(); ++i)
      if (_transcript[i] == command) {
        found = i;
        return true;
      }
    return false;
  });
  return found;
}

// Compares the present length of the log, which clearTranscript sets back to zero and
// kTranscriptLimit caps; a larger n can only time out.
bool Meter::waitForTranscript(std::size_t n, Duration limit) const {
  std::unique_lock lock(_lock);
  return _changed.wait_for(lock, limit, [&] { return _transcript.size() >= n; });
}

void Meter::setFirmwareBehaviour(FirmwareBehaviour behaviour) {
  std::lock_guard lock(_lock);
  _firmware = std::move(behaviour);
}

// Lines are numbered from 1 within a firmware session. A second fault for the same line replaces
// the first, and a fault is removed when its line arrives.
void Meter::injectLineFault(LineFault fault, int line) {
  std::lock_guard lock(_lock);
  _lineFaults[line] = fault;
}

// The function is called from handle with the meter's lock held, so it must not call back into
// this object. An empty function brings back the real time since creation.
void Meter::setTimeSource(std::function<Duration()> now) {
  std::lock_guard lock(_lock);
  _now = std::move(now);
}

std::vector<RecordedCommand> Meter::record() const {
  std::lock_guard lock(_lock);
  return {_record.begin(), _record.end()};
}

int Meter::completedWrites() const {
  std::lock_guard lock(_lock);
  return _completedWrites;
}

// Read without the lock by the transport threads, which need it before each command to decide how
// the incoming bytes are divided.
bool Meter::inFirmwareSession() const {
  return _session.load();
}

namespace {

bool isProgramModeLine(const std::string& c) {
  return c == "P0000F" || c == "P0001F" || c == "P0003F";
}

// The same reply with its last character changed.
std::string altered(std::string reply) {
  // Choosing between X and Y guarantees a difference even when the reply already ends in X. An
  // empty reply, meaning silence, stays empty.
  if (!reply.empty()) reply.back() = reply.back() == 'X' ? 'Y' : 'X';
  return reply;
}

}  // namespace

// Expects the lock to be held. Resetting the count makes line faults count from 1 again in the
// next session; faults not yet used stay in place.
void Meter::endFirmwareSession() {
  _session = false;
  _firmwareState = FirmwareState::Idle;
  _programLine.clear();
  _lineCount = 0;
}

// Returns false when the command belongs to answer(), and true when it was dealt with here, where
// empty reply bytes mean silence. A session opens with a Q or P command or one that is not six
// characters long; from then on even a six-character G command counts as a data line, until H00000
// ends the session.
bool Meter::answerFirmware(const std::string& command, Reply& reply) {
  // Handled ahead of the line count and the line faults, so ending a session always gets its
  // answer and uses up no fault.
  if (command == "H00000") {
    endFirmwareSession();
    reply.bytes = "H00000";
    return true;
  }
  const bool erase = command == "Q00001" || command == "Q00011";
  // A program mode line is recognised only while none is in force. Afterwards the same text is
  // treated as data and answered with R00000.
  const bool program = _programLine.empty() && isProgramModeLine(command);
  // Velmora's own commands (G, W, L) never open a write.
  if (!_session && command.size() == 6 && command[0] != 'Q' && command[0] != 'P') return false;

  // A poll while an erase or completion runs.
  if (command == "Q00000" && _firmwareState != FirmwareState::Idle) {
    const bool erasing = _firmwareState == FirmwareState::Erasing;
    // A negative count is never reduced and so stays busy for ever. These polls return before the
    // line count, so the number of polls a host makes does not shift the line faults.
    if (_busyLeft != 0) {
      if (_busyLeft > 0) --_busyLeft;
      reply.bytes = "Q00001";
      return true;
    }
    _firmwareState = FirmwareState::Idle;
    if (erasing) {
      reply.bytes = "Q00000";
    } else {
      reply.bytes = "Q00002";
      completeWrite();
    }
    return true;
  }

  _session = true;
  // Any line other than a poll abandons an erase or completion that is still running.
  _firmwareState = FirmwareState::Idle;
  const int line = ++_lineCount;
  std::optional<LineFault> fault;
  if (auto it = _lineFaults.find(line); it != _lineFaults.end()) {
    fault = it->second;
    _lineFaults.erase(it);
  }
  // The line is counted but not carried out: an erase or program mode line lost this way leaves no
  // trace in the session.
  if (fault == LineFault::NoReply) return true;
  if (fault == LineFault::Unplug) {
    // Unplugged, the meter loses the write it was in.
    endFirmwareSession();
    reply.unplug = true;
    return true;
  }
  // A wrong reply changes the answer alone; the line itself still takes effect below.
  const bool wrong = fault == LineFault::WrongReply;

  if (erase) {
    // An erase begins the next part of the write, with a program mode of its own.
    _programLine.clear();
    if (_firmware.eraseFails) {
      reply.bytes = "QFFFFC";
    } else if (_firmware.eraseBusyReplies == 0) {
      reply.bytes = "Q00000";
    } else {
      _firmwareState = FirmwareState::Erasing;
      // This reply is already the first busy one, hence the minus one. With eraseBusyReplies at 2
      // the erase and the first poll answer Q00001 and the second poll answers Q00000.
      _busyLeft = _firmware.eraseBusyReplies < 0 ? -1 : _firmware.eraseBusyReplies - 1;
      reply.bytes = "Q00001";
    }
  } else if (program) {
    // Remembered whatever the reply will be, because applyAfterWrite later uses it as the key for
    // the fields to change.
    _programLine = command;
    using P = FirmwareBehaviour::ProgramReply;
    switch (_firmware.programReply) {
      case P::Accept:
        reply.bytes = "P00000";
        break;
      case P::Refuse:
        reply.bytes = "P00001";
        break;
      case P::Odd:
        reply.bytes = "P0000X";
        break;
      case P::Silent:
        return true;
    }
  } else if (command == "Q000F1") {
    // Counts busy replies in the same way as an erase. Without any, the write completes within
    // this command; otherwise the poll that ends the wait completes it.
    if (_firmware.completionBusyReplies == 0) {
      reply.bytes = "Q00002";
      completeWrite();
    } else {
      _firmwareState = FirmwareState::Completing;
      _busyLeft = _firmware.completionBusyReplies < 0 ? -1 : _firmware.completionBusyReplies - 1;
      reply.bytes = "Q00001";
    }
  } else if (command.empty() || command[0] != 'Q') {
    reply.bytes = wrong ? "R00001" : "R00000";
    return true;
  } else {
    // A command line is echoed: its characters 1 to 4 from the reply's character 2 on.
    reply.bytes = "Q0" + (command + "0000").substr(1, 4);
  }
  if (wrong) reply.bytes = altered(reply.bytes);
  return true;
}

void Meter::completeWrite() {
  ++_completedWrites;
  // Must run before the program line is cleared, since it looks the changes up by that line.
  applyAfterWrite();
  // The next part of a session (the radio parts come one after another without an end
  // command) has a program mode of its own.
  _programLine.clear();
}

// Writes the new fields into both states: they are visible at once without a commit, and a later
// commit, which copies the working state, does not bring back the old ones. A program line without
// an entry changes nothing.
void Meter::applyAfterWrite() {
  auto it = _firmware.afterWrite.find(_programLine);
  if (it == _firmware.afterWrite.end()) return;
  for (const auto& [field, value] : it->second) {
    _working.identification[field] = value;
    _committed.identification[field] = value;
  }
}

// Holds the lock from the log entry to the finished reply, so commands from several links are
// handled one after another. The delay is only returned here; the transport waits it out without
// the lock, so tests can still reach the meter meanwhile.
Meter::Reply Meter::handle(const std::string& command, Link link) {
  std::lock_guard lock(_lock);
  if (_transcript.size() >= kTranscriptLimit) _transcript.pop_front();
  _transcript.push_back(command);
  if (_record.size() >= kTranscriptLimit) _record.pop_front();
  _record.push_back(
      {command, _now ? _now() : Duration(std::chrono::steady_clock::now() - _created)});
  // Waiters wake before the reply is sent, so a test that saw a command must not assume that the
  // host already has the answer.
  _changed.notify_all();
  Reply reply;
  reply.delay = _replyDelay;
  if (command == std::string(1, meterProtocol::kSerialProbe)) {
    reply.bytes = std::string(1, kProbeAnswer);
    return reply;
  }
  std::optional<PendingFault> fault;
  for (auto it = _faults.begin(); it != _faults.end();) {
    // Each handled command lowers the skip of the waiting faults by one, and at most one fault is
    // taken per command.
    if (it->skip-- == 0 && !fault) {
      fault = *it;
      it = _faults.erase(it);
    } else {
      ++it;
    }
  }
  if (fault) {
    switch (fault->fault) {
      case Fault::NoReply:
        // Leaves before the command is carried out, so the meter's state stays as it was.
        return {};
      case Fault::Garbage:
        // Six bytes, as long as a normal reply. The lengths are given explicitly because the last
        // byte is a zero, which a plain C string would lose.
        reply.bytes = std::string("\x13\r\n\xFF\x7F", 5) + std::string(1, '\0');
        return reply;
      case Fault::Unplug:
        endFirmwareSession();
        reply.unplug = true;
        return reply;
      default:
        break;
    }
  }
  if (!answerFirmware(command, reply)) reply.bytes = answer(command, link);
  // These faults spoil the reply after the command has taken effect, so a host that repeats the
  // command performs it twice. A silent reply is left alone; resizing it would turn silence into
  // zero bytes.
  if (fault && !reply.bytes.empty()) {
    switch (fault->fault) {
      case Fault::WrongLetter:
        reply.bytes[0] = reply.bytes[0] == 'X' ? 'Y' : 'X';
        break;
      case Fault::ShortReply:
        reply.bytes.resize(3);
        break;
      case Fault::SlowReply:
        reply.delay += fault->delay;
        break;
      default:
        break;
    }
  }
  return reply;
}

// Replies repeat the command's letter, then 0 and four characters; FFFF in that place means
// refused. The W commands exist on the HID link only, while G and L answer on both.
std::string Meter::answer(const std::string& command, Link link) {
  if (command.size() != 6) return "R00000";  // a firmware line: accepted, not stored
  switch (command[0]) {
    case 'G':
      return answerG(command);
    case 'W':
      return link == Link::Hid ? answerW(command) : "W0FFFF";
    case 'L':
      return answerL(command);
    default:
      return std::string(1, command[0]) + "0FFFF";
  }
}

std::string Meter::answerG(const std::string& command) {
  const auto now = Clock::now();
  // Checked before the lookup, so the stored value is hidden while the busy time lasts and comes
  // back by itself.
  if (command == "G00000" && now < _busyUntil) return "G0FFFC";
  if (command == "G00007" && now < _radioUnknownUntil) return "G0000F";
  auto it = _working.identification.find(command);
  if (it == _working.identification.end()) return "G0FFFF";
  return "G0" + it->second;
}

// Returns the text that the current mode and selection point at, or null when no slot or item is
// selected yet. The pointer leads into the working state and may be used only under the lock.
Text32* Meter::textTarget() {
  switch (_mode) {
    case Mode::SettingName:
      return &_working.settingName;
    case Mode::Profile:
      return _slot >= 0 ? &_working.slotNames[static_cast<std::size_t>(_slot)] : nullptr;
    case Mode::User2:
      return _userItem >= 0 ? &_working.userPage2[static_cast<std::size_t>(_userItem)].text
                            : nullptr;
    default:
      return nullptr;
  }
}

// A command is W, four hex digits of operand and one character for the operation. W00035 is
// operation 5 with operand 3: in custom mode it sets the selected item to 3 and is echoed as
// W00003. Most operations depend on the mode and selection left by earlier commands.
std::string Meter::answerW(const std::string& command) {
  static const std::string kError = "W0FFFF";
  const std::string operandText = command.substr(1, 4);
  unsigned v = 0;
  if (!parseHex4(operandText, v)) return kError;
  const std::string echo = "W0" + hex4(v);
  const char op = static_cast<char>(std::toupper(static_cast<unsigned char>(command[5])));
  UserValueItem* value = nullptr;
  // At most one of value and textItem is set, since they belong to different modes; both stay null
  // until operation 3 has chosen an item.
  if ((_mode == Mode::User0 || _mode == Mode::User1) && _userItem >= 0)
    value = &(_mode == Mode::User0 ? _working.userPage0
                                   : _working.userPage1)[static_cast<std::size_t>(_userItem)];
  UserTextItem* textItem = (_mode == Mode::User2 && _userItem >= 0)
                               ? &_working.userPage2[static_cast<std::size_t>(_userItem)]
                               : nullptr;
  const std::size_t part = slotPartSize(_working.meterID);

  switch (op) {
    case '1': {
      // Choosing a mode drops the earlier selection, so an item must be selected again before
      // values can be read or written. This happens even when the operand turns out to be unknown,
      // in which case the mode itself is kept.
      _customCode.clear();
      _userItem = -1;
      _slot = -1;
      _textCursor = 0;
      switch (v) {
        case 0x0000:
          _mode = Mode::Custom;
          return "W00000";
        case 0x0010:
          _mode = Mode::User0;
          return "W00010";
        case 0x0011:
          _mode = Mode::User1;
          return "W00011";
        case 0x0012:
          _mode = Mode::User2;
          return "W00012";
        case 0x0020:
          _mode = Mode::Profile;
          return "W00020";
        case 0x0001:
          _mode = Mode::SettingName;
          return "W00001";
        case 0x00F3:
          // The reset changes only the working state and must be committed like any other write.
          // It leaves the mode as it was.
          for (int slot = 1; slot <= 10; ++slot) {
            _working.slotData[static_cast<std::size_t>(slot - 1)] = factorySlotData(slot);
            _working.slotNames[static_cast<std::size_t>(slot - 1)] =
                MeterState::makeText(factorySlotName(slot));
          }
          ++_working.resetCount;
          return "W00000";
        default:
          return kError;
      }
    }
    case '3':
      if (_mode == Mode::Custom) {
        // The code includes the operation character itself, which works because the codes in the
        // table all end in 3. W00073 selects 00073 and is echoed as W00007.
        const std::string code = command.substr(1, 5);
        if (!std::any_of(std::begin(kCustomCodes), std::end(kCustomCodes),
                         [&](const char* c) { return code == c; }))
          return kError;
        _customCode = code;
        return echo;
      }
      if (_mode == Mode::User0 || _mode == Mode::User1 || _mode == Mode::User2) {
        // The operand is hexadecimal, so the last item of a twenty-item page, 19, is selected by
        // W00133.
        if (v >= (_mode == Mode::User2 ? 30u : 20u)) return kError;
        _userItem = static_cast<int>(v);
        _textCursor = 0;
        return echo;
      }
      if (_mode == Mode::Profile) {
        // The lowest digit is the step and the next one its argument. W00203 picks slot index 2,
        // W00113 the second half, W00123 the second part, and W00043 rewinds the data cursor.
        const unsigned step = v & 0xF, x = (v >> 4) & 0xF;
        if (v >> 8) return kError;
        switch (step) {
          case 0:
            if (x > 9) return kError;
            _slot = static_cast<int>(x);
            _textCursor = 0;
            return "W0000" + std::string(1, "0123456789"[x]);
          case 1:
          case 2:
            if (x > 1 || _slot < 0) return kError;
            (step == 1 ? _half : _part) = static_cast<int>(x);
            return "W0000" + std::string(1, static_cast<char>('0' + x));
          case 3:
            return x == 0 ? "W00000" : kError;
          case 4:
            if (x != 0) return kError;
            // Only this step rewinds the cursor; choosing another slot, half or part does not. It
            // must come after the selection and before each run of data.
            _dataCursor = 0;
            return "W00000";
          default:
            return kError;
        }
      }
      return kError;
    case '4':
      if (_mode == Mode::Custom && !_customCode.empty())
        return "W000" + hex2(_working.customItems[_customCode]);
      if (value) return "W000" + hex2(value->meterFlag);
      if (textItem) return "W000" + hex2(textItem->meterFlag);
      return kError;
    case '5':
      // Custom items take 0 to 5 only, whereas the flags of the user pages below take up to 15.
      if (_mode == Mode::Custom && !_customCode.empty() && v <= 5) {
        _working.customItems[_customCode] = static_cast<std::uint8_t>(v);
        return echo;
      }
      if ((value || textItem) && v <= 0xF) {
        (value ? value->meterFlag : textItem->meterFlag) = static_cast<std::uint8_t>(v);
        return echo;
      }
      // Accepted once a slot is selected, but changes nothing.
      if (_mode == Mode::Profile && v == 1 && _slot >= 0) return "W00001";
      return kError;
    case '6':
      if (value) return "W0" + hex4(value->word1);
      if (textItem) return "W0" + hex4(textItem->word);
      if (_mode == Mode::Profile && _slot >= 0 && _dataCursor < part) {
        // The cursor moves on by itself with each byte. For meter 12, half 1, part 0 and cursor 5
        // the byte is 2 x 260 + 5 = 525. At the end of a part the command is refused until the
        // cursor is rewound.
        const std::size_t at = static_cast<std::size_t>(_half * 2 + _part) * part + _dataCursor++;
        return "W000" + hex2(_working.slotData[static_cast<std::size_t>(_slot)][at]);
      }
      return kError;
    case '7':
      if (value) {
        value->word1 = static_cast<std::uint16_t>(v);
        return echo;
      }
      if (textItem) {
        textItem->word = static_cast<std::uint16_t>(v);
        return echo;
      }
      // Shares its cursor with the read operation, so a read between two writes skips a byte. An
      // operand above 0xFF is refused without moving the cursor.
      if (_mode == Mode::Profile && _slot >= 0 && _dataCursor < part && v <= 0xFF) {
        const std::size_t at = static_cast<std::size_t>(_half * 2 + _part) * part + _dataCursor++;
        _working.slotData[static_cast<std::size_t>(_slot)][at] = static_cast<std::uint8_t>(v);
        return echo;
      }
      return kError;
    case '8':
      if (value) return "W0" + hex4(value->word2);
      return kError;
    case '9':
      if (value) {
        value->word2 = static_cast<std::uint16_t>(v);
        return echo;
      }
      // Rewinds the text for reading or writing and arms the clearing done by the first write.
      if (v == 0 && textTarget()) {
        _textCursor = 0;
        _textWritten = false;
        return "W00000";
      }
      return kError;
    case 'A': {
      Text32* text = textTarget();
      if (!text || v != 0) return kError;
      // The first character goes into the low byte: a text starting with CA is answered as W04143.
      // Past the end of the field zeros are returned, so a host may read on without an error.
      const std::uint8_t first = _textCursor < 32 ? (*text)[_textCursor] : 0;
      const std::uint8_t second = _textCursor + 1 < 32 ? (*text)[_textCursor + 1] : 0;
      _textCursor += 2;
      return "W0" + hex2(second) + hex2(first);
    }
    case 'B': {
      Text32* text = textTarget();
      if (!text) return kError;
      // The first write after a rewind empties the whole field, so a shorter name keeps no tail of
      // the old one. Selecting a mode or item resets the cursor but does not arm this; operation 9
      // does.
      if (!_textWritten) {
        text->fill(0);
        _textWritten = true;
      }
      // Characters past the field are dropped, yet the command is still echoed as a success.
      if (_textCursor < 32) (*text)[_textCursor] = static_cast<std::uint8_t>(v & 0xFF);
      if (_textCursor + 1 < 32) (*text)[_textCursor + 1] = static_cast<std::uint8_t>(v >> 8);
      _textCursor += 2;
      return echo;
    }
    case 'D':
      return value ? "W00000" : kError;
    case 'F':
      // Only starts the commit. The state is copied when operation E is polled, so without enough
      // polls nothing is stored, and writes made in between are stored too.
      _commitPending = true;
      _commitPollsLeft = _commitBusyPolls;
      return "W00000";
    case 'E':
      if (_commitPending) {
        if (_commitPollsLeft < 0) return "W00000";
        // With two busy polls, two E commands answer W00000, and the third one copies the state
        // and answers W00002. When no commit is pending the answer is W00002 at once.
        if (_commitPollsLeft-- > 0) return "W00000";
        _commitPending = false;
        // Counted before the copy, so that the committed state carries the new count as well.
        ++_working.commitCount;
        _committed = _working;
      }
      return "W00002";
    default:
      return kError;
  }
}

// Serial word memory: the setting name and the custom settings at base 256 (text low byte
// first), slot n's name and data at 512 x n (data high byte first).
std::uint16_t Meter::readWord(std::uint16_t address) const {
  // Word i of a text holds characters 2i and 2i + 1, the earlier one in the low byte.
  const auto textWord = [](const Text32& t, unsigned i) {
    return static_cast<std::uint16_t>(t[2 * i] | (t[2 * i + 1] << 8));
  };
  if (address >= 256 && address < 272) return textWord(_working.settingName, address - 256u);
  if (address == 272 || address == 273) {
    const unsigned i = (address - 272u) * 2;
    return static_cast<std::uint16_t>(_working.serialCustom[i] |
                                      (_working.serialCustom[i + 1] << 8));
  }
  // Only the first three slots can be reached here. Address 1040 is block 2, word 16, which is the
  // first two data bytes of slot 2. Words 16 to 439 cover 848 bytes, enough for the 840 that the
  // 35-speed layout fills.
  const unsigned block = address / 512, word = address % 512;
  if (block >= 1 && block <= 3) {
    if (word < 16) return textWord(_working.slotNames[block - 1], word);
    if (word < 440) {
      const auto& d = _working.slotData[block - 1];
      const unsigned at = 2 * (word - 16);
      return static_cast<std::uint16_t>((d[at] << 8) | d[at + 1]);
    }
  }
  // An address that was never written reads as zero.
  auto it = _working.otherWords.find(address);
  return it == _working.otherWords.end() ? 0 : it->second;
}

// Uses the same address ranges and byte orders as readWord; change both together, or a word will
// no longer read back as it was written.
void Meter::writeWord(std::uint16_t address, std::uint16_t value) {
  const auto lo = static_cast<std::uint8_t>(value & 0xFF),
             hi = static_cast<std::uint8_t>(value >> 8);
  if (address >= 256 && address < 272) {
    _working.settingName[2 * (address - 256u)] = lo;
    _working.settingName[2 * (address - 256u) + 1] = hi;
    return;
  }
  if (address == 272 || address == 273) {
    const unsigned i = (address - 272u) * 2;
    _working.serialCustom[i] = lo;
    _working.serialCustom[i + 1] = hi;
    return;
  }
  const unsigned block = address / 512, word = address % 512;
  if (block >= 1 && block <= 3) {
    if (word < 16) {
      _working.slotNames[block - 1][2 * word] = lo;
      _working.slotNames[block - 1][2 * word + 1] = hi;
      return;
    }
    if (word < 440) {
      auto& d = _working.slotData[block - 1];
      const unsigned at = 2 * (word - 16);
      d[at] = hi;
      d[at + 1] = lo;
      return;
    }
  }
  // Words outside the known ranges are kept by address, so they can be read back and appear in
  // describeState.
  _working.otherWords[address] = value;
}

std::string Meter::answerL(const std::string& command) {
  unsigned v = 0;
  if (!parseHex4(command.substr(1, 4), v)) return "L0FFFF";
  switch (std::toupper(static_cast<unsigned char>(command[5]))) {
    case '1':
      // Keeps twelve bits, the addresses 0 to 4095. L04101 sets address 0x0410, which is 1040.
      // Reading and writing do not advance the address, so each new word needs its own address
      // command.
      _address = static_cast<std::uint16_t>(v & 0xFFF);
      return "L00000";
    case '2':
      return "L0" + hex4(readWord(_address));
    case '3':
      writeWord(_address, static_cast<std::uint16_t>(v));
      return "L0" + hex4(v);
    case '8':
      // The pending commit and its poll count are shared with the W commands; operation 7 finishes
      // it in the same way as operation E does there.
      _commitPending = true;
      _commitPollsLeft = _commitBusyPolls;
      return "L00000";
    case '7':
      if (_commitPending) {
        if (_commitPollsLeft < 0) return "L00000";
        if (_commitPollsLeft-- > 0) return "L00000";
        _commitPending = false;
        ++_working.commitCount;
        _committed = _working;
      }
      return "L00002";
    default:
      return "L0FFFF";
  }
}

// ---------------------------------------------------------------- pseudo-terminal

SerialPort::SerialPort(Meter& meter, std::filesystem::path linkPath, std::optional<Owner> owner)
    : _meter(meter), _linkPath(std::move(linkPath)) {
  _master = platform::OwnedFd(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  // On failure the object stays without a terminal, link or thread. The destructor copes with
  // that, because the stop event is then empty and the thread cannot be joined.
  if (!_master || ::grantpt(_master.get()) != 0 || ::unlockpt(_master.get()) != 0) {
    _master.reset();
    return;
  }
  char name[128];
  if (::ptsname_r(_master.get(), name, sizeof name) != 0) {
    _master.reset();
    return;
  }
  _terminal = name;
  // Holding the terminal open keeps the master from seeing a hang-up while the host has
  // its side closed between opens.
  _slaveHold = platform::OwnedFd(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  std::error_code ec;
  // Removes a link left by an earlier run, since creating a symlink fails where a name already
  // exists.
  std::filesystem::remove(_linkPath, ec);
  if (owner) {
    // The terminal and the link are the owner's before the link appears under its name, so
    // a program that polls for it never finds a meter it may not open.
    const std::filesystem::path made = _linkPath.string() + ".new";
    std::filesystem::remove(made, ec);
    std::filesystem::create_symlink(_terminal, made, ec);
    // True only if both the terminal and the link could be handed over; the link is put in place
    // even when that failed.
    _handedOver = ::chown(name, owner->uid, owner->gid) == 0 &&
                  ::lchown(made.c_str(), owner->uid, owner->gid) == 0;
    // Renaming puts the finished link under its final name in one step.
    std::filesystem::rename(made, _linkPath, ec);
  } else {
    std::filesystem::create_symlink(_terminal, _linkPath, ec);
  }
  // The stop event must exist before the thread starts, because serve polls it from its first
  // pass.
  _stop = makeEvent();
  _plugged = true;
  _thread = std::thread([this] { serve(); });
}

SerialPort::~SerialPort() {
  unplug();
}

bool SerialPort::terminalSettings(termios& settings) const {
  // The settings belong to the terminal and not to one descriptor, so the held one shows what the
  // host has set on its own.
  return _slaveHold && ::tcgetattr(_slaveHold.get(), &settings) == 0;
}

void SerialPort::closeTerminal() {
  std::lock_guard lock(_unplugLock);
  // Runs both from the serving thread and from unplug. The exchange lets the link be removed once
  // only, so a second call cannot delete a link that someone else has since made under the same
  // path.
  if (_plugged.exchange(false)) {
    std::error_code ec;
    std::filesystem::remove(_linkPath, ec);
  }
  _master.reset();
  _slaveHold.reset();
}

void SerialPort::unplug() {
  // The order matters: the thread is told to stop and joined before the descriptors it polls are
  // closed.
  signal(_stop);
  if (_thread.joinable()) _thread.join();
  closeTerminal();
}

void SerialPort::setAnswering(bool answering) {
  std::lock_guard lock(_answerLock);
  _answering = answering;
  if (!answering) _answered.notify_all();
}

// Returns true once no command is being worked on and no written bytes wait unread in the
// terminal, or false when the limit passes first.
bool SerialPort::waitUntilAnswered(Duration limit) const {
  const auto unread = [this] {
    int bytes = 0;
    return _master && ::ioctl(_master.get(), FIONREAD, &bytes) == 0 && bytes > 0;
  };
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(_answerLock);
  // Bytes the host has written but the meter not yet taken raise no event here: they are
  // looked for again at short intervals.
  while (_answering || unread()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    _answered.wait_for(lock, std::chrono::milliseconds(5));
  }
  return true;
}

void SerialPort::serve() {
  // Kept across reads, so a G, W or L command that arrives in pieces is completed by later bytes.
  std::string pending;
  char chunk[4096];
  for (;;) {
    pollfd fds[2] = {{_master.get(), POLLIN, 0}, {_stop.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the data, so a stop takes effect even while the host keeps writing.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) return;
    setAnswering(true);
    // Everything the host wrote at once: a firmware line has no terminator, and the host
    // writes each command whole and then waits for the reply.
    bool ended = false;
    for (bool first = true;; first = false) {
      const ssize_t n = ::read(_master.get(), chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A failed or empty first read means the terminal is gone. Later in the burst it only ends
        // the collecting, and the bytes gathered so far are still handled.
        ended = first;
        break;
      }
      pending.append(chunk, static_cast<std::size_t>(n));
      pollfd more{_master.get(), POLLIN, 0};
      if (::poll(&more, 1, 0) <= 0 || !(more.revents & POLLIN)) break;
    }
    if (ended) return;
    for (;;) {
      std::string command;
      // The probe is a single character and is taken off by itself, even when a command follows
      // directly behind it.
      if (!pending.empty() && pending[0] == meterProtocol::kSerialProbe) {
        command = pending.substr(0, 1);
        pending.erase(0, 1);
      } else if (!pending.empty() &&
                 (_meter.inFirmwareSession() ||
                  std::string_view("GWL").find(pending[0]) == std::string_view::npos)) {
        // A firmware line is one write of any length; Velmora's six-character commands
        // (G, W, L) are split as they come.
        command.swap(pending);
      } else if (pending.size() >= meterProtocol::kCommandLength) {
        command = pending.substr(0, meterProtocol::kCommandLength);
        pending.erase(0, meterProtocol::kCommandLength);
      } else {
        // Fewer than six characters of a G, W or L command: wait for the rest. The port then still
        // counts as answering.
        break;
      }
      const auto reply = _meter.handle(command, Link::Serial);
      if (reply.unplug) {
        closeTerminal();  // the host sees its terminal hang up
        return;
      }
      // The wait comes before the reply is written, so the host sees the delay as a slow meter; a
      // stop during the wait drops the reply.
      if (reply.delay.count() > 0 && !waitUnlessStopped(_stop.get(), reply.delay, _meter)) return;
      if (!reply.bytes.empty() && !writeAll(_master.get(), reply.bytes)) return;
    }
    if (pending.empty()) setAnswering(false);
  }
}

// ---------------------------------------------------------------- HID device

struct HidEndpoint::Connection {
  platform::OwnedFd fd;
  platform::OwnedFd stop;
  std::thread thread;
  // Cleared as the serving thread's last act. A finished connection stays in the list until unplug
  // joins its thread, so openConnections counts by this flag.
  std::atomic<bool> alive{true};
};

platform::HidDeviceProperties HidEndpoint::meterProperties(std::int64_t productID,
                                                           const std::string& serial) {
  platform::HidDeviceProperties p;
  p.transport = "USB";
  p.vendorID = meterProtocol::kMeterVendorID;
  p.productID = productID;
  p.serialNumber = serial;
  // 0xFF00 is the start of the vendor-defined usage pages in the HID usage tables.
  p.deviceUsagePage = p.primaryUsagePage = 0xFF00;
  p.deviceUsage = p.primaryUsage = 0x0001;
  p.maxInputReportSize = 64;
  p.maxOutputReportSize = 64;
  return p;
}

HidEndpoint::HidEndpoint(Meter& meter, platform::InProcessHidManager& manager,
                         platform::HidDeviceProperties properties)
    : _meter(meter), _manager(manager), _properties(std::move(properties)) {
  plug();
}

HidEndpoint::~HidEndpoint() {
  unplug();
}

void HidEndpoint::plug() {
  {
    std::lock_guard lock(_lock);
    if (_plugged) return;
    // Set before attaching, because accept refuses connections while it is false. The lock is
    // released before the attach, as accept takes the same lock.
    _plugged = true;
  }
  const auto handle =
      _manager.attach(_properties, [this](platform::OwnedFd fd) { return accept(std::move(fd)); });
  std::lock_guard lock(_lock);
  _handle = handle;
}

bool HidEndpoint::plugged() const {
  std::lock_guard lock(_lock);
  return _plugged;
}

std::uint64_t HidEndpoint::handle() const {
  std::lock_guard lock(_lock);
  return _handle;
}

std::vector<std::size_t> HidEndpoint::reportSizes() const {
  std::lock_guard lock(_lock);
  return _reportSizes;
}

std::size_t HidEndpoint::openConnections() const {
  std::lock_guard lock(_lock);
  return static_cast<std::size_t>(std::count_if(_connections.begin(), _connections.end(),
                                                [](auto& c) { return c->alive.load(); }));
}

// Testing and clearing the flag under the lock lets only one caller detach, whether it is unplug
// or a serving thread. The manager is called after the lock is released.
void HidEndpoint::detachFromManager() {
  std::uint64_t handle = 0;
  {
    std::lock_guard lock(_lock);
    if (!_plugged) return;
    _plugged = false;
    handle = _handle;
  }
  _manager.detach(handle);
}

void HidEndpoint::unplug() {
  detachFromManager();
  std::vector<std::unique_ptr<Connection>> connections;
  {
    std::lock_guard lock(_lock);
    // The list is taken out under the lock but the threads are joined without it, since serve
    // needs the lock to record report sizes and would otherwise never finish. Detaching first
    // makes sure that accept adds no further connection.
    connections.swap(_connections);
  }
  for (auto& c : connections) {
    signal(c->stop);
    if (c->thread.joinable()) c->thread.join();
  }
}

// Ends the open connections while the device stays attached, so the host loses its link but can
// open the meter again.
void HidEndpoint::hangUp() {
  std::lock_guard lock(_lock);
  for (auto& c : _connections) ::shutdown(c->fd.get(), SHUT_RDWR);
}

bool HidEndpoint::accept(platform::OwnedFd fd) {
  if (_refuseOpen) return false;
  auto connection = std::make_unique<Connection>();
  connection->fd = std::move(fd);
  connection->stop = makeEvent();
  // The object lives on the heap, so this pointer stays valid when its owner moves into the list.
  Connection* raw = connection.get();
  // Held from the check to the insertion: unplug either finds this connection in the list and
  // joins it, or has already cleared the flag so that it is refused.
  std::lock_guard lock(_lock);
  if (!_plugged) return false;
  connection->thread = std::thread([this, raw] { serve(raw); });
  _connections.push_back(std::move(connection));
  return true;
}

// Runs on the connection's own thread and therefore does not call unplug, which would join the
// thread with itself.
void HidEndpoint::unplugFromServe(Connection* connection) {
  // The meter leaves the device list before its connection ends, so that a host whose link
  // drops no longer finds the meter in its device check, nor opens it again in between.
  detachFromManager();
  ::shutdown(connection->fd.get(), SHUT_RDWR);
}

void HidEndpoint::serve(Connection* c) {
  // One byte more than the device's output report, so an overlong report shows in
  // reportSizes.
  std::vector<std::uint8_t> report(std::max<std::size_t>(_properties.maxOutputReportSize,
                                                         meterProtocol::kOutputReportBufferSize) +
                                   1);
  // Collects a command that spans several reports and is emptied after each handled one.
  std::string line;
  for (;;) {
    pollfd fds[2] = {{c->fd.get(), POLLIN, 0}, {c->stop.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) break;
    if (!(fds[0].revents & POLLIN)) break;
    const ssize_t n = ::recv(c->fd.get(), report.data(), report.size(), 0);
    if (n <= 0) {
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      break;
    }
    {
      std::lock_guard lock(_lock);
      // The recorded size includes the report ID byte, and reports with a foreign ID are recorded
      // too before they are ignored.
      _reportSizes.push_back(static_cast<std::size_t>(n));
    }
    if (report[0] != meterProtocol::kOutputReportID) continue;
    // The first byte is the report ID; the rest is text.
    const std::size_t chars = static_cast<std::size_t>(n) - 1;
    line.append(reinterpret_cast<const char*>(report.data() + 1), chars);
    // Outside a firmware write a full 64-byte report continues a longer command in the next
    // one; in a write every report is one whole line.
    if (!_meter.inFirmwareSession() && chars == meterProtocol::kMaxCharactersPerReport) continue;
    const auto reply = _meter.handle(line, Link::Hid);
    line.clear();
    if (reply.unplug) {
      unplugFromServe(c);
      break;
    }
    if (reply.delay.count() > 0 && !waitUnlessStopped(c->stop.get(), reply.delay, _meter)) break;
    if (reply.bytes.empty()) continue;
    // The reply goes out as the ID byte and the text without padding, so a six-character answer
    // makes seven bytes.
    std::string out(1, static_cast<char>(kInputReportID));
    out += reply.bytes;
    // MSG_NOSIGNAL turns a closed peer into an error here where a signal would end the process.
    // When the socket is full the reply is dropped and the connection goes on.
    if (::send(c->fd.get(), out.data(), out.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN) break;
  }
  c->alive = false;
}

}  // namespace metersim
