// Register commands: W commands on HID meters, L word commands on serial meters. Names,
// slot data, the commit that makes written data permanent, and the factory reset.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "LinkClock.h"
#include "deviceDataStream.h"
#include "deviceMeterImage.h"

namespace {

// The read buffer is larger than the 32 bytes a text transfer can fill. As the callers zero it
// first, a text of full length still ends at a zero byte in textUpToNul.
constexpr std::size_t kTextBufferRead = 65;
constexpr std::size_t kTextBufferWrite = 32;
constexpr std::size_t kMaxTextPairs = 16;
// Four parts of 335 bytes fill this buffer exactly: 4 * 335 = 1340. With parts of 260 bytes a
// transfer covers the first 1040 bytes and leaves the last 300 alone.
constexpr std::size_t kSlotBufferSize = 1340;
// Bases and block sizes count 16-bit words, not bytes. The 16 words from 256 end at 271, below the
// first slot block at 512.
constexpr std::uint16_t kNameBase = 256;
constexpr std::uint16_t kSlotBlockSize = 512;
// Both ranges are inclusive and relative to a base: words 0 to 15 hold 32 bytes of text, and words
// 16 to 439 hold 424 words, the 848 bytes of serial slot data.
constexpr std::uint16_t kNameFirstWord = 0, kNameLastWord = 15;
constexpr std::uint16_t kSlotFirstWord = 16, kSlotLastWord = 439;
constexpr std::size_t kPartSizeModelType2 = 260;
constexpr std::size_t kPartSizeOther = 335;
// Word indices of a slot block that a write never touches.
constexpr std::uint16_t kSkippedWord1 = 298, kSkippedWord2 = 299;

// Tells just that polling may stop. saveUpdate answers YES for each of these characters and does
// not pass on which one came.
bool isCommitEnd(std::uint8_t c) {
  return c == '1' || c == '2' || c == 'F' || c == 'f';
}

// Without a zero byte the whole range becomes the text, so a serial name may use all 32 bytes.
std::string textUpToNul(const std::uint8_t* bytes, std::size_t size) {
  const auto* end = std::find(bytes, bytes + size, std::uint8_t{0});
  return std::string(bytes, end);
}

}  // namespace

// Without a meter image the larger part size applies. The result sets how many bytes
// hidSlotDataTransfer moves in each of its four parts, so reading and writing agree on the layout.
std::size_t deviceDataStream::hidSlotPartSize() const {
  return (_mediaData && _mediaData->getConnectionModelType() == 2) ? kPartSizeModelType2
                                                                   : kPartSizeOther;
}

// ---------------------------------------------------------------- HID texts

bool deviceDataStream::hidTextReadPairs(std::uint8_t* text, std::size_t capacity) {
  // Each reply carries two characters in swapped order: the first at 4-5, the second at 2-3. A
  // reply ending in "4241" gives 0x41, 0x42, the text "AB". The zero that ends the text is stored
  // too; bytes after it keep what the caller put there.
  std::size_t at = 0;
  deviceReply reply{};
  for (std::size_t k = 0; k < kMaxTextPairs && at + 2 <= capacity; ++k) {
    if (!exchange("W0000A", reply)) return false;
    const std::uint8_t first = replyByte(reply, 4);
    text[at++] = first;
    if (first == 0) break;
    const std::uint8_t second = replyByte(reply, 2);
    text[at++] = second;
    if (second == 0) break;
  }
  return true;
}

// Needs 32 readable bytes. The pair holding the first zero byte is still sent, so the terminator
// reaches the meter; an empty text sends one pair, "W0000B". Without a zero, all 16 pairs go out.
bool deviceDataStream::hidTextPairs(const std::uint8_t* text32) {
  deviceReply reply{};
  for (std::size_t k = 1; k <= kMaxTextPairs; ++k) {
    const std::uint8_t first = text32[2 * k - 2];
    const std::uint8_t second = text32[2 * k - 1];
    // The second character goes first, mirroring the read: "AB" becomes "W4241B", and the meter
    // must echo "4241" from reply character 2 on.
    const std::string command = deviceDataStream::command("W", hex2(second) + hex2(first), "B");
    if (!sendChecked(command, reply, 2, command.substr(1, 4))) return false;
    if (first == 0 || second == 0) break;
  }
  return true;
}

