/*
 * Reads and writes meter backups as comma-separated text and checks their values. Loading goes
 * from the whole file in memory through line splitting and checks into local arrays, and the image
 * in _mediaData changes only after the last needed line has passed. Saving takes the opposite
 * path: buildText makes and checks the complete text before saveCVSFile replaces the file. Both
 * directions share layoutFor and blockIsValid, so a change to the line layout or the ranges must
 * suit reader and writer alike. The image, viewer and panels may be absent, and their pointers are
 * tested before use.
 */
#include "fileData.h"

#include "MeterNumberText.h"
#include "platform/Alert.h"
#include "platform/AtomicFile.h"
#include "platform/OwnedFd.h"
#include "platform/Strings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ISOValueBlock = fileData::ISOValueBlock;
using ISOValueList = fileData::ISOValueList;

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kOffText = "OFF";
constexpr const char* kExtension = "csv";
constexpr const char* kAlternateExtension = "CSV";

// The lines of a slot's heading, with the texts of our English strings table. They are
// written in the interface language when its text can stand in a file that reads back.
struct HeadingText {
  const char* id;
  const char* fixed;
};
constexpr HeadingText kSlotNumberText{"07101", "Slot No."};
constexpr HeadingText kProfileNameText{"07102", "Profile name"};
constexpr HeadingText kColumnTexts[3] = {
    {"07103", ",Incident light,,,,,,,,,,Reflected light,,,,,,,,,"},
    {"07104", ",Continuous light,,,,,Flash,,,,,Continuous light,,,,,Flash,,,,"},
    {"07105",
     "ISO,Center,Below DRM,DRM,DRP,Above DRP,Center,Below DRM,DRM,DRP,Above DRP,"
     "Center,Below DRM,DRM,DRP,Above DRP,Center,Below DRM,DRM,DRP,Above DRP"}};

// Lines of a slot before its data lines: the separating empty line (or the header for slot
// 1), the slot number, the profile name and the three column headings.
constexpr std::size_t kSlotHeadLines = 6;
constexpr std::size_t kNameLine = 2;
constexpr int kValueGroups = mediaData::kSectionCount;
constexpr int kValuesPerGroup = 5;
constexpr std::size_t kDataFields = 1 + kValueGroups * kValuesPerGroup;

// The meter ID a file of each model type gives the image it is viewed in.
constexpr int kMeterIDForType[4] = {-1, 2, 10, 20};

// Values are compared in billionths of EV, exactly for every text a meter or a user writes.
constexpr int kCheckDecimals = 9;
constexpr std::int64_t kCheckUnit = 1'000'000'000;
// Bounds each operand so that adding two of them can't overflow: the sum stays within 2000 units,
// far inside 64 bits.
constexpr std::int64_t kCheckClamp = 1000 * kCheckUnit;
constexpr std::int64_t kCenterLimit = 5 * kCheckUnit;

std::int64_t limitFor(int modelType) {
  return (modelType == 1 ? 7 : 10) * kCheckUnit;
}

std::vector<std::string> splitAt(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Empty pieces are kept, so the count is the number of separators plus one: "a,,b" gives three
  // pieces and an empty text gives one. The reader's field counts rest on this.
  while (true) {
    const std::size_t at = text.find(separator, start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

// Every byte printable ASCII, DEL included: the slot names the meter shows.
bool checkAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7F;
  });
}

// ASCII without control characters and without DEL: a setting or file name.
bool isPlainName(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
  });
}

