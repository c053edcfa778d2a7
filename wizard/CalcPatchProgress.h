// Moves a progress bar from shot to shot while the wizard measures its shots: the bar is cut
// into one equal share per shot, and a position within the current share gives the bar's
// value. Knows no widget: the owner hands it the function that shows a value.
#pragma once

#include <cstdint>
#include <functional>

class CalcPatchProgress {
public:
  // Shows a bar value from 0 to 100.
  using Indicator = std::function<void(double)>;

  virtual ~CalcPatchProgress() = default;

  void SetProgressIndicator(Indicator indicator) { _indicator = std::move(indicator); }
  // The number of shares; 0 counts as 1.
  void SetDivNum(std::int32_t count) { _divNum = count == 0 ? 1 : count; }
  void SetDivIndex(std::int32_t index) { _divIndex = index; }
  // p percent of the current share; nothing while no indicator is set.
  virtual void SetPos(std::int32_t p);

private:
  Indicator _indicator;
  std::int32_t _divNum = 1;
  std::int32_t _divIndex = 0;
};
