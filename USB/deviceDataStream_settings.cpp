// Settings transfers: the custom settings (both links) and the user settings (HID only).
#include <algorithm>
#include <charconv>
#include <functional>

#include "deviceDataStream.h"
#include "deviceMeterImage.h"

namespace {

// The serial read and the serial write use this same range, so a buffer that was read can be
// handed back for writing unchanged.
constexpr std::uint16_t kCustomBase = 256;
constexpr std::uint16_t kCustomFirstWord = 16, kCustomLastWord = 17;
// Item values travel as a single digit, '0' to '5', so this limit also keeps the write command at
// six characters.
constexpr std::uint8_t kMaxCustomValue = 5;
// Must equal the sum over kUserPages: 20 × 5 + 20 × 5 + 30 × 35 = 1250. Change the item counts or
// sizes and this has to follow, because the transfers index the buffer without checking.
constexpr std::size_t kUserSettingSize = 1250;
// Byte 0 is the flag, bytes 1-2 and 3-4 are two pairs that travel with the higher index first.
constexpr std::size_t kValueItemSize = 5;
// Byte 0 is the flag, bytes 1 to 32 the text, bytes 33-34 one pair, again sent with the higher
// index first.
constexpr std::size_t kTextItemSize = 35;

// The expected reply is spelled out because it is not a plain slice of the select command: W00121
// is answered with 00012.
struct UserPage {
  const char* select;
  const char* reply;
  int items;
  bool withText;
};
constexpr UserPage kUserPages[] = {
    {"W00101", "00010", 20, false},
    {"W00111", "00011", 20, false},
    {"W00121", "00012", 30, true},
};

// The meter stores the flag inverted: a meter byte of 0 is a set flag.
std::uint8_t flagFromMeter(std::uint8_t meterByte) {
  return meterByte == 0 ? 1 : 0;
}
// Only the low four bits count, so 0x10 is sent as a clear flag. Any other set value reads back as
// 1, not as the number written.
char flagToMeter(std::uint8_t flag) {
  return (flag & 0x0F) == 0 ? '1' : '0';
}

}  // namespace

// The order of this list is the layout of the HID custom buffer: byte k belongs to code k. Reading
// and writing both build it here, so a buffer fits only a meter with the same ID, radio state and
// firmware group. Without a meter image, radio, type and firmware all count as 0.
std::vector<std::string> deviceDataStream::customSettingItemCodes() const {
  const std::int32_t id = _meterID.load();
  const bool radio = _mediaData && _mediaData->getRfModuleUmu() != 0;
  const std::int32_t type = _mediaData ? _mediaData->getRfModuleSyuBT() : 0;
  int firmware = 0;
  if (_mediaData) {
    // Text that does not start with a digit leaves firmware at 0, which selects the older item
    // set; "16" is the first value that counts as new.
    if (auto text = _mediaData->getFirmWareVersion())
      std::from_chars(text->data(), text->data() + text->size(), firmware);
  }
  const bool newFirmware = firmware > 15;
  const bool q905 = id == 20;

  struct Item {
    const char* code;
    bool sent;
  };
  // 01063 and 02103 are listed twice under conditions that exclude each other, so each is sent at
  // most once but at a place that depends on the model. ID 10 gets 21 items; ID 20 without radio
  // and with firmware up to 15 gets 28.
  const Item items[] = {
      {"00073", q905},
      {"00083", q905},
      {"00003", true},
      {"00013", true},
      {"00053", true},
      {"03033", true},
      {"01003", true},
      {"01013", true},
      {"01023", true},
      {"01033", true},
      {"01053", true},
      {"01043", true},
      {"01063", q905},
      {"02003", true},
      {"02013", true},
      {"02023", true},
      {"02033", id != 10 && (!q905 || radio)},
      {"02103", id != 10 && id != 13 && !q905},
      {"02203", true},
      {"02303", q905},
      {"02313", q905},
      {"02323", q905 && radio && type == 4 && newFirmware},
      {"02403", q905},
      {"02413", q905},
      {"02423", q905},
      {"02433", q905 && radio},
      {"00023", true},
      {"00033", true},
      {"01063", !q905},
      {"00043", true},
      {"03003", true},
      {"03013", true},
      {"03023", true},
      {"03043", q905 && newFirmware},
      {"02103", q905 && radio && type != 1 && type != 4 && type != 5},
      {"02113", q905 && radio && type == 1},
  };
  std::vector<std::string> codes;
  for (const auto& item : items)
    if (item.sent) codes.emplace_back(item.code);
  return codes;
}

// ---------------------------------------------------------------- custom settings

bool deviceDataStream::sendCustomSettingGetValue(const std::string& command, std::uint8_t* out) {
  deviceReply reply{};
  // The length test runs first, so substr never sees a short command. For W02033 the text to be
  // echoed is "203".
  if (command.size() != 6 || !sendChecked(command, reply, 3, command.substr(2, 3))) return false;
  // This request does not name an item; it reads whichever one the command before it selected, so
  // the two must stay together.
  if (!exchange("W00004", reply)) return false;
  *out = replyByte(reply, 4);
  countLoadStep();
  return true;
}

