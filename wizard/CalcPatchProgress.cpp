/*
 * Maps a position within one share onto the whole bar.
 */
#include "wizard/CalcPatchProgress.h"

void CalcPatchProgress::SetPos(std::int32_t p) {
  if (!_indicator) return;
  const double share = 100.0 / _divNum;
  // With 4 shares, index 2 and p 50 this is 12.5 + 50 = 62.5.
  _indicator(p * share / 100.0 + _divIndex * share);
}