bool isSevenBit(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string valueOf(const ISOValueBlock& block, const char* key) {
  const auto it = block.find(key);
  // A missing key reads as an empty text, which the checks take as 0 and valueText writes as "0".
  return it == block.end() ? std::string() : it->second;
}

std::string errnoText(int error) {
  return std::system_category().message(error);
}

void consoleLine(const std::string& path, const std::string& what) {
  std::fprintf(stderr, "fileData: %s: %s\n", path.c_str(), what.c_str());
}

void showAlert(const char* messageId) {
  platform::showAlert("20000", messageId, "OK");
}

std::string baseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name without its last extension; a leading period starts a name, not an extension.
std::string withoutExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string extensionOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

// The whole of a regular file of at most the size limit; none with the reason otherwise.
std::optional<std::string> readWholeFile(const std::string& path, std::string& why) {
  // Not blocking on the open: a pipe or a device is refused below instead of waited for.
  platform::OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    why = errnoText(errno);
    return std::nullopt;
  }
  // Asked of the open descriptor, not the path, so the file checked is the one read below.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    why = errnoText(errno);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
    return std::nullopt;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > fileData::kMaxBackupFileSize) {
    why = "larger than a backup file can be";
    return std::nullopt;
  }
  std::string contents;
  char buffer[16384];
  while (true) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      // A signal can interrupt the read before a byte arrives; that is no failure, so the loop
      // tries again.
      if (errno == EINTR) continue;
      why = errnoText(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    contents.append(buffer, static_cast<std::size_t>(n));
    // The file may grow while it is read.
    if (contents.size() > fileData::kMaxBackupFileSize) {
      why = "larger than a backup file can be";
      return std::nullopt;
    }
  }
  return contents;
}

// A replaced backup keeps its permissions; a new one is readable by others, as the user's
// documents are.
bool replaceFile(const std::string& path, std::string_view data, std::string& why) {
  const platform::AtomicFileResult written = platform::writeFileAtomically(path, data);
  if (!written) why = written.message();
  return written.ok();
}

// The text of a heading ID as it may stand in a file: the interface language's when the
// table has one that reads back (printable ASCII, and without a comma on the name line),
// otherwise our own.
std::string fileText(const HeadingText& heading, bool commaAllowed) {
  const std::string text = platform::localizedString(heading.id);
  if (text != heading.id && checkAscii(text) &&
      (commaAllowed || text.find(',') == std::string::npos))
    return text;
  return heading.fixed;
}

// The ISO list of a model type, taken from a scratch image of that type.
std::vector<std::string> isoListFor(int modelType) {
  mediaData probe;
  // The type must be 1 to 3, since it indexes the meter IDs. Using a separate image leaves
  // _mediaData as it is while the file is still being checked.
  probe.setConnectionMeterID(kMeterIDForType[modelType]);
  return probe.getISODataArray().value_or(std::vector<std::string>{});
}

std::string tenthsSigned(std::int64_t tenths) {
  // Zero carries no sign and other values do: 5 gives "+0.5" and -25 gives "-2.5".
  if (tenths == 0) return "0";
  const std::uint64_t m =
      tenths < 0 ? 0 - static_cast<std::uint64_t>(tenths) : static_cast<std::uint64_t>(tenths);
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, m / 10);
  std::string out = tenths < 0 ? "-" : "+";
  out.append(buf, res.ptr);
  out += '.';
  out += static_cast<char>('0' + m % 10);
  return out;
}

}  // namespace

// ----- layout -----

std::optional<fileData::Layout> fileData::layoutFor(int modelType) {
  // The total is slots times lines per slot: 3 x 41 = 123, 10 x 58 = 580, 10 x 73 = 730. Taking
  // off the six heading lines leaves 35, 52 and 67 data lines a slot, and the model's ISO list has
  // to be that long for rows and ISO values to match.
  switch (modelType) {
    case 1:
      return Layout{1, 3, 41, 123, "07100", kFixedHeaderQ612};
    case 2:
      return Layout{2, 10, 58, 580, "07144", kFixedHeaderQ314};
    case 3:
      return Layout{3, 10, 73, 730, "07199", kFixedHeaderQ905};
    default:
      return std::nullopt;
  }
}

std::string fileData::cameraDefaultName(int slot) {
  return slot < 10 ? "CAMERA_0" + std::to_string(slot) : "CAMERA_" + std::to_string(slot);
}

