// Any bytes as the custom and user settings a meter answered: the meter image decodes them,
// the reading worker takes its snapshot, and the settings editor builds its custom and user
// trees from that snapshot. Each tree is well-formed (every child knows its parent and its
// place, every row is the table's, every choice has a name and a value), a row is marked as
// not read exactly when the meter gave no value for it, and what a save would write, built
// into a tree again, is what that tree would write too.
//
// Input: as the meter image's decoders take it (MeterBytesInput.h); the slot is not used.
#include "meterflows/SettingsTree.h"
#include "../meter/MeterBytesInput.h"
#include "mediaData.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

void checkItems(const std::vector<std::unique_ptr<app::SettingsItem>>& items,
                const app::SettingsItem* parent, const customUserSettingData* read) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const app::SettingsItem& item = *items[i];
    require(item.parent == parent);
    require(item.row_ == static_cast<int>(i));
    require(item.row != nullptr && item.row->key && item.keyName == item.row->key);
    if (item.item) require(item.item->itemNames.size() == item.item->itemValues.size());
    if (read) require(item.notReadFromMeter == !read->isValidIndex(item.keyName));
    checkItems(item.children, &item, read);
  }
}

void checkTree(app::SettingsTree::Kind kind, const app::MeterSettingsSnapshot& meter) {
  const bool custom = kind == app::SettingsTree::Kind::Custom;
  const _VKRFLexListBuffer* table = custom ? meter.customTable() : meter.userTable();
  app::SettingsTree tree(kind);
  tree.build(table, meter);
  if (!table) {
    require(tree.empty());
    return;
  }
  static const customUserSettingData kNone;
  const customUserSettingData* read = meter.meterID == -1 ? nullptr
                                      : custom            ? &meter.custom
                                      : meter.user        ? &*meter.user
                                                          : &kNone;
  checkItems(tree.items(), nullptr, read);

  // The values a save writes, as the meter would give them back.
  const customUserSettingData saved = tree.collect();
  app::MeterSettingsSnapshot again = meter;
  if (custom)
    again.custom = saved;
  else
    again.user = saved;
  app::SettingsTree rebuilt(kind);
  rebuilt.build(table, again);
  require(rebuilt.collect() == saved);

  tree.reset();
  tree.collect();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = meterbytes::split(data, size);
  if (!input) return 0;
  mediaData image;
  meterbytes::fill(image, *input);

  const app::MeterSettingsSnapshot meter = app::MeterSettingsSnapshot::take(image);
  checkTree(app::SettingsTree::Kind::Custom, meter);
  checkTree(app::SettingsTree::Kind::User, meter);
  return 0;
}