bool deviceDataStream::hidTextRead(const std::string& select, bool nameSelect,
                                   std::uint8_t* buffer65) {
  // The length check also keeps the substr calls below within the string.
  if (select.size() != 6) return false;
  deviceReply reply{};
  // A meter-name select is confirmed by two digits, a slot select by one: "W00011" expects "01" at
  // reply characters 4-5, while "W00203" expects "2" at character 5.
  const bool selected = nameSelect ? sendChecked(select, reply, 4, select.substr(3, 2))
                                   : sendChecked(select, reply, 5, select.substr(3, 1));
  if (!selected || !sendChecked("W00009", reply, 5, "0")) return false;
  // The pair commands carry no position, so the select and W00009 have to succeed before the first
  // pair. The limit of 32 bytes leaves the rest of the 65-byte buffer untouched.
  if (!hidTextReadPairs(buffer65, 2 * kMaxTextPairs)) return false;
  countLoadStep();
  return true;
}

bool deviceDataStream::hidTextWrite(const std::string& select, bool nameSelect,
                                    const std::uint8_t* text32) {
  if (select.size() != 6) return false;
  deviceReply reply{};
  const bool selected = nameSelect ? sendChecked(select, reply, 4, select.substr(3, 2))
                                   : sendChecked(select, reply, 5, select.substr(3, 1));
  if (!selected || !sendChecked("W00009", reply, 5, "0")) return false;
  // A failure here can leave the first pairs of the new text already sent; nothing is rolled back.
  if (!hidTextPairs(text32)) return false;
  // A whole text counts as one step, and over HID writes move the load counter as reads do.
  countLoadStep();
  return true;
}

bool deviceDataStream::sendProfileSettingGetMeterSettingName(const std::string& select,
                                                             std::uint8_t* r) {
  return hidTextRead(select, true, r);
}
bool deviceDataStream::sendProfileSettingSetMeterSettingName(const std::string& select,
                                                             const std::uint8_t* d) {
  return hidTextWrite(select, true, d);
}
bool deviceDataStream::sendProfileSettingGetProfileName(const std::string& select,
                                                        std::uint8_t* r) {
  return hidTextRead(select, false, r);
}
bool deviceDataStream::sendProfileSettingSetProfileName(const std::string& select,
                                                        const std::uint8_t* d) {
  return hidTextWrite(select, false, d);
}

// ---------------------------------------------------------------- HID slot data

bool deviceDataStream::hidSlotDataTransfer(const std::string& select, std::uint8_t* data,
                                           bool write) {
  // Moves a slot as four consecutive parts, h outer and p inner. With 335-byte parts, h=0 p=0
  // covers bytes 0-334, h=0 p=1 335-669, h=1 p=0 670-1004 and h=1 p=1 1005-1339. The data buffer
  // must hold four parts. A failed exchange stops the transfer with the bytes moved so far left in
  // place.
  if (select.size() != 6) return false;
  deviceReply reply{};
  if (!sendChecked(select, reply, 5, select.substr(3, 1))) return false;
  // Sent for writes alone, after the slot select and before any part is chosen.
  if (write && !sendChecked("W00015", reply, 5, "1")) return false;
  const std::size_t part = hidSlotPartSize();
  std::size_t at = 0;
  for (char h : {'0', '1'}) {
    if (!sendChecked(deviceDataStream::command("W00", one(h), "13"), reply, 5, std::string(1, h)))
      return false;
    for (char p : {'0', '1'}) {
      // These three commands are repeated for every part, because the byte commands below name
      // neither part nor offset and rely on the meter to step on by itself.
      if (!sendChecked(deviceDataStream::command("W00", one(p), "23"), reply, 5,
                       std::string(1, p)) ||
          !sendChecked("W00033", reply, 4, "00") || !sendChecked("W00043", reply, 5, "0"))
        return false;
      // The offset at runs on across the parts while i restarts, so the buffer has no gaps even
      // with the smaller part size.
      for (std::size_t i = 0; i < part; ++i, ++at) {
        if (write) {
          // One byte per exchange, confirmed by its echo: 0xA5 goes out as "W00A57" and must come
          // back as "A5" at reply characters 4-5.
          const std::string command = deviceDataStream::command("W00", hex2(data[at]), "7");
          if (!sendChecked(command, reply, 4, command.substr(3, 2))) return false;
        } else {
          if (!exchange("W00006", reply)) return false;
          data[at] = replyByte(reply, 4);
        }
        countLoadStep();
      }
    }
  }
  return true;
}

bool deviceDataStream::sendProfileSettingGetProfileData(const std::string& select,
                                                        std::uint8_t* r) {
  return hidSlotDataTransfer(select, r, false);
}
bool deviceDataStream::sendProfileSettingSetProfileData(const std::string& select,
                                                        const std::uint8_t* d) {
  // The transfer only reads the bytes when writing.
  return hidSlotDataTransfer(select, const_cast<std::uint8_t*>(d), true);
}

