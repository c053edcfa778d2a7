/*
 * Turns a flat settings table, ended by a row without a key, into a tree of items holding the
 * meter's values, and applies edits to it. build() keeps the table and the snapshot, nests the
 * rows by their level and, for custom settings, runs the linkages that enable or disable rows. A
 * typed edit is checked, normalised and stored, then the linkages of its key run; a pop-up choice
 * skips the check. Items point into the table, so the table must outlive the tree, and build() and
 * clear() destroy the earlier items.
 */
#include "meterflows/SettingsTree.h"

#include "meterflows/SettingsNumberText.h"
#include "mediaData.h"
#include "platform/Strings.h"

namespace app {

namespace {

constexpr double kFrameRateMinimum = 0.001;
constexpr double kFrameRateMaximum = 9999.999;
constexpr double kFrameRateMaximumQ905 = 99999.999;
constexpr double kShutterAngleMinimum = 0.001;
constexpr double kShutterAngleMaximum = 360.0;
// A filter name travels in 32 bytes with its closing zero.
constexpr qsizetype kFillNameMaximumLength = 31;
constexpr double kFillCorrectDefaultLimit = 12.0;
constexpr double kFillCorrectLimitQ314EarlyFirmware = 5.0;
constexpr double kFillCorrectLimitQ905LateFirmware = 20.0;
// Q-314 firmware texts sorting before this one take only the narrow filter corrections.
constexpr const char* kQ314WideCorrectionFirmware = "20";

bool hasText(const char* s) {
  return s && *s;
}

std::string text(const char* id) {
  return id ? platform::localizedString(id) : std::string();
}

// Characters the meter cannot show in a filter name: kana, CJK ideographs and their marks.
bool isRefusedInFillName(char32_t c) {
  return (c >= 0x3041 && c <= 0x30F6) || c == 0x3005 || c == 0x3007 || c == 0x303B ||
         (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Tests an item before its children, so of several items with the same key the first from the top
// is found.
template <class Items, class F>
SettingsItem* findDepthFirst(const Items& items, const F& match) {
  for (const auto& item : items) {
    if (match(*item)) return item.get();
    if (SettingsItem* inner = findDepthFirst(item->children, match)) return inner;
  }
  return nullptr;
}

// Text without a number reads as 0, which the frame-rate and shutter checks refuse because their
// minimum is 0.001.
double numberOf(const QString& text) {
  return settingsnumbers::readLocalNumber(text).value_or(0.0);
}

}  // namespace

MeterSettingsSnapshot MeterSettingsSnapshot::take(const mediaData& image) {
  MeterSettingsSnapshot s;
  s.meterID = image.getConnectionMeterID();
  s.connectionModelType = image.getConnectionModelType();
  s.rfModuleUmu = image.getRfModuleUmu();
  s.rfModuleSyuBT = image.getRfModuleSyuBT();
  s.firmWareVersion = image.getFirmWareVersion();
  s.destinationCode = image.getDestinationCode();
  s.custom = image.getCustomSettingData();
  s.user = image.getUserSettingData();
  return s;
}

const _VKRFLexListBuffer* MeterSettingsSnapshot::customTable() const {
  return meter::customTableFor(meterID, rfModuleUmu, rfModuleSyuBT, firmWareVersion);
}

const _VKRFLexListBuffer* MeterSettingsSnapshot::userTable() const {
  return meter::userTableFor(meterID);
}

// --- building ---

void SettingsTree::clear() {
  // The snapshot stays in place. Without a table, rowFor(), runLinkage() and reset() return early
  // and collect() sets no values.
  _items.clear();
  _table = nullptr;
}

void SettingsTree::build(const _VKRFLexListBuffer* table, const MeterSettingsSnapshot& meter) {
  _items.clear();
  _table = table;
  // Must be set before rows are added: the visibility rules read the destination code from it, and
  // the values pointer below points into this copy, not into the argument.
  _meter = meter;
  if (!table) return;
  // A meter without user data: every row shows its default, marked as not read.
  static const customUserSettingData kNone;
  // Stays null for meter ID -1, so the rows take their defaults without being marked as not read.
  const customUserSettingData* values = nullptr;
  if (_meter.meterID != -1)
    values = _kind == Kind::Custom ? &_meter.custom : _meter.user ? &*_meter.user : &kNone;
  int number = 0;
  addTreeItem(0, 0, _items, nullptr, values, number);
  // Runs once all rows exist, since a linkage may name keys further down the table, and a key not
  // yet in the tree would be ignored.
  if (_kind == Kind::Custom) runAllLinkages();
}

// Takes the rows from i on that belong to this level and returns the index of the first row not
// taken: one of a lower level, or the closing row. For levels 0, 1, 1, 0 the outer call adds row
// 0, a nested call takes rows 1 and 2 and returns 3, and the outer call goes on with row 3.
int SettingsTree::addTreeItem(int i, std::int64_t level,
                              std::vector<std::unique_ptr<SettingsItem>>& target,
                              SettingsItem* parent, const customUserSettingData* values,
                              int& number) {
  // Rows deeper than a hidden row belong to it and are hidden with it.
  bool lastSkipped = false;
  while (_table[i].key) {
    const _VKRFLexListBuffer& row = _table[i];
    if (row.level < level) return i;
    if (row.level > level) {
      std::vector<std::unique_ptr<SettingsItem>> children;
      // Deeper rows go to the last row added. After a hidden row there is no owner: the nested
      // call still walks the rows to find where they end, but their items are dropped with the
      // local list.
      SettingsItem* owner = lastSkipped || target.empty() ? nullptr : target.back().get();
      int ignored = 0;
      i = addTreeItem(i, row.level, children, owner, values, ignored);
      if (owner) {
        // The items live on the heap, so moving the list does not move them and the parent
        // pointers set in the nested call still hold.
        owner->children = std::move(children);
        owner->valueIsList = true;
        // A direct row that turns out to be a group gives up its text; a choice row with children
        // still has the value in its cell.
        owner->value.reset();
        for (std::size_t c = 0; c < owner->children.size(); ++c)
          owner->children[c]->row_ = static_cast<int>(c);
      }
      continue;
    }
    if (hasText(row.visibleMethod) && !callColumnVisibleMethod(row.visibleMethod)) {
      lastSkipped = true;
      ++i;
      continue;
    }
    lastSkipped = false;
    // Only level 0 rows get a running number, and hidden rows never reach this call, so the
    // numbers have no gaps.
    auto item = makeItem(row, values, number, parent == nullptr && level == 0);
    item->parent = parent;
    item->row_ = static_cast<int>(target.size());
    target.push_back(std::move(item));
    ++i;
  }
  return i;
}

std::unique_ptr<SettingsItem> SettingsTree::makeItem(const _VKRFLexListBuffer& row,
                                                     const customUserSettingData* values,
                                                     int& number, bool topLevel) {
  auto item = std::make_unique<SettingsItem>();
  item->row = &row;
  item->keyName = row.key;
  item->name = text(row.nameID);
  if (_kind == Kind::Custom && topLevel) item->name = std::to_string(++number) + "." + item->name;
  item->isEnable = row.flags[0] == 1;

  std::string value = row.defaultValue ? row.defaultValue : "";
  if (values) {
    if (auto stored = values->getStringValue(row.key))
      value = *stored;
    else
      item->notReadFromMeter = true;
  }
  const bool hasFormat = hasText(row.directType.formatString);
  if (row.rowType == kVKRFlexRowTypeDirect) {
    item->value = value;
    if (hasFormat) {
      if (row.directType.inputKind == kVKRFlexInputFilterCorrection)
        item->valueFormatString_Fill = true;
      else
        item->valueFormatString = true;
    }
  } else if (row.rowType == kVKRFlexRowTypePopup || row.rowType == kVKRFlexRowTypeCombo) {
    if (row.rowType == kVKRFlexRowTypeCombo && hasFormat) item->valueFormatString = true;
    SettingsChoiceCell cell;
    cell.combo = row.rowType == kVKRFlexRowTypeCombo;
    cell.value = value;
    for (const _SELECTLIST& choice : row.selectList) {
      // The first entry without a name ends the choices. Names and values are added in pairs, so
      // one index serves both lists; choose() and the model rely on that.
      if (!choice.choiceNameID) break;
      cell.itemNames.push_back(text(choice.choiceNameID));
      cell.itemValues.push_back(text(choice.choiceValue));
    }
    item->item = std::move(cell);
  }
  return item;
}

// --- access by key ---

SettingsItem* SettingsTree::getTargetItem(const std::string& key) const {
  return findDepthFirst(_items, [&](const SettingsItem& i) { return i.keyName == key; });
}

std::optional<std::string> SettingsTree::getTargetValue(const std::string& key) const {
  const SettingsItem* item = getTargetItem(key);
  if (!item) return std::nullopt;
  // The cell is asked first because a choice row keeps its value even when it has children, while
  // any other group has none.
  if (item->item) return item->item->value;
  if (item->valueIsList) return std::nullopt;
  return item->value;
}

void SettingsTree::setTargetValue(const std::string& key, const std::string& value) {
  SettingsItem* item = getTargetItem(key);
  if (!item) return;
  if (item->item)
    item->item->value = value;
  else if (!item->valueIsList)
    item->value = value;
}

bool SettingsTree::getTargetEnable(const std::string& key) const {
  const SettingsItem* item = getTargetItem(key);
  return item && item->isEnable;
}

void SettingsTree::setTargetEnable(const std::string& key, bool enable) {
  if (SettingsItem* item = getTargetItem(key)) item->isEnable = enable;
}

bool SettingsTree::isInvalidItem(const std::string& key) const {
  const SettingsItem* item = getTargetItem(key);
  return item && item->item.has_value();
}

// --- rules ---

void SettingsTree::enableWhenZero(const std::string& switchKey,
                                  std::initializer_list<const char*> keys) {
  // A switch that is missing or is a plain group has no value, which does not equal "0", so the
  // listed rows are disabled. Listed keys that the tree lacks are skipped.
  const bool on = getTargetValue(switchKey) == "0";
  for (const char* key : keys) setTargetEnable(key, on);
}

void SettingsTree::callColumnLinkageMethod(const std::string& name) {
  if (name == "columnLinkageAMLM") {
    enableWhenZero("AMLM", {"TPM", "FPM", "TFPM", "CICAM", "HDCCM", "ILLUIDM"});
  } else if (name == "columnLinkageFLLM") {
    enableWhenZero("FLLM", {"CLM", "CIM", "EWTM", "ADDM", "RTS"});
    // RTS was just set from FLLM alone, so this has to come second. With FLLM "0" and a choice row
    // EWTM at "1", CLM ends up enabled and RTS disabled.
    if (isInvalidItem("EWTM"))
      setTargetEnable("RTS", getTargetValue("FLLM") == "0" && getTargetValue("EWTM") == "0");
  } else if (name == "columnLinkageEWTM") {
    // The same condition as in the FLLM linkage for a choice row EWTM, so there RTS ends up the
    // same whichever of the two runs last.
    setTargetEnable("RTS", getTargetValue("FLLM") == "0" && getTargetValue("EWTM") == "0");
  } else if (name == "columnLinkageHSSM") {
    enableWhenZero("HSSM", {"HSSS", "HSSD"});
  } else if (name == "columnLinkageFLKM") {
    enableWhenZero("FLKM", {"FLKC", "FLKS", "FLKD"});
  }
  // columnLinkageSubAMLM and columnLinkageILLUUS change nothing.
}

bool SettingsTree::callColumnVisibleMethod(const std::string& name) const {
  return name == "columnVisibleILLUUS" && columnVisibleILLUUS();
}

bool SettingsTree::columnVisibleILLUUS() const {
  // The fourth character decides: "ABC1" shows the row and "ABC2" hides it, as does a missing code
  // or one shorter than four characters.
  const auto& code = _meter.destinationCode;
  return code && code->size() >= 4 && (*code)[3] != '2';
}

bool SettingsTree::callValueCheckMethod(const std::string& name, const QString& text) const {
  if (name == "valueCheckFrameRate") return valueCheckFrameRate(text);
  if (name == "valueCheckShutterSA") return valueCheckShutterSA(text);
  if (name == "valueCheckFillName") return valueCheckFillName(text);
  if (name == "valueCheckFillCorrect") return valueCheckFillCorrect(text);
  return false;
}

// The name of the check also selects the normalisation. Call it only with text the check has
// accepted, since unreadable text would become a zero here. Rounding comes after the check, so a
// frame rate of 0.0014 is accepted and stored as "0.001".
std::string SettingsTree::ValueChangeMethod(const std::string& name, const QString& text) const {
  if (name == "valueCheckFrameRate")
    return settingsnumbers::storedNumber(numberOf(text), settingsnumbers::kFrameRateFractionDigits);
  if (name == "valueCheckShutterSA")
    return settingsnumbers::storedNumber(numberOf(text),
                                         settingsnumbers::kShutterAngleFractionDigits);
  if (name == "valueCheckFillCorrect")
    return settingsnumbers::storedNumber(numberOf(text),
                                         settingsnumbers::kFilterCorrectionFractionDigits);
  // Filter names come this way and are stored as typed.
  return text.toStdString();
}

double SettingsTree::frameRateMaximum() const {
  return _meter.connectionModelType == 3 ? kFrameRateMaximumQ905 : kFrameRateMaximum;
}

double SettingsTree::fillCorrectLimit() const {
  // A missing version becomes an empty text, which sorts before "20" and so gets the narrow limit.
  // For model type 2, "19" gives 5 and "20" gives 12.
  const std::string firmware = _meter.firmWareVersion.value_or("");
  if (_meter.connectionModelType == 2)
    return firmware < kQ314WideCorrectionFirmware ? kFillCorrectLimitQ314EarlyFirmware
                                                  : kFillCorrectDefaultLimit;
  if (_meter.connectionModelType == 3)
    return meter::firmwareVersionNumber(_meter.firmWareVersion) >= meter::kFirmwareWithLateSettings
               ? kFillCorrectLimitQ905LateFirmware
               : kFillCorrectDefaultLimit;
  return kFillCorrectDefaultLimit;
}

bool SettingsTree::valueCheckFrameRate(const QString& text) const {
  const double v = numberOf(text);
  // The number is compared before rounding: with a maximum of 9999.999, 9999.9994 is refused
  // although it would round to the maximum.
  return !text.isEmpty() && v >= kFrameRateMinimum && v <= frameRateMaximum();
}

bool SettingsTree::valueCheckShutterSA(const QString& text) const {
  const double v = numberOf(text);
  return !text.isEmpty() && v >= kShutterAngleMinimum && v <= kShutterAngleMaximum;
}

bool SettingsTree::valueCheckFillName(const QString& text) {
  // Works on whole code points, so a character held as a surrogate pair is counted once and
  // compared with the refused ranges as one value.
  const QList<uint> chars = text.toUcs4();
  if (chars.size() > kFillNameMaximumLength) return false;
  for (qsizetype i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (isRefusedInFillName(c)) return false;
    // A slash is refused only with one of these three marks right after it. Each mark without the
    // slash passes, and so does a slash at the end.
    if (c == U'/' && i + 1 < chars.size() &&
        (chars[i + 1] == 0x30FC || chars[i + 1] == 0x3001 || chars[i + 1] == 0x3002))
      return false;
  }
  return true;
}

bool SettingsTree::valueCheckFillCorrect(const QString& text) const {
  const double v = numberOf(text);
  const double limit = fillCorrectLimit();
  // Empty text reads as 0, which lies within the limits, so only the explicit test turns it down.
  return !text.isEmpty() && v >= -limit && v <= limit;
}

// --- edits ---

const _VKRFLexListBuffer* SettingsTree::rowFor(const std::string& key) const {
  if (!_table) return nullptr;
  for (const _VKRFLexListBuffer* row = _table; row->key; ++row)
    if (key == row->key) return row;
  return nullptr;
}

bool SettingsTree::choose(SettingsItem& item, int index) {
  // A pop-up with nothing selected reports -1, which is refused here before anything changes.
  if (!item.item || index < 0 || index >= static_cast<int>(item.item->itemValues.size()))
    return false;
  item.item->value = item.item->itemValues[static_cast<std::size_t>(index)];
  item.notReadFromMeter = false;
  runLinkage(item);
  return true;
}

bool SettingsTree::type(SettingsItem& item, const QString& typed) {
  if (item.valueIsList) return false;
  std::string stored = typed.toStdString();
  if (const _VKRFLexListBuffer* row = rowFor(item.keyName);
      row && hasText(row->directType.checkMethod)) {
    // The check comes before any write, so a refused text leaves the value, the mark and the other
    // rows untouched. With a decimal comma, "23,976" passes the frame-rate check as 23.976 and is
    // stored as "23.976".
    if (!callValueCheckMethod(row->directType.checkMethod, typed)) return false;
    stored = ValueChangeMethod(row->directType.checkMethod, typed);
  }
  if (item.item)
    item.item->value = stored;
  else
    item.value = stored;
  item.notReadFromMeter = false;
  runLinkage(item);
  return true;
}

// Linkages change enable flags and no values, so one run never sets off another.
void SettingsTree::runLinkage(const SettingsItem& item) {
  if (!_table) return;
  for (const _VKRFLexListBuffer* row = _table; row->key; ++row)
    if (item.keyName == row->key && hasText(row->linkageMethod))
      callColumnLinkageMethod(row->linkageMethod);
}

void SettingsTree::runAllLinkages() {
  for (const _VKRFLexListBuffer* row = _table; row && row->key; ++row)
    if (hasText(row->linkageMethod)) callColumnLinkageMethod(row->linkageMethod);
}

void SettingsTree::reset() {
  if (!_table) return;
  for (const _VKRFLexListBuffer* row = _table; row->key; ++row) {
    setTargetValue(row->key, row->defaultValue ? row->defaultValue : "");
    if (SettingsItem* item = getTargetItem(row->key)) item->notReadFromMeter = false;
  }
  // The switches may have new values now. The enable flags are not reloaded from the table, so the
  // linkages have to bring them in line.
  if (_kind == Kind::Custom) runAllLinkages();
}

customUserSettingData SettingsTree::collect() const {
  customUserSettingData values;
  // Disabled rows are written too, since getTargetValue() does not look at isEnable.
  for (const _VKRFLexListBuffer* row = _table; row && row->key; ++row)
    values.setStringValue(getTargetValue(row->key), row->key);
  return values;
}

}  // namespace app