bool deviceDataStream::sendCustomSettingSetValue(const std::string& command, std::uint8_t value) {
  if (value > kMaxCustomValue || command.size() != 6) return false;
  deviceReply reply{};
  if (!sendChecked(command, reply, 3, command.substr(2, 3))) return false;
  const char digit = static_cast<char>('0' + value);
  // Value 3 becomes W00035, and the echo checked is "003". Like the read request, it applies to
  // the item selected just before.
  const std::string write = deviceDataStream::command("W000", one(digit), "5");
  if (!sendChecked(write, reply, 3, write.substr(2, 3))) return false;
  countLoadStep();
  return true;
}

bool deviceDataStream::getCustomSetting(std::vector<std::uint8_t>& data) {
  switch (_interfaceType.load()) {
    case kInterfaceSerial: {
      // The range transfer runs with _endianStream at 1. The earlier value is put back before the
      // result is looked at, so a failed transfer restores it too.
      const auto previous = _endianStream;
      _endianStream = 1;
      std::vector<std::uint8_t> bytes;
      const bool ok = getDeviceDataRange(kCustomBase, kCustomFirstWord, kCustomLastWord, bytes);
      _endianStream = previous;
      if (ok) data = std::move(bytes);
      return ok;
    }
    case kInterfaceHID: {
      deviceReply reply{};
      if (!sendChecked("W00001", reply, 1, "00000")) return false;
      // Values gather in a local vector, so a failure halfway leaves the caller's data as it was.
      std::vector<std::uint8_t> bytes;
      for (const auto& code : customSettingItemCodes()) {
        std::uint8_t b;
        if (!sendCustomSettingGetValue(deviceDataStream::command("W", code, ""), &b)) return false;
        bytes.push_back(b);
      }
      data = std::move(bytes);
      return true;
    }
    default:
      return false;
  }
}

