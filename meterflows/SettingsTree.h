// The settings editor's trees, without any widget: one tree of custom or user settings built
// from a settings table and the meter's decoded values, the rules the table rows name
// (linkages between rows, visibility, value checks, normalisation), reset to the table's
// defaults, and the setting values a save writes.
//
// Values in the tree are kept locale-free ("23.976"); only the model shows them in the
// user's locale. The tree never reads the live meter image: it is built from a snapshot that
// the worker which read the meter copied and handed over, so a worker writing the image
// later cannot change it under the main thread.
#pragma once

#include "customUserSettingData.h"
#include "VKRFlexListBuffer.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class mediaData;

namespace app {

// What the settings editor needs of the meter image, taken by the thread that just read it.
struct MeterSettingsSnapshot {
  int meterID = -1;
  int connectionModelType = 0;
  int rfModuleUmu = 0;
  int rfModuleSyuBT = 0;
  std::optional<std::string> firmWareVersion;
  std::optional<std::string> destinationCode;
  customUserSettingData custom;
  std::optional<customUserSettingData> user;

  // Call it on the thread that holds the image (the worker that read it).
  static MeterSettingsSnapshot take(const mediaData& image);
  const _VKRFLexListBuffer* customTable() const;
  const _VKRFLexListBuffer* userTable() const;
};

// The choice cell of a choice row.
struct SettingsChoiceCell {
  bool combo = false;  // "combo" (editable) rather than "popup"
  std::string value;
  std::vector<std::string> itemNames;
  std::vector<std::string> itemValues;
};

struct SettingsItem {
  std::string name;
  std::string keyName;
  bool isEnable = true;
  const _VKRFLexListBuffer* row = nullptr;
  // The value text of a direct-input row; a choice row keeps its value in item.
  std::optional<std::string> value;
  // Set when the item has children ("value" is the list of them).
  bool valueIsList = false;
  std::vector<std::unique_ptr<SettingsItem>> children;
  bool valueFormatString = false;
  bool valueFormatString_Fill = false;
  std::optional<SettingsChoiceCell> item;
  // A meter was read but its data had no value for this key: the row shows its default.
  bool notReadFromMeter = false;
  SettingsItem* parent = nullptr;
  int row_ = 0;  // position among its siblings
};

class SettingsTree {
public:
  enum class Kind { Custom, User };

  explicit SettingsTree(Kind kind) : _kind(kind) {}

  // Rebuilds the tree from the table for the meter of the snapshot; with meter ID -1 every
  // row shows its default. No table: the tree is empty.
  void build(const _VKRFLexListBuffer* table, const MeterSettingsSnapshot& meter);
  void clear();
  bool empty() const { return _items.empty(); }
  Kind kind() const { return _kind; }
  const _VKRFLexListBuffer* table() const { return _table; }
  const MeterSettingsSnapshot& meter() const { return _meter; }
  const std::vector<std::unique_ptr<SettingsItem>>& items() const { return _items; }

  // Access by key, depth first.
  SettingsItem* getTargetItem(const std::string& key) const;
  std::optional<std::string> getTargetValue(const std::string& key) const;
  void setTargetValue(const std::string& key, const std::string& value);
  bool getTargetEnable(const std::string& key) const;
  void setTargetEnable(const std::string& key, bool enable);
  // The key's item is in the tree and is a choice item.
  bool isInvalidItem(const std::string& key) const;

  // Rules by name; an unknown linkage does nothing, an unknown visibility hides the row, an
  // unknown check refuses every text, an unknown normalisation leaves the text as typed.
  void callColumnLinkageMethod(const std::string& name);
  bool callColumnVisibleMethod(const std::string& name) const;
  bool callValueCheckMethod(const std::string& name, const QString& text) const;
  std::string ValueChangeMethod(const std::string& name, const QString& text) const;

  bool valueCheckFrameRate(const QString& text) const;
  bool valueCheckShutterSA(const QString& text) const;
  static bool valueCheckFillName(const QString& text);
  bool valueCheckFillCorrect(const QString& text) const;
  bool columnVisibleILLUUS() const;

  // The pop-up cell's choice at index; false for an index outside the choices.
  bool choose(SettingsItem& item, int index);
  // A typed value for a combo cell or direct input; false when the row's check refuses it
  // (nothing is stored).
  bool type(SettingsItem& item, const QString& text);
  // Runs the linkage rules of the rows with the item's key.
  void runLinkage(const SettingsItem& item);

  // Every row back to its default; the custom tree then runs its linkages.
  void reset();
  // The values a save writes: every row's value in table order; rows without one (hidden
  // rows, group rows) write nothing.
  customUserSettingData collect() const;

  // The highest frame rate the meter takes.
  double frameRateMaximum() const;
  // The largest filter correction, either sign, the meter takes.
  double fillCorrectLimit() const;

private:
  int addTreeItem(int index, std::int64_t level, std::vector<std::unique_ptr<SettingsItem>>& target,
                  SettingsItem* parent, const customUserSettingData* values, int& number);
  std::unique_ptr<SettingsItem> makeItem(const _VKRFLexListBuffer& row,
                                         const customUserSettingData* values, int& number,
                                         bool topLevel);
  void runAllLinkages();
  void enableWhenZero(const std::string& switchKey, std::initializer_list<const char*> keys);
  const _VKRFLexListBuffer* rowFor(const std::string& key) const;

  Kind _kind;
  const _VKRFLexListBuffer* _table = nullptr;
  MeterSettingsSnapshot _meter;
  std::vector<std::unique_ptr<SettingsItem>> _items;
};

}  // namespace app