// ---------------------------------------------------------------- serial words

// "L0" + the address's low twelve bits as three hexadecimal digits + "1".
std::string deviceDataStream::wordSelect(std::uint16_t address) {
  // Word 16 of slot 2 is 2 * 512 + 16 = 1040 = 0x410, which gives "L04101".
  const char addressHigh = hexDigit(address >> 8);
  return command("L0", command(one(addressHigh), hex2(address & 0xFF), ""), "1");
}

bool deviceDataStream::getDevice2ByteChar(std::uint16_t address, std::uint8_t* out) {
  deviceReply reply{};
  const std::string select = wordSelect(address);
  // L00002 has no address of its own and reads the word selected just before, so no other command
  // may come between the two.
  if (!exchange(select, reply) || !exchange("L00002", reply)) return false;
  const std::uint8_t high = replyByte(reply, 2), low = replyByte(reply, 4);
  // With endian 0 the reply's high byte comes first in memory, with any other value the low byte.
  // For the digits "1234" that is 0x12, 0x34 or 0x34, 0x12.
  out[0] = _endianStream == 0 ? high : low;
  out[1] = _endianStream == 0 ? low : high;
  countLoadStep();
  return true;
}

bool deviceDataStream::setDevice2ByteChar(std::uint16_t address, const std::uint8_t* in) {
  deviceReply reply{};
  const std::string select = wordSelect(address);
  if (!exchange(select, reply)) return false;
  // The same byte order rule as in getDevice2ByteChar, so a word read and written back under one
  // endian setting is unchanged. Bytes 0x12, 0x34 give "L12343" with endian 0 and "L34123"
  // otherwise.
  const std::string word =
      _endianStream == 0 ? hex2(in[0]) + hex2(in[1]) : hex2(in[1]) + hex2(in[0]);
  if (!exchange(deviceDataStream::command("L", word, "3"), reply)) return false;
  countSaveStep();
  return true;
}

bool deviceDataStream::getDeviceDataRange(std::uint16_t base, std::uint16_t st, std::uint16_t ed,
                                          std::vector<std::uint8_t>& rData) {
  // Both ends are included, so st == ed reads one word. The bytes gather in a local vector, and
  // rData keeps its old content when a word fails.
  if (st > ed) return false;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(2u * (ed - st + 1u));
  // The index is wider than 16 bits so that the loop also ends when ed is 65535.
  for (unsigned i = st; i <= ed; ++i) {
    std::uint8_t two[2];
    if (!getDevice2ByteChar(static_cast<std::uint16_t>(base + i), two)) return false;
    bytes.insert(bytes.end(), two, two + 2);
  }
  rData = std::move(bytes);
  return true;
}

bool deviceDataStream::setDeviceDataRange(std::uint16_t base, std::uint16_t st, std::uint16_t ed,
                                          const std::vector<std::uint8_t>& sData) {
  // An st above ed writes nothing and answers YES, whereas getDeviceDataRange answers NO. Data too
  // short for the range is filled up with zeros, and surplus bytes are ignored.
  for (unsigned i = st; i <= ed && st <= ed; ++i) {
    const std::size_t at = 2u * (i - st);
    const std::uint8_t two[2] = {at < sData.size() ? sData[at] : std::uint8_t{0},
                                 at + 1 < sData.size() ? sData[at + 1] : std::uint8_t{0}};
    // The indices count from base, not from st. The skipped words still use up their place in
    // sData: with st = 16 they are bytes 564 to 567, and word 300 continues at byte 568. No
    // progress step is counted for them.
    if (i == kSkippedWord1 || i == kSkippedWord2) continue;
    if (!setDevice2ByteChar(static_cast<std::uint16_t>(base + i), two)) return false;
  }
  return true;
}

bool deviceDataStream::setDeviceDataLen(std::uint16_t base, std::uint16_t st,
                                        const std::vector<std::uint8_t>& sData) {
  // The data decides the length here: an odd last byte is paired with zero, and empty data sends
  // nothing and answers YES. The two words that setDeviceDataRange skips are written like any
  // others.
  for (std::size_t j = 0; 2 * j < sData.size(); ++j) {
    const std::uint8_t two[2] = {sData[2 * j],
                                 2 * j + 1 < sData.size() ? sData[2 * j + 1] : std::uint8_t{0}};
    if (!setDevice2ByteChar(static_cast<std::uint16_t>(base + st + j), two)) return false;
  }
  return true;
}