std::optional<std::string> fileData::resetFilePath(int modelType) const {
  if (!_resourceFolder) return std::nullopt;
  switch (modelType) {
    case 1:
      // Folder and name are joined as they stand, so the slash has to be part of one of them.
      return *_resourceFolder + kResetFileQ612;
    case 2:
      return *_resourceFolder + kResetFileQ314;
    case 3:
      return *_resourceFolder + kResetFileQ905;
    default:
      return std::nullopt;
  }
}

// ----- value checks -----

std::string fileData::cnvertUNIXRtnCode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      // The line feed of a pair is skipped, so CR LF gives one line end and not two. An extra
      // empty line would shift each later row of the layout.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool fileData::isNumeric(const std::string& text) {
  // Looks at the characters and allows one point. The letters of "OFF" fail here, so the checks
  // that accept it compare for it first.
  int points = 0;
  for (char c : text) {
    if (c == '.') {
      if (++points > 1) return false;
    } else if (!(c >= '0' && c <= '9') && c != '+' && c != '-') {
      return false;
    }
  }
  return true;
}

std::int64_t fileData::fAtaiConv(const std::string& text) {
  // OFF in any letter case counts as 0, so as a partner it adds nothing to a sum.
  if (text.size() == 3 && std::toupper(static_cast<unsigned char>(text[0])) == 'O' &&
      std::toupper(static_cast<unsigned char>(text[1])) == 'F' &&
      std::toupper(static_cast<unsigned char>(text[2])) == 'F')
    return 0;
  // "1.25" becomes 1250000000; digits after the ninth are dropped, and huge numbers stop at the
  // clamp.
  return std::clamp(meter::decimalTextScaled(text, kCheckDecimals), -kCheckClamp, kCheckClamp);
}

bool fileData::fErrCheck_Souwa_M(const std::string& first, const std::string& second,
                                 int modelType) {
  return fAtaiConv(first) + fAtaiConv(second) >= -limitFor(modelType);
}

bool fileData::fErrCheck_Souwa_P(const std::string& first, const std::string& second,
                                 int modelType) {
  return fAtaiConv(first) + fAtaiConv(second) <= limitFor(modelType);
}

bool fileData::checkCorrection(const std::string& value) {
  // OFF isn't allowed for the centre value, and isNumeric refuses it. The limit is 5 EV for every
  // model type: "5.0" passes, "5.1" doesn't.
  if (!isNumeric(value)) return false;
  const std::int64_t v = fAtaiConv(value);
  return v >= -kCenterLimit && v <= kCenterLimit;
}

namespace {

// A value below the centre ("2", "3"): exactly "OFF", or a number within -L to 0 whose sum
// with its partner stays at -L or above. Above the centre ("4", "5") the same mirrored.
bool minusSideValid(const std::string& value, const std::string& partner, int modelType) {
  if (value == kOffText) return true;
  if (!fileData::isNumeric(value)) return false;
  const std::int64_t v = fileData::fAtaiConv(value);
  // For model type 1, "-4" with partner "-3.5" is in range alone but sums to -7.5, below -7, and
  // is refused; types 2 and 3 accept the pair, as their limit is -10.
  return v >= -limitFor(modelType) && v <= 0 &&
         fileData::fErrCheck_Souwa_M(value, partner, modelType);
}

bool plusSideValid(const std::string& value, const std::string& partner, int modelType) {
  if (value == kOffText) return true;
  if (!fileData::isNumeric(value)) return false;
  const std::int64_t v = fileData::fAtaiConv(value);
  return v >= 0 && v <= limitFor(modelType) &&
         fileData::fErrCheck_Souwa_P(value, partner, modelType);
}

}  // namespace

bool fileData::checkAllowanceMinus(const std::string& value, const ISOValueBlock& lineData,
                                   int modelType) {
  return minusSideValid(value, valueOf(lineData, "3"), modelType);
}

bool fileData::checkReappearanceMinus(const std::string& value, const ISOValueBlock& lineData,
                                      int modelType) {
  return minusSideValid(value, valueOf(lineData, "2"), modelType);
}

