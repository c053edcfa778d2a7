// Settings-description tables: one row per custom or user setting of a meter model.
// The n-th row of a table is the n-th setting in the meter's setting bytes, and the
// settings editor builds its trees from the same rows. A table is addressed by its
// first row and walked until the row whose key is null.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _SELECTLIST {
  const char* choiceNameID;  // null ends the choice list
  const char* choiceValue;
};

struct _DIRECTTYPE {
  std::int64_t inputKind;  // 0 choice row, 7 frame rate, 8 shutter angle, 9 filter name,
                           // 10 filter correction, 99 group row
  const char* checkMethod;
  const char* formatString;
};

struct _VKRFLexListBuffer {
  const char* key;  // null marks the end row
  const char* nameID;
  std::int64_t level;
  const char* groupID;
  const char* defaultValue;
  std::uint8_t flags[4];
  std::int32_t rowType;  // 1 direct input or group, 2 popup, 3 combo
  _SELECTLIST selectList[6];
  _DIRECTTYPE directType;
  const char* linkageMethod;
  const char* visibleMethod;
};

inline constexpr std::int32_t kVKRFlexRowTypeDirect = 1;
inline constexpr std::int32_t kVKRFlexRowTypePopup = 2;
inline constexpr std::int32_t kVKRFlexRowTypeCombo = 3;

inline constexpr std::int64_t kVKRFlexInputNone = 0;
inline constexpr std::int64_t kVKRFlexInputFrameRate = 7;
inline constexpr std::int64_t kVKRFlexInputShutterAngle = 8;
inline constexpr std::int64_t kVKRFlexInputFilterName = 9;
inline constexpr std::int64_t kVKRFlexInputFilterCorrection = 10;
inline constexpr std::int64_t kVKRFlexInputGroup = 99;

extern const _VKRFLexListBuffer G_tFlexListBuffer_Custom_Q612D[];
extern const _VKRFLexListBuffer G_tFlexListBuffer_Custom_Q612CINE[];
extern const _VKRFLexListBuffer G_tFlexListBuffer_Custom_Q314D[];
extern const _VKRFLexListBuffer G_tFlexListBuffer_Custom_Q314DR[];
extern const _VKRFLexListBuffer G_tFlexListBuffer_Custom_Q314DR_EL[];
extern const _VKRFLexListBuffer G_tFlexListBuffer_Custom_Q314DR_PX[];
extern const _VKRFLexListBuffer G_tFlexListBuffer_Custom_Q905D[];
extern const _VKRFLexListBuffer G_tFlexListBuffer_Custom_Q905D_FWv16Later[];
extern const _VKRFLexListBuffer G_tFlexListBuffer_Custom_Q905D_PW[];
extern const _VKRFLexListBuffer G_tFlexListBuffer_Custom_Q905D_PW_FWv16Later[];
extern const _VKRFLexListBuffer G_tFlexListBuffer_Custom_Q905D_ELPX[];
extern const _VKRFLexListBuffer G_tFlexListBuffer_Custom_Q905D_ELPX_FWv16Later[];
extern const _VKRFLexListBuffer G_tFlexListBuffer_Custom_Q905D_GX[];
extern const _VKRFLexListBuffer G_tFlexListBuffer_Custom_Q905D_GX_FWv16Later[];
extern const _VKRFLexListBuffer G_tFlexListBuffer_Custom_Q905D_BR[];
extern const _VKRFLexListBuffer G_tFlexListBuffer_Custom_Q905D_BR_FWv16Later[];
extern const _VKRFLexListBuffer G_tFlexListBuffer_User_Q314D_DR[];
extern const _VKRFLexListBuffer G_tFlexListBuffer_User_Q905D_DR[];

namespace meter {

// One of the eighteen tables by its name, for listing and checking them all.
struct FlexListTableEntry {
  const char* name;
  const _VKRFLexListBuffer* table;
};
const std::vector<FlexListTableEntry>& allFlexListTables();

// Rows before the end row.
std::size_t flexListRowCount(const _VKRFLexListBuffer* table);

// The firmware version text read as a decimal integer: its leading digits, 0 without any.
int firmwareVersionNumber(const std::optional<std::string>& firmware);

// Firmware from this version on carries the extra settings of the "_FWv16Later" tables.
inline constexpr int kFirmwareWithLateSettings = 16;

// The custom table of a meter; null when the meter ID has none.
const _VKRFLexListBuffer* customTableFor(int meterID, int rfModuleUmu, int rfModuleSyuBT,
                                         const std::optional<std::string>& firmware);

// The user table of a meter; null for the Q-612 family and unknown meters.
const _VKRFLexListBuffer* userTableFor(int meterID);

}  // namespace meter
