/*
 * Chooses the settings-description table for a meter from its ID, its two rfModule codes and its
 * firmware text. customTableFor settles the models with a single table in its first switch and
 * goes on to firmware and module only for ID 20; userTableFor needs the ID alone. The pointers
 * returned refer to constant global arrays, so callers own nothing and free nothing.
 */
#include "VKRFlexListBuffer.h"

namespace meter {

const std::vector<FlexListTableEntry>& allFlexListTables() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The entries point at the tables and don't copy their rows.
  static const std::vector<FlexListTableEntry> tables = {
      {"G_tFlexListBuffer_Custom_Q612D", G_tFlexListBuffer_Custom_Q612D},
      {"G_tFlexListBuffer_Custom_Q612CINE", G_tFlexListBuffer_Custom_Q612CINE},
      {"G_tFlexListBuffer_Custom_Q314D", G_tFlexListBuffer_Custom_Q314D},
      {"G_tFlexListBuffer_Custom_Q314DR", G_tFlexListBuffer_Custom_Q314DR},
      {"G_tFlexListBuffer_Custom_Q314DR_EL", G_tFlexListBuffer_Custom_Q314DR_EL},
      {"G_tFlexListBuffer_Custom_Q314DR_PX", G_tFlexListBuffer_Custom_Q314DR_PX},
      {"G_tFlexListBuffer_Custom_Q905D", G_tFlexListBuffer_Custom_Q905D},
      {"G_tFlexListBuffer_Custom_Q905D_FWv16Later", G_tFlexListBuffer_Custom_Q905D_FWv16Later},
      {"G_tFlexListBuffer_Custom_Q905D_PW", G_tFlexListBuffer_Custom_Q905D_PW},
      {"G_tFlexListBuffer_Custom_Q905D_PW_FWv16Later",
       G_tFlexListBuffer_Custom_Q905D_PW_FWv16Later},
      {"G_tFlexListBuffer_Custom_Q905D_ELPX", G_tFlexListBuffer_Custom_Q905D_ELPX},
      {"G_tFlexListBuffer_Custom_Q905D_ELPX_FWv16Later",
       G_tFlexListBuffer_Custom_Q905D_ELPX_FWv16Later},
      {"G_tFlexListBuffer_Custom_Q905D_GX", G_tFlexListBuffer_Custom_Q905D_GX},
      {"G_tFlexListBuffer_Custom_Q905D_GX_FWv16Later",
       G_tFlexListBuffer_Custom_Q905D_GX_FWv16Later},
      {"G_tFlexListBuffer_Custom_Q905D_BR", G_tFlexListBuffer_Custom_Q905D_BR},
      {"G_tFlexListBuffer_Custom_Q905D_BR_FWv16Later",
       G_tFlexListBuffer_Custom_Q905D_BR_FWv16Later},
      {"G_tFlexListBuffer_User_Q314D_DR", G_tFlexListBuffer_User_Q314D_DR},
      {"G_tFlexListBuffer_User_Q905D_DR", G_tFlexListBuffer_User_Q905D_DR},
  };
  return tables;
}

std::size_t flexListRowCount(const _VKRFLexListBuffer* table) {
  std::size_t n = 0;
  // A null table, which both choosers return for an unknown meter, counts as no rows.
  if (table)
    while (table[n].key) ++n;
  return n;
}

int firmwareVersionNumber(const std::optional<std::string>& firmware) {
  if (!firmware) return 0;
  int value = 0;
  for (char c : *firmware) {
    if (c < '0' || c > '9') break;
    // At 100000000 one more digit still gives at most 1000000009, which fits an int; anything
    // larger ends the loop first.
    if (value > 100000000) break;  // far beyond any version; keeps the sum in range
    value = value * 10 + (c - '0');
  }
  return value;
}

const _VKRFLexListBuffer* customTableFor(int meterID, int rfModuleUmu, int rfModuleSyuBT,
                                         const std::optional<std::string>& firmware) {
  switch (meterID) {
    case 2:
      return G_tFlexListBuffer_Custom_Q612D;
    case 3:
      return G_tFlexListBuffer_Custom_Q612CINE;
    case 10:
      return G_tFlexListBuffer_Custom_Q314D;
    case 11:
      return G_tFlexListBuffer_Custom_Q314DR;
    case 12:
      return G_tFlexListBuffer_Custom_Q314DR_EL;
    case 13:
      return G_tFlexListBuffer_Custom_Q314DR_PX;
    // The only ID that leaves the switch and needs the firmware and module below.
    case 20:
      break;
    default:
      return nullptr;
  }
  const bool late = firmwareVersionNumber(firmware) >= kFirmwareWithLateSettings;
  // With 0 here rfModuleSyuBT isn't looked at. Otherwise firmware "16" with module 4 gives the
  // late GX table, and "15" the plain GX one.
  if (rfModuleUmu == 0)
    return late ? G_tFlexListBuffer_Custom_Q905D_FWv16Later : G_tFlexListBuffer_Custom_Q905D;
  switch (rfModuleSyuBT) {
    case 5:
      return late ? G_tFlexListBuffer_Custom_Q905D_BR_FWv16Later
                  : G_tFlexListBuffer_Custom_Q905D_BR;
    case 4:
      return late ? G_tFlexListBuffer_Custom_Q905D_GX_FWv16Later
                  : G_tFlexListBuffer_Custom_Q905D_GX;
    case 1:
      return late ? G_tFlexListBuffer_Custom_Q905D_ELPX_FWv16Later
                  : G_tFlexListBuffer_Custom_Q905D_ELPX;
    // Codes without a case of their own also get a table, so ID 20 never gives null.
    default:
      return late ? G_tFlexListBuffer_Custom_Q905D_PW_FWv16Later
                  : G_tFlexListBuffer_Custom_Q905D_PW;
  }
}

const _VKRFLexListBuffer* userTableFor(int meterID) {
  if (meterID >= 10 && meterID <= 13) return G_tFlexListBuffer_User_Q314D_DR;
  if (meterID == 20) return G_tFlexListBuffer_User_Q905D_DR;
  return nullptr;
}

}  // namespace meter