bool fileData::checkReappearancePlus(const std::string& value, const ISOValueBlock& lineData,
                                     int modelType) {
  return plusSideValid(value, valueOf(lineData, "5"), modelType);
}

bool fileData::checkAllowancePlus(const std::string& value, const ISOValueBlock& lineData,
                                  int modelType) {
  return plusSideValid(value, valueOf(lineData, "4"), modelType);
}

bool fileData::blockIsValid(const ISOValueBlock& block, int modelType) {
  // Key 2 is paired with 3 and key 4 with 5, and each pair is tested from both sides. That matters
  // when one is OFF: its own check passes at once, while the other still has its range tested with
  // 0 as partner.
  return checkCorrection(valueOf(block, "1")) &&
         checkAllowanceMinus(valueOf(block, "2"), block, modelType) &&
         checkReappearanceMinus(valueOf(block, "3"), block, modelType) &&
         checkReappearancePlus(valueOf(block, "4"), block, modelType) &&
         checkAllowancePlus(valueOf(block, "5"), block, modelType);
}

bool fileData::oneDicCheck(const ISOValueBlock& block, int modelType) const {
  if (blockIsValid(block, modelType)) return true;
  showAlert("20008");
  return false;
}

std::string fileData::valueText(const std::string& value) {
  if (value == kOffText) return value;
  // Rounded to a tenth, half away from zero: "0.25" becomes "+0.3" and "-0.04" becomes "0".
  return tenthsSigned(meter::decimalTextScaledRounded(value, 1));
}

// ----- reader -----

std::string fileData::derivedSettingName(const std::string& path,
                                         const std::string& contents) const {
  static constexpr const char* kDefaultNames[3] = {"Q612_DEFAULT", "Q314_DEFAULT", "Q905_DEFAULT"};
  for (int type = 1; type <= 3; ++type) {
    const auto reset = resetFilePath(type);
    // Without a resource folder no type has a reset file, so the search ends here.
    if (!reset) break;
    std::string why;
    const auto resetContents = readWholeFile(*reset, why);
    // Compares the raw bytes, before line ends are converted, so a copy of a reset file gets the
    // default name whatever the copy is called.
    if (resetContents && *resetContents == contents) return kDefaultNames[type - 1];
  }
  return withoutExtension(baseName(path));
}