bool deviceDataStream::setCustomSetting(const std::vector<std::uint8_t>& data) {
  switch (_interfaceType.load()) {
    case kInterfaceSerial: {
      const auto previous = _endianStream;
      _endianStream = 1;
      const bool ok = setDeviceDataRange(kCustomBase, kCustomFirstWord, kCustomLastWord, data);
      _endianStream = previous;
      return ok;
    }
    case kInterfaceHID: {
      // The list is taken once, so the length check, the range check and the loop agree on it.
      // Bytes beyond the last code are ignored.
      const auto codes = customSettingItemCodes();
      // One byte per item: a shorter buffer would leave items without a value.
      if (data.size() < codes.size()) return false;
      // A value the meter cannot take refuses the whole write before anything is sent: the
      // items before it would otherwise wait uncommitted for the next operation's commit.
      if (std::any_of(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(codes.size()),
                      [](std::uint8_t v) { return v > kMaxCustomValue; }))
        return false;
      deviceReply reply{};
      if (!sendChecked("W00001", reply, 1, "00000")) return false;
      // A link failure here stops the loop, but the items before it have already been sent.
      for (std::size_t k = 0; k < codes.size(); ++k)
        if (!sendCustomSettingSetValue(deviceDataStream::command("W", codes[k], ""), data[k]))
          return false;
      return true;
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------------- user settings

bool deviceDataStream::sendUserSettingGetValue(const std::string& command, std::uint8_t* out) {
  deviceReply reply{};
  // Item commands carry the item number in characters 3 and 4: item 18 is W00123, and "12" is the
  // echo expected.
  if (command.size() != 6 || !sendChecked(command, reply, 4, command.substr(3, 2))) return false;
  if (!exchange("W00004", reply)) return false;
  out[0] = flagFromMeter(replyByte(reply, 4));
  countLoadStep();
  if (!exchange("W00006", reply)) return false;
  // The field at 2 goes to the higher index. Fields 0x12 and 0x34 give out[2] = 0x12 and out[1] =
  // 0x34, which the write turns back into W12347.
  out[2] = replyByte(reply, 2);
  out[1] = replyByte(reply, 4);
  if (!exchange("W00008", reply)) return false;
  out[4] = replyByte(reply, 2);
  out[3] = replyByte(reply, 4);
  countLoadStep();
  return true;
}

bool deviceDataStream::sendUserSettingGetValueAndString(const std::string& command,
                                                        std::uint8_t* out) {
  deviceReply reply{};
  if (command.size() != 6 || !sendChecked(command, reply, 4, command.substr(3, 2))) return false;
  if (!exchange("W00004", reply)) return false;
  out[0] = flagFromMeter(replyByte(reply, 4));
  if (!sendChecked("W00009", reply, 5, "0")) return false;
  // Fills out[1] to out[32], which is why the pair read next lands at 33 and 34.
  if (!hidTextReadPairs(out + 1, 32)) return false;
  countLoadStep();
  if (!exchange("W00006", reply)) return false;
  out[34] = replyByte(reply, 2);
  out[33] = replyByte(reply, 4);
  countLoadStep();
  return true;
}

bool deviceDataStream::sendUserSettingSetValue(const std::string& command, const std::uint8_t* in) {
  deviceReply reply{};
  if (command.size() != 6 || !sendChecked(command, reply, 4, command.substr(3, 2))) return false;
  // A set flag goes out as '0', giving W00005; just that one digit is checked in the reply.
  const char meterFlag = flagToMeter(in[0]);
  const std::string flag = deviceDataStream::command("W000", one(meterFlag), "5");
  if (!sendChecked(flag, reply, 5, flag.substr(4, 1))) return false;
  countLoadStep();
  const std::string first = deviceDataStream::command("W", hex2(in[2]) + hex2(in[1]), "7");
  if (!sendChecked(first, reply, 2, first.substr(1, 4))) return false;
  const std::string second = deviceDataStream::command("W", hex2(in[4]) + hex2(in[3]), "9");
  if (!sendChecked(second, reply, 2, second.substr(1, 4))) return false;
  // Sent after both pairs have been accepted; the item counts as written only once this is
  // answered as well.
  if (!sendChecked("W0000D", reply, 5, "0")) return false;
  countLoadStep();
  return true;
}

bool deviceDataStream::sendUserSettingSetValueAndString(const std::string& command,
                                                        const std::uint8_t* in) {
  deviceReply reply{};
  if (command.size() != 6 || !sendChecked(command, reply, 4, command.substr(3, 2))) return false;
  const char meterFlag = flagToMeter(in[0]);
  const std::string flag = deviceDataStream::command("W000", one(meterFlag), "5");
  if (!sendChecked(flag, reply, 5, flag.substr(4, 1))) return false;
  if (!sendChecked("W00009", reply, 5, "0")) return false;
  // The text follows W00009 directly, in the same order as the read: flag, W00009, text, then the
  // last pair.
  if (!hidTextPairs(in + 1)) return false;
  countLoadStep();
  const std::string word = deviceDataStream::command("W", hex2(in[34]) + hex2(in[33]), "7");
  if (!sendChecked(word, reply, 2, word.substr(1, 4))) return false;
  countLoadStep();
  return true;
}

namespace {
// Walks the three pages in order: select each page, then hand every item's select command
// and its place in the 1250-byte buffer to the item transfer.
std::string userItemSelect(int item) {
  return deviceDataStream::command("W00", deviceDataStream::hex2(static_cast<std::uint8_t>(item)),
                                   "3");
}

// Stops at the first page or item that fails. The offset runs on across pages: the second starts
// at 100, the third at 200, so item 2 of the third page lies at 270.
template <class ItemTransfer>
bool walkUserPages(ItemTransfer&& transfer,
                   const std::function<bool(const std::string&, const std::string&)>& selectPage) {
  std::size_t at = 0;
  for (const auto& page : kUserPages) {
    if (!selectPage(page.select, page.reply)) return false;
    for (int item = 0; item < page.items; ++item) {
      if (!transfer(userItemSelect(item), page.withText, at)) return false;
      at += page.withText ? kTextItemSize : kValueItemSize;
    }
  }
  return true;
}
}  // namespace

// On a serial link this succeeds without touching data, so true does not mean the buffer was
// filled. The write refuses the same link with false.
bool deviceDataStream::getUserSetting(std::vector<std::uint8_t>& data) {
  const auto type = _interfaceType.load();
  if (type == kInterfaceSerial) return true;  // serial meters have no user settings
  if (type != kInterfaceHID) return false;
  // Allocated at full size up front, because the item reads write straight through pointers into
  // it.
  std::vector<std::uint8_t> bytes(kUserSettingSize, 0);
  deviceReply reply{};
  const bool ok = walkUserPages(
      [&](const std::string& select, bool withText, std::size_t at) {
        return withText ? sendUserSettingGetValueAndString(select, bytes.data() + at)
                        : sendUserSettingGetValue(select, bytes.data() + at);
      },
      [&](const std::string& select, const std::string& expected) {
        return sendChecked(select, reply, 1, expected);
      });
  if (ok) data = std::move(bytes);
  return ok;
}

// Flags and pairs are not range-checked beforehand. A failure partway returns false with the
// earlier items already sent, so the meter may hold a mix of old and new settings.
bool deviceDataStream::setUserSetting(const std::vector<std::uint8_t>& data) {
  if (_interfaceType.load() != kInterfaceHID) return false;
  if (data.size() < kUserSettingSize) return false;  // never read past the caller's bytes
  deviceReply reply{};
  return walkUserPages(
      [&](const std::string& select, bool withText, std::size_t at) {
        return withText ? sendUserSettingSetValueAndString(select, data.data() + at)
                        : sendUserSettingSetValue(select, data.data() + at);
      },
      [&](const std::string& select, const std::string& expected) {
        return sendChecked(select, reply, 1, expected);
      });
}
