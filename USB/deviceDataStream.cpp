/*
 * Runs command and reply exchanges with a meter over one of two transports, HID or serial, chosen
 * at run time by _interfaceType. deviseOpenCheck picks a device and remembers its name, deviseOpen
 * opens it and tests the link, and then each exchange drops stale input, sends, and waits for one
 * reply of fixed length. A receive that fails leaves a deadline in _lateReplyUntil, which the next
 * command or serial probe honours so that an old reply is not taken for a new one. The rest
 * converts hex text, compares replies and reports progress.
 */
#include "deviceDataStream.h"

#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <limits>
#include <thread>

#include "HIDDriver.h"
#include "LinkClock.h"
#include "deviceProgressIndicator.h"
#include "meterProtocol.h"
#include "usbSerialDriver.h"

deviceDataStream::deviceDataStream(usbSerialDriver& serial, HIDDriver& hid)
    : deviceDataStream(serial, hid, Options{}) {}

deviceDataStream::deviceDataStream(usbSerialDriver& serial, HIDDriver& hid, Options options)
    : olSerial(serial), olHIDDriver(hid), _options(std::move(options)) {}

deviceDataStream::~deviceDataStream() = default;

void deviceDataStream::setMediaData(deviceMeterImage* mediaData) {
  _mediaData = mediaData;
}
void deviceDataStream::setProgressInstances(deviceProgressIndicator* progress) {
  olProgressInstances = progress;
}

std::int32_t deviceDataStream::interfaceType() const {
  return _interfaceType.load();
}
std::optional<std::string> deviceDataStream::driverName() const {
  std::lock_guard lock(_nameLock);
  return _driverName;
}
std::int32_t deviceDataStream::meterID() const {
  return _meterID.load();
}
std::int64_t deviceDataStream::accsessLoadDataSize() const {
  return _accsessLoadDataSize.load();
}
std::int64_t deviceDataStream::accsessSaveDataSize() const {
  return _accsessSaveDataSize.load();
}

// ---------------------------------------------------------------- device choice

void deviceDataStream::forgetDevice() {
  {
    std::lock_guard lock(_nameLock);
    _driverName.reset();
  }
  // With no interface set, the next deviseOpenCheck makes a fresh choice.
  _interfaceType = kInterfaceNone;
  _meterID = -1;
}

// The first call chooses a device; later calls only confirm that it is still there. When it has
// gone, the choice is dropped and this call answers false, so it takes one more call to pick
// another meter. The count covers listed HID meters and serial paths together, whichever is
// chosen.
bool deviceDataStream::deviseOpenCheck(std::uint64_t* count) {
  const auto serialPaths = getSerialDeviceArray();
  if (count) *count = olHIDDriver.deviceCount() + serialPaths.size();
  const auto name = driverName();
  switch (_interfaceType.load()) {
    case kInterfaceSerial:
      if (usbSerialDriver::driverUsbSerialCheck(name)) return true;
      forgetDevice();
      return false;
    case kInterfaceHID:
      if (name && olHIDDriver.driverCheck(*name)) return true;
      forgetDevice();
      return false;
    case kInterfaceNone: {
      // A HID meter is preferred whenever one is listed at the moment of choice.
      if (auto hid = olHIDDriver.getPrimaryDeviceName()) {
        // getPrimaryDeviceName has also marked the record as selected, and openDevice goes by that
        // mark rather than by this name.
        std::lock_guard lock(_nameLock);
        _driverName = *hid;
        _interfaceType = kInterfaceHID;
        return true;
      }
      if (!serialPaths.empty()) {
        std::lock_guard lock(_nameLock);
        _driverName = serialPaths.front();
        _interfaceType = kInterfaceSerial;
        return true;
      }
      return false;
    }
    default:
      forgetDevice();
      return false;
  }
}