bool fileData::loadCVSFile(const std::string& path, bool convert) {
  if (_mediaData == nullptr) return false;
  std::string why;
  auto contents = readWholeFile(path, why);
  if (contents && !isSevenBit(*contents)) {
    why = "not a 7-bit ASCII text";
    contents.reset();
  }
  if (!contents) {
    consoleLine(path, why);
    showAlert("20009");
    return false;
  }
  const std::string text = cnvertUNIXRtnCode(*contents);

  std::string settingName = derivedSettingName(path, *contents);
  // A bad name raises an alert but doesn't stop the load: it is cleared or cut to kMaxNameLength,
  // and the settings are still read.
  if (!isPlainName(settingName)) {
    showAlert("20007");
    settingName.clear();
  } else if (settingName.size() > kMaxNameLength) {
    showAlert("20007");
    settingName.resize(kMaxNameLength);
  }

  const std::vector<std::string> lines = splitAt(text, '\n');
  if (lines.size() < kMinimumLineCount) {
    showAlert("20009");
    return false;
  }

  const int meterType = _mediaData->getConnectionModelType();
  std::optional<Layout> layout;
  // The interface language's headers are tried for all types before the fixed ones. layoutFor has
  // an answer for types 1 to 3, so it can be dereferenced unchecked.
  for (int type = 1; type <= 3 && !layout; ++type)
    if (lines[0] == platform::localizedString(layoutFor(type)->headerId)) layout = layoutFor(type);
  for (int type = 1; type <= 3 && !layout; ++type)
    if (lines[0] == layoutFor(type)->fixedHeader) layout = layoutFor(type);
  if (!layout) {
    showAlert("20009");
    return false;
  }
  const int fileType = layout->modelType;
  const std::vector<std::string> isoList = isoListFor(fileType);

  std::array<std::string, mediaData::kSlotCount> names;
  std::array<ISOValueList, mediaData::kSlotCount * mediaData::kSectionCount> sections;
  std::size_t j = 1;
  for (; j < layout->totalLines && j < lines.size(); ++j) {
    const std::size_t slot = j / layout->linesPerSlot;
    const std::size_t row = j % layout->linesPerSlot;
    if (row == kNameLine) {
      const std::vector<std::string> fields = splitAt(lines[j], ',');
      // A comma inside the name gives a third field and refuses the file, which is why the writer
      // keeps commas out of both parts.
      if (fields.size() != 2) {
        showAlert("20009");
        return false;
      }
      std::string name = fields[1];
      if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
      if (!checkAscii(name)) name = cameraDefaultName(static_cast<int>(slot) + 1);
      names[slot] = std::move(name);
      continue;
    }
    // Slot number, column headings and separator lines are passed over unread, so their language
    // doesn't matter.
    if (row < kSlotHeadLines) continue;
    const std::vector<std::string> fields = splitAt(lines[j], ',');
    if (fields.size() != kDataFields) {
      showAlert("20009");
      return false;
    }
    // The ISO value comes from the row's position; the first field is counted but its text isn't
    // used.
    const std::string& iso = isoList.at(row - kSlotHeadLines);
    for (int group = 0; group < kValueGroups; ++group) {
      // Field 0 is the ISO column, so group 1 takes fields 6 to 10. They are stored under the keys
      // "1" to "5", which the checks look up.
      ISOValueBlock block{{"0", iso}};
      for (int k = 0; k < kValuesPerGroup; ++k)
        block[std::to_string(k + 1)] = fields[1 + group * kValuesPerGroup + k];
      if (!oneDicCheck(block, fileType)) return false;
      sections[slot * mediaData::kSectionCount + group].push_back(std::move(block));
    }
  }

  // Lines from the total on are ignored; fewer lines are a file cut short.
  if (j < layout->totalLines) {
    showAlert("20009");
    return false;
  }

  // The file is whole: only now does the image change.
  bool allSlots = true;
  int newMeterID = 0;
  bool defaults = false;
  if (!convert) {
    newMeterID = kMeterIDForType[fileType];
  } else if (meterType == 0) {
    // No meter to convert for: the file is taken in its own family, so that its sections
    // are really stored (an image of no family encodes nothing).
    newMeterID = kMeterIDForType[fileType];
  } else if (meterType != fileType) {
    allSlots = false;
    // A file of a lower type, say type 1 for a type 2 meter, first has the whole image rebuilt
    // from default values under the meter's family, then fills three slots. A file of a higher
    // type writes its three slots into the image as it stands.
    if (fileType < meterType) {
      newMeterID = kMeterIDForType[meterType];
      defaults = true;
    }
  }
  // The ID goes first, because the family it sets decides how the data below is encoded.
  if (newMeterID != 0) _mediaData->setConnectionMeterID(newMeterID);
  if (defaults) _mediaData->createAllData(mediaData::defaultValueTexts());
  _mediaData->setStructB_cameraInfo(settingName);
  // Type 1 files hold three slots, so the arrays are empty beyond them and must not be copied. A
  // conversion between families also stops at three.
  const int lastSlot = allSlots && fileType >= 2 ? mediaData::kSlotCount : 3;
  for (int slot = 1; slot <= lastSlot; ++slot) {
    _mediaData->setStructC_cameraInfo(slot, names[slot - 1]);
    // A slot without data gets a zeroed block first, to hold the sections set next.
    if (!_mediaData->slotData(slot))
      _mediaData->setSlotData(slot, mediaData::Bytes(mediaData::kHIDSlotSize, 0));
    for (int s = 0; s < mediaData::kSectionCount; ++s)
      _mediaData->setCM_Section(slot, s, sections[(slot - 1) * mediaData::kSectionCount + s]);
  }
  _isSetAllValues = allSlots;
  return true;
}

// ----- writer -----

