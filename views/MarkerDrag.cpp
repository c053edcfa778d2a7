/*
 * Turns mouse x positions into marker values under ordering and range rules, without drawing or
 * posting anything itself. A press picks the topmost handle from the rectangles stored at the last
 * draw, each drag step moves the flagged handle, and a release clears the flags. The steps share
 * _mousePointX, the x from which the next movement is measured, so a press has to come before the
 * first drag.
 */
#include "views/MarkerDrag.h"

#include <algorithm>

namespace views {

// For levels 0, 0, 10, 200, 255, 255 the first rise is at index 2 and the last at index 4, so the
// limits are the delta EV of points 1 and 4, cut to -10 and +10.
DragLimits dragLimitsOfCurve(const GraphDataArray& curve) {
  DragLimits limits;
  const std::size_t n = curve.size();
  std::size_t firstRise = 0, lastRise = 0;
  for (std::size_t i = 1; i < n; ++i)
    if (curve[i].getLevel() > curve[i - 1].getLevel()) {
      firstRise = i;
      break;
    }
  // A curve that never rises has no plateaus to hold the clipping points to.
  if (firstRise == 0) return limits;
  // At least one rise exists here, so n - 1 cannot wrap round and the search is sure to set
  // lastRise.
  for (std::size_t i = n - 1; i >= 1; --i)
    if (curve[i].getLevel() > curve[i - 1].getLevel()) {
      lastRise = i;
      break;
    }
  limits.upper = std::min(curve[lastRise].getDeltaEv(), DragLimits::kMaxDeltaEV);
  limits.lower = std::max(curve[firstRise - 1].getDeltaEv(), DragLimits::kMinDeltaEV);
  return limits;
}

const char* markerName(Marker marker) {
  switch (marker) {
    case Marker::CPP:
      return "CPP";
    case Marker::CPM:
      return "CPM";
    case Marker::DRP:
      return "DRP";
    case Marker::DRM:
      return "DRM";
  }
  return "";
}

MarkerDrag::MarkerDrag(float cpp, float cpm, float drp, float drm) {
  setValue(Marker::CPP, cpp);
  setValue(Marker::CPM, cpm);
  setValue(Marker::DRP, drp);
  setValue(Marker::DRM, drm);
}

Marker MarkerDrag::markerOfRank(int rank) const {
  for (Marker marker : kServeOrder)
    if (this->rank(marker) == rank) return marker;
  return Marker::CPP;
}

// From the starting ranks CPP 1, DRP 2, DRM 3, CPM 4, raising rank 3 gives DRM 1, CPP 2, DRP 3 and
// leaves CPM at 4. The ranks stay a permutation of 1 to 4 as long as the argument is one of them.
void MarkerDrag::sortClickNum(int rank) {
  for (int& r : _rank) {
    if (r == rank)
      r = 1;
    else if (r < rank)
      ++r;
  }
}

std::optional<Marker> MarkerDrag::press(float x) {
  _mousePointX = x;
  for (int k = 1; k <= 4; ++k) {
    const Marker marker = markerOfRank(k);
    const HandleRect& rect = handleRect(marker);
    if (rect.x <= x && x <= rect.x + rect.width) {
      _dragged[index(marker)] = true;
      // Ranks change here, so the loop has to end with this hit.
      sortClickNum(k);
      return marker;
    }
  }
  return std::nullopt;
}

float MarkerDrag::limitX(float limit, float plotWidth) const {
  return kPlotLeft + (limit - DragLimits::kMinDeltaEV) * plotWidth /
                         (DragLimits::kMaxDeltaEV - DragLimits::kMinDeltaEV);
}

std::optional<Marker> MarkerDrag::drag(float x, float plotWidth, const DragLimits& limits) {
  const float dx = x - _mousePointX;
  _mousePointX = x;
  std::optional<Marker> served;
  for (Marker marker : kServeOrder)
    if (dragged(marker)) {
      served = marker;
      break;
    }
  if (!served) return std::nullopt;

  // Pixels become EV: with a plot 400 wide, 20 pixels are 1 EV. The width must not be 0.
  const float d = dx * (DragLimits::kMaxDeltaEV - DragLimits::kMinDeltaEV) / plotWidth;
  const float centreX = kPlotLeft + plotWidth / 2;
  float v = value(*served) + d;
  // Each marker has two tests; when both apply the second decides. Moving the drag reference
  // to the limit's x lets the marker follow the mouse as soon as it turns back.
  switch (*served) {
    case Marker::CPM:
      // With a lower limit of -6 and a plot 400 wide, a step to -7 ends at -5.999 and the
      // reference moves to x = 100.
      if (v < limits.lower) {
        v = limits.lower + kLimitInset;
        _mousePointX = limitX(limits.lower, plotWidth);
      }
      if (v > value(Marker::DRM)) {
        v = value(Marker::DRM);
        _mousePointX = handleRect(Marker::DRM).x - 1;
      }
      break;
    case Marker::CPP:
      // The mirror of CPM: the limit first and DRP last, so that CPP never ends below DRP
      // even when the curve's top plateau begins left of DRP.
      if (v > limits.upper) {
        v = limits.upper - kLimitInset;
        _mousePointX = limitX(limits.upper, plotWidth);
      }
      if (v < value(Marker::DRP)) {
        v = value(Marker::DRP);
        _mousePointX = handleRect(Marker::DRP).x + 3;
      }
      break;
    case Marker::DRM:
      if (v < value(Marker::CPM)) {
        v = value(Marker::CPM);
        _mousePointX = handleRect(Marker::CPM).x + 3;
      }
      // Zero is tested last, so DRM never ends above 0 even when CPM is.
      if (v > 0) {
        v = 0;
        _mousePointX = centreX;
      }
      break;
    case Marker::DRP:
      if (v < 0) {
        v = 0;
        _mousePointX = centreX;
      }
      if (v > value(Marker::CPP)) {
        v = value(Marker::CPP);
        _mousePointX = handleRect(Marker::CPP).x - 1;
      }
      break;
  }
  setValue(*served, v);
  return served;
}

std::vector<Marker> MarkerDrag::release() {
  std::vector<Marker> ended;
  for (Marker marker : kServeOrder)
    if (dragged(marker)) ended.push_back(marker);
  _dragged.fill(false);
  return ended;
}

}  // namespace views
