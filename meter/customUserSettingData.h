// Setting values by key, as they travel between the meter image and the settings
// editor: one text per setting key; keys without a value are simply absent.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class customUserSettingData {
public:
  customUserSettingData() = default;

  std::optional<std::string> getStringValue(const std::string& key) const;
  // An absent text leaves the key as it was.
  void setStringValue(const std::optional<std::string>& value, const std::string& key);

  // The stored text's leading decimal integer, low 16 bits; 0 without a value.
  std::uint16_t getUShortValue(const std::string& key) const;
  // Stores the value's decimal text.
  void setUShortValue(std::uint16_t value, const std::string& key);

  bool isValidIndex(const std::string& key) const;

  std::size_t count() const { return _valueDic.size(); }
  bool operator==(const customUserSettingData&) const = default;

private:
  std::map<std::string, std::string> _valueDic;
};
