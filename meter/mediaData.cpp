// The meter image's data, accessors and byte codecs. The meter operations are in
// mediaDataOperations.cpp.
#include "mediaData.h"

#include "MeterNumberText.h"

#include <algorithm>
#include <cstring>

namespace {

// Each longer list is this text with the tails appended, so a tail begins with a comma and the
// shared speeds keep their record index in each family. The counts are 35, then 35 + 17 = 52, then
// 52 + 15 = 67; record positions and layout sizes follow from them.
constexpr const char* kISOList35 =
    "3,4,5,6,8,10,12,16,20,25,32,40,50,64,80,100,125,160,200,250,320,400,500,640,800,1000,"
    "1250,1600,2000,2500,3200,4000,5000,6400,8000";
constexpr const char* kISOList52Tail =
    ",10000,12800,16000,20000,25600,32000,40000,51200,64000,80000,102400,128000,160000,"
    "204800,256000,320000,409600";
constexpr const char* kISOList67Tail =
    ",512000,640000,819200,1024000,1280000,1638400,2048000,2560000,3276800,4096000,5120000,"
    "6553600,8192000,10240000,13107200";

// These stand in key order "1" to "5": correction, allowance below, DRM, DRP, allowance above.
// Reordering them would put values under the wrong keys, because createViewList assigns them by
// position.
constexpr const char* kDefaultValueTexts = "+0.0,-1.0,-2.5,+2.5,+1.0";

// Yields one piece more than there are commas, so an empty text gives one empty piece and a
// trailing comma gives an empty last one.
std::vector<std::string> splitAtComma(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    out.push_back(
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// The value byte for "OFF" in the Q-612 family's DRM, DRP and allowance bytes.
constexpr std::uint8_t kOffByte = 0x80;
constexpr const char* kOffText = "OFF";

// Q-612 slot layout: main records of 4 bytes from the section's word address, allowance
// records of 2 bytes from its second word address; a word address a lies at byte 2 (a - 16).
constexpr int kFirstDataWord = 16;
constexpr int kType1MainRecord = 4;
constexpr int kType1AllowanceRecord = 2;
// The end of the last allowance section: word 405 lies at byte 2 * (405 - 16) = 778, and 35
// records of 2 bytes bring it to 848. The main records end earlier, at byte 560.
constexpr std::size_t kType1LayoutSize = 848;
// layouts: four sections of five-byte records, one per ISO speed.
constexpr int kWideRecord = 5;

// Main sections are 70 words apart because 35 records of 4 bytes fill 140 bytes. The wide layouts
// have no such word addresses, but their codec divides by the same 70 to recover the section
// index, so this spacing must stay even.
constexpr int kSectionMain[4] = {16, 86, 156, 226};
constexpr int kSectionAllowance[4] = {300, 335, 370, 405};

// A missing key reads as an empty text. Using find rather than the index operator keeps the block
// const and adds no entry to it.
std::string valueOf(const mediaData::ISOValueBlock& block, const char* key) {
  auto it = block.find(key);
  return it == block.end() ? std::string() : it->second;
}

// Keeps the low eight bits of the tenths as a two's complement byte: -2.5 is -25 tenths and is
// stored as 0xE7. Only -12.8 to +12.7 survive this, so range checks belong before the encode.
std::uint8_t tenthsByte(const std::string& text) {
  return static_cast<std::uint8_t>(meter::decimalTextScaled(text, 1) & 0xFF);
}

// The signed cast restores the sign that tenthsByte folded into the byte; 0xE7 comes back as -25
// tenths, where an unsigned reading would give 231.
std::string byteText(std::uint8_t b) {
  return meter::tenthsText(static_cast<std::int8_t>(b));
}

// For the wide families this is 4 * 5 * 52 = 1040 bytes for type 2 and 4 * 5 * 67 = 1340 for type
// 3. The Q-612 size is fixed and ignores the ISO count.
std::size_t layoutSize(int modelType, std::size_t isoCount) {
  if (modelType == 1) return kType1LayoutSize;
  return static_cast<std::size_t>(mediaData::kSectionCount) * kWideRecord * isoCount;
}

// Limits of the adjusted values in tenths of EV.
std::int64_t lowerLimit(int modelType) {
  return modelType == 1 ? -70 : -100;
}
std::int64_t upperLimit(int modelType) {
  return modelType == 1 ? 70 : 100;
}

// q(x): read as a number, rounded to tenths, halves away from zero; "OFF" reads as 0.
std::int64_t roundedTenths(const std::string& text) {
  return meter::decimalTextScaledRounded(text, 1);
}

// Lowest byte first, so 0x1234 in two bytes is written as 0x34, 0x12. Bits above the requested
// byte count are dropped.
void putLE(mediaData::Bytes& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The caller must have checked that the bytes exist, since the index is not tested here. Widening
// before the shift keeps a high fourth byte from running into the sign bit of an int.
std::uint64_t getLE(const mediaData::Bytes& in, std::size_t pos, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(in[pos + i]) << (8 * i);
  return v;
}

// The word is the index of a 16-bit little-endian word, the shift counts from its lowest bit and
// the width is in bits. Fields within one word must not overlap, because the encoder combines them
// with OR.
struct BitField {
  const char* key;
  int word;
  int shift;
  int width;
};

// The Q-612 family's two words of custom settings.
constexpr BitField kQ612Fields[] = {
    {"ISO2", 0, 0, 2},   {"ASSV", 0, 2, 1},  {"MSS", 0, 3, 2},   {"PMS", 0, 5, 2},
    {"EVMS", 0, 7, 1},   {"FAMS", 0, 8, 1},  {"CPD", 0, 9, 2},   {"MMUSS", 0, 11, 2},
    {"AVCM", 0, 13, 1},  {"VKRV", 0, 14, 1}, {"APOFF", 1, 0, 2}, {"DRSD", 1, 2, 1},
    {"CVDEF", 1, 3, 1},  {"ILLUD", 1, 4, 2}, {"ILMMS", 1, 6, 2}, {"LUMMS", 1, 8, 2},
    {"LMMCS", 1, 10, 2},
};

// Returns null for a key without a bit field; both directions of the custom setting codec then
// skip that table row.
const BitField* q612Field(const char* key) {
  for (const auto& f : kQ612Fields)
    if (std::strcmp(f.key, key) == 0) return &f;
  return nullptr;
}

// "USFRUS" + two digits 01..max + suffix.
bool isNumbered(const std::string& key, const char* prefix, int max, const char* suffix) {
  // The exact length is tested first, which keeps the compare positions inside the key and
  // separates "USFRUS01" from "USFRUS01FR". With a maximum of 20, "01" and "20" pass while "00"
  // and "21" do not.
  const std::size_t p = std::strlen(prefix), s = std::strlen(suffix);
  if (key.size() != p + 2 + s || key.compare(0, p, prefix) != 0 ||
      key.compare(p + 2, s, suffix) != 0)
    return false;
  const char a = key[p], b = key[p + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  const int n = (a - '0') * 10 + (b - '0');
  return n >= 1 && n <= max;
}

// The kind fixes how many bytes a row occupies in the user setting block: none for None and Group,
// 1 for Switch, 4 for Value32, 2 for FilterCorrection and 32 for FilterName. Reader and writer
// must agree on these widths, or every row after a mismatch shifts.
enum class UserRowKind { None, Group, Switch, Value32, FilterName, FilterCorrection };

UserRowKind userRowKind(const std::string& key) {
  if (mediaData::isUSFR(key) || mediaData::isUSSA(key) || mediaData::isUSFI(key))
    return UserRowKind::Group;
  if (mediaData::isUSFRUS(key) || mediaData::isUSSAUS(key) || mediaData::isUSFIUS(key))
    return UserRowKind::Switch;
  if (mediaData::isUSFRUSFR(key) || mediaData::isUSSAUSAS(key)) return UserRowKind::Value32;
  if (mediaData::isUSFIUSFN(key)) return UserRowKind::FilterName;
  if (mediaData::isUSFIUSFC(key)) return UserRowKind::FilterCorrection;
  return UserRowKind::None;
}

constexpr std::size_t kFilterNameBytes = 32;
// One less than the field width, so a stored name is followed by at least one zero byte.
constexpr std::size_t kFilterNameMaxChars = 31;

}  // namespace

mediaData::mediaData() = default;
mediaData::~mediaData() = default;

// An unknown code gives -1, which connectionModelTypeFor turns into type 0, the state in which the
// codecs decode and encode nothing.
int mediaData::meterIDForModelCode(const std::string& code) {
  static const std::map<std::string, int> ids = {{"0002", 2},  {"0003", 3},  {"0010", 10},
                                                 {"0011", 11}, {"0012", 12}, {"0013", 13},
                                                 {"0020", 20}};
  auto it = ids.find(code);
  return it == ids.end() ? -1 : it->second;
}

int mediaData::connectionModelTypeFor(int meterID) {
  switch (meterID) {
    case 2:
    case 3:
      return 1;
    case 10:
    case 11:
    case 12:
    case 13:
      return 2;
    case 20:
      return 3;
    default:
      return 0;
  }
}

// Derived from the meter ID on each call and not stored. Changing the ID therefore changes how
// slot bytes already held are interpreted; they are not converted.
std::int32_t mediaData::getConnectionModelType() const {
  return connectionModelTypeFor(connectionMeterID);
}

std::optional<std::vector<std::string>> mediaData::getISODataArray() const {
  switch (getConnectionModelType()) {
    case 1:
      return splitAtComma(kISOList35);
    case 2:
      return splitAtComma(std::string(kISOList35) + kISOList52Tail);
    case 3:
      return splitAtComma(std::string(kISOList35) + kISOList52Tail + kISOList67Tail);
    default:
      return std::nullopt;
  }
}

std::optional<std::string> mediaData::getStructC_cameraInfo(int slot) const {
  if (slot < 1 || slot > kSlotCount) return std::nullopt;
  return structC_cameraInfo[slot - 1];
}

void mediaData::setStructC_cameraInfo(int slot, const std::string& name) {
  if (slot >= 1 && slot <= kSlotCount) structC_cameraInfo[slot - 1] = name;
}

// Copies the meter ID but no slot or setting bytes. What this image already holds is afterwards
// read in the layout of the other image's model type.
void mediaData::copyVersionInformation(const mediaData& other) {
  connectionMeterID = other.connectionMeterID.load();
  firmWareVersion = other.firmWareVersion;
  bootVersion = other.bootVersion;
  romMakeYmd = other.romMakeYmd;
  firmWareBuildNo = other.firmWareBuildNo;
  destinationCode = other.destinationCode;
  rfModuleFlag = other.rfModuleFlag;
  rfModuleFirmClass = other.rfModuleFirmClass;
  rfModuleFirmRelease = other.rfModuleFirmRelease;
  rfModuleLoaderClass = other.rfModuleLoaderClass;
  rfModuleLoaderRelease = other.rfModuleLoaderRelease;
  rfModuleSyubetu = other.rfModuleSyubetu;
  rfModuleUmu = other.rfModuleUmu.load();
  rfModuleSyuBT = other.rfModuleSyuBT.load();
}

// Returns a reference, so an out-of-range slot needs an empty object that outlives the call; the
// static one serves for that.
const std::optional<mediaData::Bytes>& mediaData::slotData(int slot) const {
  static const std::optional<Bytes> none;
  if (slot < 1 || slot > kSlotCount) return none;
  return structC_cameraData[slot - 1];
}

// An empty optional clears the slot. The length is not checked here: the decoder reads missing
// bytes as zero and the encoder enlarges a short buffer before writing.
void mediaData::setSlotData(int slot, std::optional<Bytes> bytes) {
  if (slot >= 1 && slot <= kSlotCount) structC_cameraData[slot - 1] = std::move(bytes);
}

// ---------------------------------------------------------------------------------------
// Slot codec

int mediaData::sectionMainAddress(int section) {
  return section >= 0 && section < kSectionCount ? kSectionMain[section] : kSectionMain[0];
}

int mediaData::sectionAllowanceAddress(int section) {
  return section >= 0 && section < kSectionCount ? kSectionAllowance[section]
                                                 : kSectionAllowance[0];
}

// Decodes one section into one block per ISO speed, with all values as text. Without bytes or a
// known model type there is no list at all, which callers can tell apart from a slot full of
// zeros.
std::optional<mediaData::ISOValueList> mediaData::getCM_DataList(const std::optional<Bytes>& bytes,
                                                                 int dataPoint,
                                                                 int dataPoint2) const {
  const int type = getConnectionModelType();
  if (!bytes || type == 0) return std::nullopt;
  const std::vector<std::string> isos = *getISODataArray();
  const Bytes& b = *bytes;
  // A buffer shorter than the layout reads as zero past its end.
  auto at = [&b](long pos) -> std::uint8_t {
    return pos >= 0 && static_cast<std::size_t>(pos) < b.size() ? b[pos] : 0;
  };
  ISOValueList list;
  list.reserve(isos.size());
  if (type == 1) {
    // Word addresses become byte offsets here: section 1 has its main records from 2 * (86 - 16) =
    // 140 and its allowances from 2 * (335 - 16) = 638.
    const long main = 2L * (dataPoint - kFirstDataWord);
    const long allowance = 2L * (dataPoint2 - kFirstDataWord);
    auto offOrValue = [](std::uint8_t v) {
      return v == kOffByte ? std::string(kOffText) : byteText(v);
    };
    for (std::size_t i = 0; i < isos.size(); ++i) {
      const long m = main + kType1MainRecord * static_cast<long>(i);
      const long a = allowance + kType1AllowanceRecord * static_cast<long>(i);
      // The third byte of a main record is not used. The correction is read as a plain number
      // because it has no "OFF" state, so 0x80 is special only for the other four values.
      list.push_back({{"0", isos[i]},
                      {"1", byteText(at(m + 3))},
                      {"2", offOrValue(at(a))},
                      {"3", offOrValue(at(m))},
                      {"4", offOrValue(at(m + 1))},
                      {"5", offOrValue(at(a + 1))}});
    }
  } else {
    // Only the section index is taken from the address, and the second address is not needed. For
    // dataPoint 156 the section is (156 - 16) / 70 = 2, which for 52 speeds starts at byte 2 * 5 *
    // 52 = 520.
    const long section = (dataPoint - kFirstDataWord) / 70;
    const long start = section * kWideRecord * static_cast<long>(isos.size());
    for (std::size_t i = 0; i < isos.size(); ++i) {
      const long r = start + kWideRecord * static_cast<long>(i);
      // The record holds keys "5", "4", "1", "3", "2" in byte order, running from the allowance
      // above down to the one below. It has no "OFF" byte, so 0x80 reads as -12.8 here.
      list.push_back({{"0", isos[i]},
                      {"1", byteText(at(r + 2))},
                      {"2", byteText(at(r + 4))},
                      {"3", byteText(at(r + 3))},
                      {"4", byteText(at(r + 1))},
                      {"5", byteText(at(r))}});
    }
  }
  return list;
}

// The inverse of getCM_DataList, and the two must change together. An absent buffer stays absent:
// the slot has to be given bytes before values can be stored in it.
void mediaData::setCM_DataList(std::optional<Bytes>& bytes, int dataPoint, int dataPoint2,
                               const ISOValueList& list) const {
  const int type = getConnectionModelType();
  if (!bytes || type == 0) return;
  const std::size_t isoCount = getISODataArray()->size();
  Bytes& b = *bytes;
  // A slot read over the serial link holds only the Q-612 layout; a later encode of a wider
  // layout (the image retyped for another family) must not run past its end.
  if (b.size() < layoutSize(type, isoCount))
    b.resize(std::max(kHIDSlotSize, layoutSize(type, isoCount)), 0);
  // Surplus blocks are ignored, and a list that is too short leaves the remaining records as they
  // were. Blocks go by position; the ISO text under key "0" is not consulted.
  const std::size_t count = std::min(list.size(), isoCount);
  if (type == 1) {
    const std::size_t main = 2 * static_cast<std::size_t>(dataPoint - kFirstDataWord);
    const std::size_t allowance = 2 * static_cast<std::size_t>(dataPoint2 - kFirstDataWord);
    // Only the exact upper-case text is stored as the "OFF" byte; any other spelling goes through
    // the number conversion.
    auto offOrValue = [](const std::string& text) {
      return text == kOffText ? kOffByte : tenthsByte(text);
    };
    for (std::size_t i = 0; i < count; ++i) {
      const ISOValueBlock& block = list[i];
      const std::size_t m = main + kType1MainRecord * i;
      const std::size_t a = allowance + kType1AllowanceRecord * i;
      // The byte at m + 2 is skipped and so keeps its content. The checked access throws if an
      // address from outside the section tables leads past the buffer.
      b.at(m) = offOrValue(valueOf(block, "3"));
      b.at(m + 1) = offOrValue(valueOf(block, "4"));
      b.at(m + 3) = tenthsByte(valueOf(block, "1"));
      b.at(a) = offOrValue(valueOf(block, "2"));
      b.at(a + 1) = offOrValue(valueOf(block, "5"));
    }
  } else {
    const std::size_t section = static_cast<std::size_t>(dataPoint - kFirstDataWord) / 70;
    const std::size_t start = section * kWideRecord * isoCount;
    for (std::size_t i = 0; i < count; ++i) {
      const ISOValueBlock& block = list[i];
      const std::size_t r = start + kWideRecord * i;
      // An "OFF" text has no byte of its own in this layout, so it passes through the number
      // conversion like any other text.
      b.at(r) = tenthsByte(valueOf(block, "5"));
      b.at(r + 1) = tenthsByte(valueOf(block, "4"));
      b.at(r + 2) = tenthsByte(valueOf(block, "1"));
      b.at(r + 3) = tenthsByte(valueOf(block, "3"));
      b.at(r + 4) = tenthsByte(valueOf(block, "2"));
    }
  }
}

std::optional<mediaData::ISOValueList> mediaData::getCM_Section(int slot, int section) const {
  if (slot < 1 || slot > kSlotCount || section < 0 || section >= kSectionCount) return std::nullopt;
  return getCM_DataList(structC_cameraData[slot - 1], kSectionMain[section],
                        kSectionAllowance[section]);
}

void mediaData::setCM_Section(int slot, int section, const ISOValueList& list) {
  if (slot < 1 || slot > kSlotCount || section < 0 || section >= kSectionCount) return;
  setCM_DataList(structC_cameraData[slot - 1], kSectionMain[section], kSectionAllowance[section],
                 list);
}

// Lists come slot by slot with the sections in order, so section s of a slot is at (slot - 1) *
// kSectionCount + s. Collection ends at the first slot without bytes: with slot 3 absent, only
// slots 1 and 2 are returned even if slot 4 holds data.
std::vector<mediaData::ISOValueList> mediaData::getAllCameraData() const {
  std::vector<ISOValueList> all;
  for (int slot = 1; slot <= kSlotCount; ++slot)
    for (int s = 0; s < kSectionCount; ++s) {
      auto list = getCM_Section(slot, s);
      if (!list) return all;
      all.push_back(std::move(*list));
    }
  return all;
}

std::vector<std::string> mediaData::defaultValueTexts() {
  return splitAtComma(kDefaultValueTexts);
}

// Gives every ISO speed the same five values. Missing values become empty texts, values beyond the
// fifth are ignored, and an unknown model type gives an empty list.
mediaData::ISOValueList mediaData::createViewList(const std::vector<std::string>& values) const {
  ISOValueList list;
  const auto isos = getISODataArray();
  if (!isos) return list;
  for (const std::string& iso : *isos) {
    ISOValueBlock block{{"0", iso}};
    for (int k = 1; k <= 5; ++k)
      block[std::to_string(k)] = k - 1 < static_cast<int>(values.size()) ? values[k - 1] : "";
    list.push_back(std::move(block));
  }
  return list;
}

// Replaces the bytes of every slot. The zeroed buffer must come first, because setCM_Section does
// nothing for a slot without bytes; with an unknown model type the slots stay all zero.
void mediaData::createValueData(const ISOValueList& list) {
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    structC_cameraData[slot - 1] = Bytes(kHIDSlotSize, 0);
    for (int s = 0; s < kSectionCount; ++s) setCM_Section(slot, s, list);
  }
}

void mediaData::createAllData(const std::vector<std::string>& values) {
  createValueData(createViewList(values));
}

// The correction is held within 5.0 EV either way for every model type: "5.26" rounds to 53 tenths
// and is cut to 50.
std::string mediaData::convCorrection(const std::string& value) {
  const std::int64_t c = roundedTenths(value);
  return meter::tenthsText(std::clamp<std::int64_t>(c, -50, 50));
}

// DRM may not be positive, so a value above zero becomes zero, as does "OFF"; a value below the
// model type's limit is raised to it.
std::string mediaData::convReappearanceMinus(const std::string& value, int modelType) {
  const std::int64_t m = roundedTenths(value);
  return meter::tenthsText(std::clamp<std::int64_t>(m, lowerLimit(modelType), 0));
}

std::string mediaData::convReappearancePlus(const std::string& value, int modelType) {
  const std::int64_t p = roundedTenths(value);
  return meter::tenthsText(std::clamp<std::int64_t>(p, 0, upperLimit(modelType)));
}

// Adjusts the allowance alone so that its sum with the DRM value in add stays between the lower
// limit and zero. For type 1, -3.0 with -5.0 gives t = -80, 10 tenths past -70, so the allowance
// becomes -2.0 and the sum is exactly -7.0.
std::string mediaData::convAllowanceMinus(const std::string& value, const std::string& add,
                                          int modelType) {
  const std::int64_t L = lowerLimit(modelType);
  std::int64_t a = roundedTenths(value);
  const std::int64_t t = a + roundedTenths(add);
  if (t > 0)
    a = std::max(L, a - t);
  else if (t < L)
    a = std::min<std::int64_t>(0, a - (t - L));
  return meter::tenthsText(a);
}

// Mirror image for the upper side, with add holding the DRP value. For type 1, 4.0 with 5.0 gives
// 90 tenths, 20 above the limit, so the allowance drops to 2.0.
std::string mediaData::convAllowancePlus(const std::string& value, const std::string& add,
                                         int modelType) {
  const std::int64_t U = upperLimit(modelType);
  std::int64_t a = roundedTenths(value);
  const std::int64_t t = a + roundedTenths(add);
  if (t > U)
    a = std::max<std::int64_t>(0, a - (t - U));
  else if (t < 0)
    a = std::min(U, a - t);
  return meter::tenthsText(a);
}

// Lists of the other model types are left untouched. DRM and DRP are converted first because the
// allowances must be fitted to the values that will be stored, not to the ones that came in. An
// "OFF" in any of the values ends up as zero.
void mediaData::roundValue(int modelType, ISOValueList& targetData) const {
  if (modelType != 1) return;
  for (ISOValueBlock& block : targetData) {
    const std::string centre = convCorrection(valueOf(block, "1"));
    const std::string drm = convReappearanceMinus(valueOf(block, "3"), modelType);
    const std::string drp = convReappearancePlus(valueOf(block, "4"), modelType);
    const std::string below = convAllowanceMinus(valueOf(block, "2"), drm, modelType);
    const std::string above = convAllowancePlus(valueOf(block, "5"), drp, modelType);
    block["1"] = centre;
    block["2"] = below;
    block["3"] = drm;
    block["4"] = drp;
    block["5"] = above;
  }
}

// Slots without bytes are skipped and stay absent. The argument only selects the rounding rules;
// decoding and encoding follow the connected meter's type, so the two should agree.
void mediaData::AllRoundValue(int modelType) {
  for (int slot = 1; slot <= kSlotCount; ++slot)
    for (int s = 0; s < kSectionCount; ++s) {
      auto list = getCM_Section(slot, s);
      if (!list) continue;
      roundValue(modelType, *list);
      setCM_Section(slot, s, *list);
    }
}

// ---------------------------------------------------------------------------------------
// Setting codecs

const _VKRFLexListBuffer* mediaData::customTable() const {
  // The choice depends on the meter ID, the radio module flags and the firmware version, so these
  // must be set before custom settings are decoded or encoded. For types 2 and 3 the table order
  // is also the byte order.
  return meter::customTableFor(connectionMeterID, rfModuleUmu, rfModuleSyuBT, firmWareVersion);
}

customUserSettingData mediaData::getCustomSettingData() const {
  customUserSettingData values;
  const int type = getConnectionModelType();
  const _VKRFLexListBuffer* table = customTable();
  if (type == 0 || !table || !structB_customSettingData) return values;
  const Bytes& b = *structB_customSettingData;
  if (type == 1) {
    for (const _VKRFLexListBuffer* row = table; row->key; ++row) {
      const BitField* f = q612Field(row->key);
      // A field is read only if its whole word is present: word 1 needs four bytes. A shorter
      // block leaves those settings unset instead of failing.
      if (!f || b.size() < static_cast<std::size_t>(2 * f->word + 2)) continue;
      const auto word = static_cast<unsigned>(getLE(b, 2 * f->word, 2));
      // The shift brings the field to bit 0 and the mask removes its neighbours. For "CPD", shift
      // 9 and width 2, the word 0x0400 gives 2.
      values.setUShortValue(static_cast<std::uint16_t>((word >> f->shift) & ((1u << f->width) - 1)),
                            row->key);
    }
  } else {
    // One byte per table row, matched by position. The walk stops at the end of the table or of
    // the bytes, whichever comes first.
    std::size_t n = 0;
    for (const _VKRFLexListBuffer* row = table; row->key && n < b.size(); ++row, ++n)
      values.setUShortValue(b[n], row->key);
  }
  return values;
}

// The stored block is always replaced; with no model type or table it becomes an empty block
// rather than an absent one.
void mediaData::setCustomSettingData(const customUserSettingData& values) {
  Bytes b;
  const int type = getConnectionModelType();
  const _VKRFLexListBuffer* table = customTable();
  if (type == 1 && table) {
    unsigned words[2] = {0, 0};
    for (const _VKRFLexListBuffer* row = table; row->key; ++row) {
      const BitField* f = q612Field(row->key);
      if (!f) continue;
      const unsigned mask = (1u << f->width) - 1;
      // Masking keeps an oversized value from spilling into the next field: 5 in a two-bit field
      // is stored as 1. Bits whose key is not in the table are written as zero.
      words[f->word] |= (values.getUShortValue(row->key) & mask) << f->shift;
    }
    putLE(b, words[0], 2);
    putLE(b, words[1], 2);
  } else if (type != 0 && table) {
    for (const _VKRFLexListBuffer* row = table; row->key; ++row)
      b.push_back(static_cast<std::uint8_t>(values.getUShortValue(row->key) & 0xFF));
  }
  structB_customSettingData = std::move(b);
}

// Walks the table and the bytes together, with pos marking the start of the current row. Rows that
// no longer fit are left unset, so a truncated block still yields its leading values.
std::optional<customUserSettingData> mediaData::getUserSettingData() const {
  const int type = getConnectionModelType();
  if (type != 2 && type != 3) return std::nullopt;
  if (!userSettingData) return std::nullopt;
  // Any meter ID of the family would be mapped to its type; 10 and 20 stand for types 2 and 3
  // here, and the writer must pick the same table.
  const _VKRFLexListBuffer* table = meter::userTableFor(type == 2 ? 10 : 20);
  const Bytes& b = *userSettingData;
  customUserSettingData values;
  std::size_t pos = 0;
  auto have = [&](std::size_t n) { return pos + n <= b.size(); };
  for (const _VKRFLexListBuffer* row = table; row->key; ++row) {
    const std::string key = row->key;
    switch (userRowKind(key)) {
      case UserRowKind::None:
        break;
      case UserRowKind::Group:
        // A group heading occupies no bytes; it only gets an empty text as its entry.
        values.setStringValue(std::string(), key);
        break;
      case UserRowKind::Switch:
        if (have(1)) values.setUShortValue(b[pos], key);
        pos += 1;
        break;
      case UserRowKind::Value32:
        if (have(4)) {
          // Going through the unsigned 32-bit type to the signed one restores negative values:
          // 0xFFFFFFFF becomes -1 and not 4294967295.
          const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(getLE(b, pos, 4)));
          std::string text;
          if (type == 3) {
            // The integer is passed on unchanged here, while the other branch goes through float,
            // which cannot hold every 32-bit integer exactly.
            text = meter::thousandthsFixedText(v);
          } else {
            text = meter::floatText(static_cast<float>(v) / 1000.0f);
            // A text without a point gets its decimals added, so "2" is shown as "2.000".
            if (text.find('.') == std::string::npos) text += ".000";
          }
          values.setStringValue(text, key);
        }
        // The position advances even when the value did not fit. Otherwise a narrower row after it
        // would take the leftover bytes as its own.
        pos += 4;
        break;
      case UserRowKind::FilterCorrection:
        if (have(2)) {
          // Sign restored from 16 bits, in tenths: 0xFFF6 is -10 and stands for -1.0.
          const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(getLE(b, pos, 2)));
          std::string text = meter::floatText(static_cast<float>(v) / 10.0f);
          if (text.find('.') == std::string::npos) text += ".0";
          values.setStringValue(text, key);
        }
        pos += 2;
        break;
      case UserRowKind::FilterName:
        if (have(kFilterNameBytes)) {
          std::string name;
          // The name ends at the first zero byte or after all 32, so a field without a terminator
          // is still read within its bounds.
          for (std::size_t i = 0; i < kFilterNameBytes && b[pos + i] != 0; ++i)
            name += b[pos + i] < 0x80 ? static_cast<char>(b[pos + i]) : '?';
          values.setStringValue(name, key);
        }
        pos += kFilterNameBytes;
        break;
    }
  }
  return values;
}

// Writes the rows in the order and widths that getUserSettingData reads. For other model types the
// stored block is left as it is, unlike the custom settings, which are replaced in every case.
void mediaData::setUserSettingData(const customUserSettingData& values) {
  const int type = getConnectionModelType();
  if (type != 2 && type != 3) return;
  const _VKRFLexListBuffer* table = meter::userTableFor(type == 2 ? 10 : 20);
  Bytes b;
  b.reserve(kUserSettingSize);
  for (const _VKRFLexListBuffer* row = table; row->key; ++row) {
    const std::string key = row->key;
    switch (userRowKind(key)) {
      case UserRowKind::None:
      case UserRowKind::Group:
        break;
      case UserRowKind::Switch:
        b.push_back(static_cast<std::uint8_t>(values.getUShortValue(key) & 0xFF));
        break;
      case UserRowKind::Value32: {
        // Out-of-range texts are held at the limits of the meter's 32-bit value.
        const std::int64_t v = std::clamp<std::int64_t>(
            meter::decimalTextScaled(values.getStringValue(key).value_or(""), 3), INT32_MIN,
            INT32_MAX);
        // The value is in thousandths, so "-1.5" is stored as -1500 in two's complement.
        putLE(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)), 4);
        break;
      }
      case UserRowKind::FilterCorrection: {
        const std::int64_t v = meter::decimalTextScaled(values.getStringValue(key).value_or(""), 1);
        // Tenths in the low 16 bits: "-1.5" is -15, or 0xFFF1, written as 0xF1, 0xFF.
        putLE(b, static_cast<std::uint64_t>(v) & 0xFFFF, 2);
        break;
      }
      case UserRowKind::FilterName: {
        const std::string name = values.getStringValue(key).value_or("");
        std::size_t i = 0;
        for (; i < name.size() && i < kFilterNameMaxChars; ++i) {
          const auto c = static_cast<unsigned char>(name[i]);
          // The meter shows ASCII only; a NUL would end the name early.
          b.push_back(c == 0 || c >= 0x80 ? '?' : c);
        }
        // Continues from where the name stopped, so the field is 32 bytes long whatever the name's
        // length; an empty name gives 32 zeros.
        for (; i < kFilterNameBytes; ++i) b.push_back(0);
        break;
      }
    }
  }
  userSettingData = std::move(b);
}