bool deviceDataStream::serialTextRead(std::uint16_t base, std::string& text) {
  // Text has its first character in the low byte of a word, whatever order the caller set for
  // data. The setting is put back before the result is tested, so a failed read does not leave it
  // changed.
  const auto previous = _endianStream;
  _endianStream = 1;
  std::vector<std::uint8_t> bytes;
  const bool ok = getDeviceDataRange(base, kNameFirstWord, kNameLastWord, bytes);
  _endianStream = previous;
  if (!ok) return false;
  text = textUpToNul(bytes.data(), bytes.size());
  return true;
}

bool deviceDataStream::serialTextWrite(std::uint16_t base, const std::string& text) {
  // Names are cut at 32 bytes, and shorter ones are padded with zeros. All 16 words are written,
  // so nothing of a longer old name remains.
  std::vector<std::uint8_t> bytes(text.begin(),
                                  text.begin() + std::min<std::size_t>(text.size(), 32));
  bytes.resize(32, 0);
  const auto previous = _endianStream;
  _endianStream = 1;
  const bool ok = setDeviceDataRange(base, kNameFirstWord, kNameLastWord, bytes);
  _endianStream = previous;
  return ok;
}

// ---------------------------------------------------------------- names and slots

namespace {
// Slots 1, 2 and 3 start at words 512, 1024 and 1536. For any other number base is left unset, so
// callers must test the result before using it.
bool serialSlotBase(std::int32_t cameraNo, std::uint16_t& base) {
  if (cameraNo < 1 || cameraNo > 3) return false;
  base = static_cast<std::uint16_t>(kSlotBlockSize * cameraNo);
  return true;
}
}  // namespace

// Switches an HID meter to its profile slots and forms the slot select: "W00" + slot - 1 as
// one hexadecimal digit + "03".
bool deviceDataStream::hidSelectSlots(std::int32_t cameraNo, std::string& select) {
  // The slots 1 to 10 become the digits 0 to 9; slot 3 gives "W00203". The select is just formed
  // here, and the text or data transfer that follows sends it.
  if (cameraNo < 1 || cameraNo > 10) return false;
  const char digit = static_cast<char>('0' + cameraNo - 1);
  select = deviceDataStream::command("W00", one(digit), "03");
  deviceReply reply{};
  return sendChecked("W00201", reply, 1, "00020");
}

// On failure name keeps its old value over either link.
bool deviceDataStream::getBStruct(std::string& name) {
  switch (_interfaceType.load()) {
    case kInterfaceHID: {
      std::uint8_t buffer[kTextBufferRead] = {};
      if (!sendProfileSettingGetMeterSettingName("W00011", buffer)) return false;
      name = textUpToNul(buffer, sizeof buffer);
      return true;
    }
    case kInterfaceSerial:
      return serialTextRead(kNameBase, name);
    default:
      return false;
  }
}

// Changes the name without committing it; saveUpdate has to follow to make it permanent. The same
// holds for the slot name and slot data setters.
bool deviceDataStream::setBStruct(const std::string& name) {
  switch (_interfaceType.load()) {
    case kInterfaceHID: {
      std::uint8_t buffer[kTextBufferWrite] = {};
      // Copies at most 31 bytes, so the last byte stays zero and ends the text. Over serial a name
      // may have 32.
      std::memcpy(buffer, name.data(), std::min<std::size_t>(name.size(), kTextBufferWrite - 1));
      return sendProfileSettingSetMeterSettingName("W00011", buffer);
    }
    case kInterfaceSerial:
      return serialTextWrite(kNameBase, name);
    default:
      return false;
  }
}

bool deviceDataStream::getCStructCameraName(std::string& name, std::int32_t cameraNo) {
  switch (_interfaceType.load()) {
    case kInterfaceHID: {
      std::string select;
      // The switch to the profile slots must succeed before the slot select is sent, and each HID
      // slot method repeats it.
      if (!hidSelectSlots(cameraNo, select)) return false;
      std::uint8_t buffer[kTextBufferRead] = {};
      if (!sendProfileSettingGetProfileName(select, buffer)) return false;
      name = textUpToNul(buffer, sizeof buffer);
      return true;
    }
    case kInterfaceSerial: {
      std::uint16_t base;
      return serialSlotBase(cameraNo, base) && serialTextRead(base, name);
    }
    default:
      return false;
  }
}

