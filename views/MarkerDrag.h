// The four meter-value markers of the graph and of the marker slider: their positions, the
// click order of their overlapping handles and the rules of a drag. Plain C++, so that the
// rules are the same in both views and can be checked without a mouse.
//
// Positions are delta EV on the −10 to +10 scale; x values are view coordinates of the plot,
// whose left edge lies at x = 20. A drag keeps CPM <= DRM <= 0 <= DRP <= CPP and the clipping
// points within the limits it is given.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "views/GraphDataObject.h"

namespace views {

enum class Marker { CPP = 0, CPM = 1, DRP = 2, DRM = 3 };

// "CPP", "CPM", "DRP" or "DRM", as the notification names spell them.
const char* markerName(Marker marker);

// Where a handle was drawn last, in view coordinates (bottom-left corner, width, height).
struct HandleRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const HandleRect&) const = default;
};

// The EV range of a drag: clipping points stay strictly inside it.
struct DragLimits {
  float lower = kMinDeltaEV;
  float upper = kMaxDeltaEV;
  static constexpr float kMinDeltaEV = -10;
  static constexpr float kMaxDeltaEV = 10;
};

// The limits a curve sets: from where it leaves its bottom plateau (the point before its first
// rise) to where it reaches its top plateau (its last rise), within the range. A curve without
// any rise (flat, one point, or empty) sets no limits: the whole range stays open.
DragLimits dragLimitsOfCurve(const GraphDataArray& curve);

class MarkerDrag {
public:
  // The plot's left edge and the EV scale's lowest value, which view x and delta EV share.
  static constexpr float kPlotLeft = 20;
  // How far inside a limit a clipping point stops.
  static constexpr float kLimitInset = 0.001f;

  MarkerDrag(float cpp, float cpm, float drp, float drm);

  float value(Marker marker) const { return _value[index(marker)]; }
  void setValue(Marker marker, float value) { _value[index(marker)] = value; }

  // Click rank, 1 = on top.
  int rank(Marker marker) const { return _rank[index(marker)]; }
  Marker markerOfRank(int rank) const;
  // The marker of that rank goes to the top; those above it move down one place.
  void sortClickNum(int rank);
  void bringToTop(Marker marker) { sortClickNum(rank(marker)); }

  const HandleRect& handleRect(Marker marker) const { return _rect[index(marker)]; }
  void setHandleRect(Marker marker, const HandleRect& rect) { _rect[index(marker)] = rect; }

  bool dragged(Marker marker) const { return _dragged[index(marker)]; }
  float mousePointX() const { return _mousePointX; }

  // A click in the handle strip at view x: the topmost handle whose rect holds x (edges
  // included, x only) starts being dragged and goes to the top. Answers that handle.
  std::optional<Marker> press(float x);
  // A drag step to view x over a plot gW wide: the first dragged handle (in the order CPM,
  // CPP, DRM, DRP) moves by the mouse's way and is held by the rules. Answers the handle
  // moved, none when no handle is being dragged.
  std::optional<Marker> drag(float x, float plotWidth, const DragLimits& limits);
  // The end of a drag: the handles that were dragged (in the order CPM, CPP, DRM, DRP), whose
  // flags are then cleared.
  std::vector<Marker> release();

  // The order in which a drag, a release and a hit test look at the handles.
  static constexpr std::array<Marker, 4> kServeOrder{Marker::CPM, Marker::CPP, Marker::DRM,
                                                     Marker::DRP};
  // The order in which the drawing looks at them.
  static constexpr std::array<Marker, 4> kDrawOrder{Marker::CPP, Marker::CPM, Marker::DRP,
                                                    Marker::DRM};

private:
  static constexpr int index(Marker marker) { return static_cast<int>(marker); }
  float limitX(float limit, float plotWidth) const;

  std::array<float, 4> _value{};
  std::array<int, 4> _rank{1, 4, 2, 3};
  std::array<HandleRect, 4> _rect{};
  std::array<bool, 4> _dragged{};
  float _mousePointX = 0;
};

}  // namespace views