bool mediaData::isUSFR(const std::string& key) {
  return key == "USFR";
}
// Matches the bare numbered key only; the same key with "FR" appended belongs to isUSFRUSFR. This
// keeps the row kinds exclusive, so the order of tests in userRowKind does not matter.
bool mediaData::isUSFRUS(const std::string& key) {
  return isNumbered(key, "USFRUS", 20, "");
}
bool mediaData::isUSFRUSFR(const std::string& key) {
  return isNumbered(key, "USFRUS", 20, "FR");
}
bool mediaData::isUSSA(const std::string& key) {
  return key == "USSA";
}
bool mediaData::isUSSAUS(const std::string& key) {
  return isNumbered(key, "USSAUS", 20, "");
}
bool mediaData::isUSSAUSAS(const std::string& key) {
  return isNumbered(key, "USSAUS", 20, "AS");
}
bool mediaData::isUSFI(const std::string& key) {
  return key == "USFI";
}
// This group is numbered up to 30, where the other two stop at 20. A key numbered higher is of
// kind None and takes no bytes in the block.
bool mediaData::isUSFIUS(const std::string& key) {
  return isNumbered(key, "USFIUS", 30, "");
}
bool mediaData::isUSFIUSFN(const std::string& key) {
  return isNumbered(key, "USFIUS", 30, "FN");
}
bool mediaData::isUSFIUSFC(const std::string& key) {
  return isNumbered(key, "USFIUS", 30, "FC");
}