std::string fileData::backupSlotName(const std::string& name, int slot) {
  std::string written = name.substr(0, std::min(name.size(), kMaxNameLength));
  // A comma would split the name line; the reader would refuse the whole file.
  if (!checkAscii(written) || written.find(',') != std::string::npos)
    written = cameraDefaultName(slot);
  return written;
}

std::vector<int> fileData::renamedSlots() const {
  std::vector<int> renamed;
  const auto layout = _mediaData ? layoutFor(_mediaData->getConnectionModelType()) : std::nullopt;
  if (!layout) return renamed;
  for (int slot = 1; slot <= layout->slots; ++slot) {
    const std::string name = _mediaData->getStructC_cameraInfo(slot).value_or("");
    // Asks the same function as buildText, so the list matches what is written: names cut for
    // length count as well as names replaced by a default.
    if (backupSlotName(name, slot) != name) renamed.push_back(slot);
  }
  return renamed;
}

std::optional<std::string> fileData::buildText(std::string& why, int& refusedSlot) const {
  if (_mediaData == nullptr) {
    why = "no meter image";
    return std::nullopt;
  }
  const auto layout = layoutFor(_mediaData->getConnectionModelType());
  if (!layout) {
    why = "the meter image belongs to no model family";
    return std::nullopt;
  }
  const std::vector<std::string> isoList =
      _mediaData->getISODataArray().value_or(std::vector<std::string>{});
  const std::vector<ISOValueList> all = _mediaData->getAllCameraData();
  // The sections lie in one flat list, slot after slot, so its length is checked before the index
  // (slot - 1) * kValueGroups + group is used below.
  const std::size_t sectionCount = static_cast<std::size_t>(layout->slots) * kValueGroups;
  if (all.size() < sectionCount) {
    why = "a slot holds no profile data";
    return std::nullopt;
  }

  const std::string slotNumber = fileText(kSlotNumberText, true);
  const std::string profileName = fileText(kProfileNameText, false);
  // The fixed header is written whatever the interface language, so the reader can still match it
  // after a language change.
  std::string text = layout->fixedHeader;
  for (int slot = 1; slot <= layout->slots; ++slot) {
    // Written as the reader will give it back, so that every backup written reads again.
    const std::string name =
        backupSlotName(_mediaData->getStructC_cameraInfo(slot).value_or(""), slot);
    // Ends the header line for slot 1. For later slots the last data line is already ended, so
    // this makes the empty line that the reader counts as row 0.
    text += kLineEnd;
    text += slotNumber + std::to_string(slot) + kLineEnd;
    text += profileName + "," + name + kLineEnd;
    for (const HeadingText& heading : kColumnTexts) text += fileText(heading, true) + kLineEnd;
    for (std::size_t i = 0; i < isoList.size(); ++i) {
      text += "ISO" + isoList[i];
      for (int group = 0; group < kValueGroups; ++group) {
        const ISOValueList& list = all[(slot - 1) * kValueGroups + group];
        // A short section ends the save, since the reader refuses a data line with fewer fields.
        if (i >= list.size()) {
          why = "a section of slot " + std::to_string(slot) + " is short";
          return std::nullopt;
        }
        ISOValueBlock written{{"0", isoList[i]}};
        for (int k = 1; k <= kValuesPerGroup; ++k) {
          const std::string key = std::to_string(k);
          written[key] = valueText(valueOf(list[i], key.c_str()));
          text += "," + written[key];
        }
        // The rounded texts are checked, not the stored ones, since rounding can cross a limit:
        // for type 1, -3.45 and -3.55 sum to -7, but are written as -3.5 and -3.6, which sum to
        // -7.1.
        if (!blockIsValid(written, layout->modelType)) {
          why = "slot " + std::to_string(slot) + " holds a value outside its range at ISO " +
                isoList[i];
          // Set for this refusal alone; after other failures it stays 0 and the alert names no
          // slot.
          refusedSlot = slot;
          return std::nullopt;
        }
      }
      text += kLineEnd;
    }
  }
  return text;
}

