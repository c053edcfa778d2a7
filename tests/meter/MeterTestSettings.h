// Setting values shared by the meter tests.
#pragma once

#include "VKRFlexListBuffer.h"
#include "customUserSettingData.h"

#include <string>

namespace metertest {

// Every row of the table set to its last choice, so that every bit of a field is used.
inline customUserSettingData lastChoices(const _VKRFLexListBuffer* table,
                                         customUserSettingData values = {}) {
  for (const _VKRFLexListBuffer* row = table; row && row->key; ++row) {
    const char* last = "0";
    for (const auto& choice : row->selectList)
      if (choice.choiceNameID) last = choice.choiceValue;
    values.setStringValue(std::string(last), row->key);
  }
  return values;
}

}  // namespace metertest