bool deviceDataStream::setCStructCameraName(const std::string& name, std::int32_t cameraNo) {
  switch (_interfaceType.load()) {
    case kInterfaceHID: {
      std::string select;
      if (!hidSelectSlots(cameraNo, select)) return false;
      std::uint8_t buffer[kTextBufferWrite] = {};
      std::memcpy(buffer, name.data(), std::min<std::size_t>(name.size(), kTextBufferWrite - 1));
      return sendProfileSettingSetProfileName(select, buffer);
    }
    case kInterfaceSerial: {
      std::uint16_t base;
      return serialSlotBase(cameraNo, base) && serialTextWrite(base, name);
    }
    default:
      return false;
  }
}

bool deviceDataStream::getCStructCameraData(std::vector<std::uint8_t>& data,
                                            std::int32_t cameraNo) {
  switch (_interfaceType.load()) {
    case kInterfaceHID: {
      std::string select;
      if (!hidSelectSlots(cameraNo, select)) return false;
      // Zeroed first, because a meter with the smaller part size fills 1040 bytes and the size
      // stays 1340 regardless. The caller's vector is replaced only after a complete read.
      std::vector<std::uint8_t> buffer(kSlotBufferSize, 0);
      if (!sendProfileSettingGetProfileData(select, buffer.data())) return false;
      data = std::move(buffer);
      return true;
    }
    case kInterfaceSerial: {
      std::uint16_t base;
      return serialSlotBase(cameraNo, base) &&
             getDeviceDataRange(base, kSlotFirstWord, kSlotLastWord, data);
    }
    default:
      return false;
  }
}

bool deviceDataStream::setCStructCameraData(const std::vector<std::uint8_t>& data,
                                            std::int32_t cameraNo) {
  switch (_interfaceType.load()) {
    case kInterfaceHID: {
      std::string select;
      if (!hidSelectSlots(cameraNo, select)) return false;
      std::vector<std::uint8_t> buffer(kSlotBufferSize, 0);
      // Shorter data is completed with zeros, and those zeros are written to the slot too; bytes
      // beyond 1340 are dropped.
      std::copy_n(data.begin(), std::min(data.size(), kSlotBufferSize), buffer.begin());
      return sendProfileSettingSetProfileData(select, buffer.data());
    }
    case kInterfaceSerial: {
      std::uint16_t base;
      return serialSlotBase(cameraNo, base) &&
             setDeviceDataRange(base, kSlotFirstWord, kSlotLastWord, data);
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------------- reset and commit

bool deviceDataStream::setProfileReset() {
  // Over serial, or with no device chosen, this answers NO without sending anything.
  if (_interfaceType.load() != kInterfaceHID) return false;
  deviceReply reply{};
  return sendChecked("W00F31", reply, 1, "00000");
}

bool deviceDataStream::saveUpdate() {
  const auto type = _interfaceType.load();
  if (type != kInterfaceHID && type != kInterfaceSerial) return false;

  // One poll that keeps the meter waiting: the bar grows so it never runs full.
  auto pollStep = [this] {
    // The maximum is raised before the step is counted, and the step is left out if the save count
    // has already reached the maximum.
    progressMaxUpdate(1.0);
    if (_progressMaximum.load() > static_cast<double>(_accsessSaveDataSize.load())) countSaveStep();
  };
  // The time limit includes the command that starts the commit.
  const auto started = LinkClock::current().now();
  if (type == kInterfaceHID) {
    deviceReply reply{};
    if (!exchange("W0000F", reply)) return false;
    // These answers to the start command mean NO at once, before any poll. The same characters in
    // a reply to W0000E end the wait with YES.
    if (reply[5] == '1' || reply[5] == 'F' || reply[5] == 'f') return false;
    for (;;) {
      if (!exchange("W0000E", reply)) return false;
      // Tested before the time limit, so a commit found finished counts as done even if the limit
      // has just passed.
      if (isCommitEnd(reply[5])) return true;
      // A meter that never finishes its commit must not hold the link for ever.
      if (LinkClock::current().now() - started >= _options.timing.commitPollLimit) return false;
      pollStep();
    }
  }
  std::string reply;
  // The reply to L00008 is not examined; the first L00007 overwrites it and starts the polling.
  if (!devideSendReciveStr("L00008", reply)) return false;
  if (!devideSendReciveStr("L00007", reply)) return false;
  // A reply shorter than six characters counts as not finished, which also keeps reply[5] within
  // the string.
  while (reply.size() < 6 || !isCommitEnd(static_cast<std::uint8_t>(reply[5]))) {
    if (LinkClock::current().now() - started >= _options.timing.commitPollLimit) return false;
    pollStep();
    if (!devideSendReciveStr("L00007", reply)) return false;
  }
  return true;
}
