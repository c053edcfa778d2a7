/*
 * Keeps setting values as texts in one map, so a number is turned into text when stored and parsed
 * again when read.
 */
#include "customUserSettingData.h"

#include "MeterNumberText.h"

std::optional<std::string> customUserSettingData::getStringValue(const std::string& key) const {
  auto it = _valueDic.find(key);
  if (it == _valueDic.end()) return std::nullopt;
  return it->second;
}

void customUserSettingData::setStringValue(const std::optional<std::string>& value,
                                           const std::string& key) {
  if (value) _valueDic[key] = *value;
}

std::uint16_t customUserSettingData::getUShortValue(const std::string& key) const {
  auto it = _valueDic.find(key);
  // A text above 65535 wraps: "70000" reads as 4464. A stored "0" looks like a missing key here;
  // isValidIndex tells them apart.
  return it == _valueDic.end() ? 0 : meter::leadingUShort(it->second);
}

void customUserSettingData::setUShortValue(std::uint16_t value, const std::string& key) {
  _valueDic[key] = std::to_string(value);
}

bool customUserSettingData::isValidIndex(const std::string& key) const {
  return _valueDic.count(key) != 0;
}