bool fileData::saveCVSFile(const std::string& path) {
  std::string why;
  // Cleared so that a slot refused in an earlier save isn't named again.
  _refusedSlot = 0;
  const auto text = buildText(why, _refusedSlot);
  // The text is complete before the file is touched, so a refused value leaves an existing backup
  // as it was.
  if (!text || !replaceFile(path, *text, why)) {
    consoleLine(path, why);
    return false;
  }
  return true;
}

bool fileData::saveFile(const std::string& path) {
  // Runs first, so that edits still in the viewer reach the image before buildText reads it.
  if (_backUpDataSource != nullptr) _backUpDataSource->saveData();
  if (saveCVSFile(path)) return true;
  platform::AlertRequest alert;
  alert.messageId = "20010";
  if (_refusedSlot != 0) {
    // Which slot to look at: the user can mend that one on the meter and try again.
    std::string slotText = platform::localizedString(kRefusedSlotMessageID);
    // The number replaces the marker where the translated text has one and otherwise goes at the
    // end.
    const std::size_t at = slotText.find("%1");
    if (at != std::string::npos)
      slotText.replace(at, 2, std::to_string(_refusedSlot));
    else
      slotText += " " + std::to_string(_refusedSlot);
    alert.messageText = platform::localizedString("20010") + "\n" + slotText;
  }
  platform::Alert::shared().show(alert);
  return false;
}

// ----- panels and the main window's operations -----

bool fileData::panelIsValidFilename(const std::string& path) {
  // The extension doesn't count toward the length. A name that is too long is refused here, while
  // loadCVSFile would cut it and go on.
  const std::string name = withoutExtension(baseName(path));
  if (name.size() > kMaxNameLength || !isPlainName(name)) {
    showAlert("20007");
    return false;
  }
  return true;
}

std::optional<std::string> fileData::openFileDialog() {
  if (_filePanels == nullptr) return std::nullopt;
  return _filePanels->runOpenPanel(kExtension, kAlternateExtension, [this](const std::string& p) {
    return panelIsValidFilename(p);
  });
}

std::optional<std::string> fileData::saveFileDialog(const std::string& proposedName) {
  if (_filePanels == nullptr) return std::nullopt;
  std::string name = proposedName;
  // The comparison minds letter case: "a.CSV" and "a.txt" both become "a.csv", and a name without
  // an extension gets one. An empty proposal stays empty.
  if (!name.empty() && extensionOf(name) != kExtension)
    name = withoutExtension(name) + "." + kExtension;
  return _filePanels->runSavePanel(kExtension, name);
}

std::optional<std::string> fileData::loadFile(bool convert) {
  const auto path = openFileDialog();
  if (!path || !loadCVSFile(*path, convert)) return std::nullopt;
  // A converted file goes into the image without being shown. setFilePath comes first because it
  // resets the selection that loadData then displays.
  if (!convert && _backUpDataSource != nullptr) {
    _backUpDataSource->setFilePath(*path);
    _backUpDataSource->loadData();
  }
  return path;
}

std::optional<std::string> fileData::loadResetFile(bool convert, bool show) {
  if (_mediaData == nullptr) return std::nullopt;
  // The image's own model type picks the file, so an image of no family loads nothing.
  const auto path = resetFilePath(_mediaData->getConnectionModelType());
  if (!path || !loadCVSFile(*path, convert)) return std::nullopt;
  if (show && _backUpDataSource != nullptr) {
    _backUpDataSource->setFilePath(*path);
    _backUpDataSource->loadData();
  }
  return path;
}

void fileData::saveConnectionModelType() {
  // Keeps the meter ID, not the model type. Loading a file can change the ID, so this has to be
  // called before the load.
  if (_mediaData != nullptr) _backupModelType = _mediaData->getConnectionMeterID();
}

void fileData::loadConnectionModelType() {
  // Puts back the ID kept by saveConnectionModelType, which therefore has to come first.
  if (_mediaData != nullptr) _mediaData->setConnectionMeterID(_backupModelType);
}