// Collects the serial device paths below the configured folder. A folder that is missing or can't
// be read gives an empty or shorter list, not an exception, because errors land in ec and end the
// walk.
std::vector<std::string> deviceDataStream::getSerialDeviceArray() const {
  namespace fs = std::filesystem;
  std::vector<std::string> relative;
  std::error_code ec;
  const auto& folder = _options.deviceFolder;
  for (auto it = fs::recursive_directory_iterator(
           folder, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::string rel = it->path().lexically_relative(folder).string();
    // A link whose device has gone (a meter that left it behind) is no meter.
    std::error_code gone;
    // The prefix is compared with the path relative to the folder, so it can match inside
    // subfolders too. exists follows symbolic links and is false for a dangling one.
    if (rel.starts_with(meterProtocol::kSerialDevicePrefix) && fs::exists(it->path(), gone))
      relative.push_back(std::move(rel));
  }
  // The folder walk has no order of its own on Linux; names give a stable one.
  std::sort(relative.begin(), relative.end());
  std::vector<std::string> paths;
  for (auto& rel : relative) paths.push_back((folder / rel).string());
  return paths;
}

// ---------------------------------------------------------------- open, link check, close

bool deviceDataStream::deviseOpen() {
  // Back to 0 on every open attempt, so a value set for an earlier link does not carry over.
  _endianStream = 0;
  bool opened = false;
  const auto name = driverName();
  switch (_interfaceType.load()) {
    case kInterfaceSerial:
      opened = name && olSerial.openUsbSerial(*name);
      break;
    case kInterfaceHID:
      opened = olHIDDriver.openDevice();
      break;
    default:
      return false;
  }
  if (!opened) return false;
  // A reply still owed to an exchange cut short before this open can reach the new link
  // after the open has emptied its receive queue (a link hands bytes on late), so the wait
  // for it runs from the open, however long the link stood closed.
  if (_lateReplyUntil)
    _lateReplyUntil =
        LinkClock::current().now() + LinkClock::span(_options.timing.lateReplyGrace);
  if (!connection()) {
    // Close again, so that the exclusive use does not shut out the next open.
    deviseClose();
    return false;
  }
  return true;
}

// Tells a lack of permission apart from other reasons for a failed open. A mayOpen hook replaces
// the system check. Without it only EACCES counts, so a node that has vanished answers false.
bool deviceDataStream::deviceAccessDenied() const {
  const auto name = driverName();
  if (!name) return false;
  std::string node;
  switch (_interfaceType.load()) {
    case kInterfaceSerial:
      node = *name;
      break;
    case kInterfaceHID:
      node = olHIDDriver.deviceNode(*name);
      break;
    default:
      return false;
  }
  if (node.empty()) return false;
  if (_options.mayOpen) return !_options.mayOpen(node);
  return ::access(node.c_str(), R_OK | W_OK) != 0 && errno == EACCES;
}

// Tests whether the meter answers. For HID the successful open is taken as proof. On serial a
// probe character is sent and one byte of any value within the driver's time-out is enough, so old
// input must be cleared first or it would pass for the answer.
bool deviceDataStream::connection() {
  switch (_interfaceType.load()) {
    case kInterfaceHID:
      return true;
    case kInterfaceSerial: {
      dropLateReply();
      olSerial.discardReceived();
      if (!olSerial.serialSend(std::string(1, meterProtocol::kSerialProbe))) return false;
      return olSerial.serialReciveData(1).has_value();
    }
    default:
      return false;
  }
}

// Closes the transport but keeps the chosen interface and name, so deviseOpen can open the same
// device again. A late reply still owed is remembered as well.
void deviceDataStream::deviseClose() {
  switch (_interfaceType.load()) {
    case kInterfaceHID:
      olHIDDriver.closeDevice();
      break;
    case kInterfaceSerial:
      olSerial.closeUsbSerial();
      break;
    default:
      break;
  }
  _accsessLoadDataSize = 0;
  _accsessSaveDataSize = 0;
}

void deviceDataStream::deviseClose314() {
  // Removes the selected record as if it had been unplugged. While that HID meter is the chosen
  // one, the next deviseOpenCheck no longer finds its path and drops the choice.
  olHIDDriver.deviceGet(0, nullptr);
}

void deviceDataStream::setEndian(std::uint8_t endian) {
  _endianStream = endian;
}
std::uint8_t deviceDataStream::getEndian() const {
  return _endianStream;
}

// ---------------------------------------------------------------- the exchange

bool deviceDataStream::transportSend(const std::string& command) {
  switch (_interfaceType.load()) {
    case kInterfaceHID:
      return olHIDDriver.deviceDataSend(command);
    case kInterfaceSerial:
      return olSerial.serialSend(command);
    default:
      return false;
  }
}

// Takes n reply bytes from the chosen transport. The HID driver has already removed the report ID,
// so callers see the same layout on both.
std::optional<std::vector<std::uint8_t>> deviceDataStream::transportReceive(std::size_t n) {
  std::optional<std::vector<std::uint8_t>> reply;
  switch (_interfaceType.load()) {
    case kInterfaceHID:
      reply = olHIDDriver.deviceDataRecieve(n);
      break;
    case kInterfaceSerial:
      reply = olSerial.serialReciveData(static_cast<std::int32_t>(n));
      break;
    default:
      return std::nullopt;
  }
  // The meter may still answer after the time-out, and also after a close from another
  // thread cut the exchange short: a serial port keeps what the meter sends for the next
  // open, and the reply can come after that open has emptied the receive buffer. Either
  // way remember it, so that the next command, on this link or the next one opened, waits
  // the reply out and does not take it for its own.
  if (!reply)
    _lateReplyUntil =
        LinkClock::current().now() + LinkClock::span(_options.timing.lateReplyGrace);
  return reply;
}

// Clears the way for a new command. With a grace of 2 s and a time-out at second 10, a command at
// second 11 waits up to 1 s for the old reply, and one at second 13 does not wait. The wait ends
// early when the reply arrives.
void deviceDataStream::dropLateReply() {
  if (_lateReplyUntil) {
    const auto left = *_lateReplyUntil - LinkClock::current().now();
    // Cleared before the wait, and the drivers are called directly instead of through
    // transportReceive, so a reply that never comes does not start another grace period.
    _lateReplyUntil.reset();
    if (left > std::chrono::steady_clock::duration::zero()) {
      switch (_interfaceType.load()) {
        case kInterfaceHID:
          olHIDDriver.deviceDataRecieve(meterProtocol::kReplyLength, left);
          break;
        case kInterfaceSerial:
          olSerial.serialReciveData(static_cast<std::int32_t>(meterProtocol::kReplyLength), left);
          break;
        default:
          break;
      }
    }
  }
  // Commands and replies alternate strictly: whatever came before a command is no answer
  // to it.
  switch (_interfaceType.load()) {
    case kInterfaceHID:
      olHIDDriver.discardReceived();
      break;
    case kInterfaceSerial:
      olSerial.discardReceived();
      break;
    default:
      break;
  }
}

// One full command and reply. The caller's reply is written only on success, so a failed exchange
// leaves it untouched.
bool deviceDataStream::exchange(const std::string& command, deviceReply& reply) {
  if (command.empty()) return false;
  const auto type = _interfaceType.load();
  if (type != kInterfaceHID && type != kInterfaceSerial) return false;
  dropLateReply();
  if (!transportSend(command)) return false;
  auto bytes = transportReceive(meterProtocol::kReplyLength);
  if (!bytes || bytes->size() != meterProtocol::kReplyLength) return false;
  // The meter repeats the first character of the command at the start of its reply. A reply to a
  // command beginning with 'R' must begin with 'R', otherwise it belongs to something else.
  if ((*bytes)[0] != static_cast<std::uint8_t>(command[0])) return false;
  std::copy(bytes->begin(), bytes->end(), reply.begin());
  return true;
}

bool deviceDataStream::devideSendReciveDat(const std::string& command, deviceReply& recive) {
  return exchange(command, recive);
}

// Copies part of a reply to the caller. The range must lie within six bytes: start 2 with size 4
// is accepted, while start 3 with size 4 is refused before anything is sent. reciveData may be
// null when readSize is 0.
bool deviceDataStream::sendCommandResponse(const std::string& command, std::uint8_t* reciveData,
                                           std::int32_t startIndex, std::int32_t readSize,
                                           bool setProgress) {
  if (startIndex < 0 || readSize < 0 || startIndex + readSize > 6 || (readSize > 0 && !reciveData))
    return false;
  deviceReply reply{};
  if (!exchange(command, reply)) return false;
  std::copy(reply.begin() + startIndex, reply.begin() + startIndex + readSize, reciveData);
  // Counted only after a good exchange, so a failed command does not move the progress.
  if (setProgress) countLoadStep();
  return true;
}

// Sends the command, pauses, then returns the reply as text. Unlike exchange it does not compare
// the first character, so the caller has to judge the reply.
bool deviceDataStream::devideSendReciveStrWithSleep(const std::string& command, std::string& recive,
                                                    double seconds) {
  const auto type = _interfaceType.load();
  if (type != kInterfaceHID && type != kInterfaceSerial) return false;
  dropLateReply();
  // On HID the command must fit one report, where exchange would split it. maxStringCommandLength
  // gives the limit.
  const bool sent = type == kInterfaceHID ? olHIDDriver.deviceDataSendReport(command)
                                          : olSerial.serialSend(command);
  if (!sent) return false;
  if (seconds > 0) {
    // The pause hook, when set, takes the place of the real wait and also learns which command it
    // belongs to.
    if (_options.pause)
      _options.pause(command, seconds);
    else
      sleep(seconds);
  }
  auto bytes = transportReceive(meterProtocol::kReplyLength);
  if (!bytes) return false;
  recive.assign(bytes->begin(), bytes->end());
  return true;
}

std::size_t deviceDataStream::maxStringCommandLength() const {
  switch (_interfaceType.load()) {
    case kInterfaceHID:
      // One byte goes to the report ID, so a report of 64 bytes leaves 63 characters. The driver
      // skips announced sizes of 0, so those can't make this subtraction wrap.
      return olHIDDriver.outputReportSize() - 1;
    case kInterfaceSerial:
      return std::numeric_limits<std::size_t>::max();
    default:
      return 0;
  }
}

bool deviceDataStream::devideSendReciveStr(const std::string& command, std::string& recive) {
  return devideSendReciveStrWithSleep(command, recive, 0.0);
}

// ---------------------------------------------------------------- helpers

std::int32_t deviceDataStream::checkResponse(const std::string& f) {
  // Reads four hex digits as a small negative 16-bit number: "FFFC" is -4 and "FFFF" is -1. Other
  // text, lower case and "FFFB" included, gives 0, as does text shorter than four characters.
  if (f.size() < 4 || f.compare(0, 3, "FFF") != 0) return 0;
  switch (f[3]) {
    case 'C':
      return -4;
    case 'D':
      return -3;
    case 'E':
      return -2;
    case 'F':
      return -1;
    default:
      return 0;
  }
}

// Compares the start of the text with a section of the target. The range moves only the target:
// text "OK" with location 2 and length 2 is checked against target bytes 2 and 3.
bool deviceDataStream::compareDataBuffer(const std::string& text, const std::uint8_t* target,
                                         std::size_t targetSize, Range range) {
  // An empty range counts as equal, even with a null target.
  if (range.length == 0) return true;
  // The location is tested first, so the subtraction can't wrap. Adding location and length
  // instead could overflow and let a huge range through.
  if (!target || range.location > targetSize || range.length > targetSize - range.location ||
      text.size() < range.length)
    return false;
  return std::equal(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(range.length),
                    target + range.location,
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool deviceDataStream::compareData(const std::string& text, const deviceReply& target,
                                   Range range) {
  return compareDataBuffer(text, target.data(), target.size(), range);
}

char deviceDataStream::hexDigit(unsigned nibble) {
  return "0123456789ABCDEF"[nibble & 0xF];
}

// Writes two upper-case digits and no terminating NUL: 0x3A becomes '3' and 'A'.
void deviceDataStream::hexToChar(char* out, std::uint8_t src) {
  out[0] = hexDigit(src >> 4);
  out[1] = hexDigit(src);
}

std::string deviceDataStream::command(std::string_view head, std::string_view middle,
                                      std::string_view tail) {
  std::string text;
  text.reserve(head.size() + middle.size() + tail.size());
  text.append(head).append(middle).append(tail);
  return text;
}

std::string deviceDataStream::hex2(std::uint8_t byte) {
  char two[2];
  hexToChar(two, byte);
  return std::string(two, 2);
}

namespace {
// A character that is no hex digit counts as 0 without an error, so "G1" reads as 0x01. Callers
// that need to know must check the text beforehand.
std::uint8_t hexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  return 0;
}
}  // namespace

void deviceDataStream::charToHex(std::uint8_t* out, const char* src) {
  *out = static_cast<std::uint8_t>((hexValue(src[0]) << 4) | hexValue(src[1]));
}

// Turns text into bytes. Fewer than three characters are copied as they are, so "12" gives 0x31
// and 0x32. Longer text is read as hex pairs, with a '0' put in front of an odd count: "123"
// becomes "0123" and gives 0x01 and 0x23. A null source leaves the output empty.
void deviceDataStream::charToHexCStr(std::vector<std::uint8_t>& out, const char* src) {
  out.clear();
  if (!src) return;
  std::string text(src);
  if (text.size() < 3) {
    out.assign(text.begin(), text.end());
    return;
  }
  if (text.size() % 2 != 0) text.insert(text.begin(), '0');
  for (std::size_t i = 0; i < text.size(); i += 2) {
    std::uint8_t b;
    charToHex(&b, text.data() + i);
    out.push_back(b);
  }
}

// Decodes two reply characters as one byte: '4' and '1' give 0x41. The index is not checked, so at
// + 1 must lie within the reply.
std::uint8_t deviceDataStream::replyByte(const deviceReply& reply, std::size_t at) {
  const char two[2] = {static_cast<char>(reply[at]), static_cast<char>(reply[at + 1])};
  std::uint8_t b;
  charToHex(&b, two);
  return b;
}

// Ignores case, so "0a" matches "0A". An expected text that would run past the end of the reply is
// a mismatch, and an empty one within the reply matches.
bool deviceDataStream::replyEquals(const deviceReply& reply, std::size_t from,
                                   std::string_view expected) {
  if (from + expected.size() > reply.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The casts matter: toupper is undefined for negative values other than EOF, which a plain
    // char may hold.
    const int a = std::toupper(static_cast<unsigned char>(reply[from + i]));
    const int b = std::toupper(static_cast<unsigned char>(expected[i]));
    if (a != b) return false;
  }
  return true;
}

// Success needs both a valid exchange and the expected text at replyFrom. After a mismatch the
// reply is still filled in, so the caller can look at what came back.
bool deviceDataStream::sendChecked(const std::string& command, deviceReply& reply,
                                   std::size_t replyFrom, const std::string& expected) {
  return exchange(command, reply) && replyEquals(reply, replyFrom, expected);
}

// ---------------------------------------------------------------- progress

void deviceDataStream::postProgressValue(std::int64_t value) {
  // Stored even without an indicator, so getProgressValue works on its own.
  _progressValue = value;
  if (olProgressInstances) olProgressInstances->progressSetValue(static_cast<double>(value));
}

void deviceDataStream::countLoadStep() {
  // Load and save steps are counted apart but share one progress value, so the step posted last is
  // what shows.
  postProgressValue(++_accsessLoadDataSize);
}
void deviceDataStream::countSaveStep() {
  postProgressValue(++_accsessSaveDataSize);
}

void deviceDataStream::clearProgress() {
  clearProgress(kDeviceMaxAccessDataSize);
}

void deviceDataStream::clearProgress(std::int64_t maximum) {
  // A maximum below 1 falls back to the default, which keeps the indicator's range from being
  // empty or reversed.
  if (maximum < 1) maximum = kDeviceMaxAccessDataSize;
  _accsessLoadDataSize = 0;
  _accsessSaveDataSize = 0;
  _progressValue = 0;
  _progressMaximum = static_cast<double>(maximum);
  if (olProgressInstances) {
    olProgressInstances->progressSetMinMax(0.0, static_cast<double>(maximum));
    olProgressInstances->progressSetValue(0.0);
  }
}

void deviceDataStream::clearProgressFor612(std::int32_t slots) {
  // Two slots give 440 * 2 + 16 = 896 steps. Five are limited to three, giving 1336, and a
  // negative count gives 16.
  clearProgress(440 * std::clamp(slots, 0, 3) + 16);
}

void deviceDataStream::clearProgressFor314(std::int32_t slots) {
  // Two slots give 1341 * 2 + 1 = 2683 steps, and twelve are limited to ten, giving 13411.
  clearProgress(1341 * std::clamp(slots, 0, 10) + 1);
}

void deviceDataStream::startProgress() {
  if (olProgressInstances) olProgressInstances->progressSetDeterminate(true);
}

void deviceDataStream::stopProgress() {
  if (olProgressInstances) olProgressInstances->progressSetDeterminate(false);
}

void deviceDataStream::progressMaxUpdate(double d) {
  // fetch_add answers the old value, so d is added again to get the new one: from 896 with d = 4
  // the indicator is told 900.
  const double maximum = _progressMaximum.fetch_add(d) + d;
  if (olProgressInstances) olProgressInstances->progressSetMaximum(maximum);
}

std::int64_t deviceDataStream::getProgressValue() const {
  return _progressValue.load();
}
double deviceDataStream::progressMaximum() const {
  return _progressMaximum.load();
}

void deviceDataStream::sleep(double seconds) {
  // Runs on the link's clock, so an installed clock controls this pause too. Zero or a negative
  // length returns at once.
  if (seconds > 0)
    LinkClock::current().sleepFor(LinkClock::span(std::chrono::duration<double>(seconds)));
}
