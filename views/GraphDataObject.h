// One point of a graph curve, and the curve arrays built from the engine's curve sets.
//
// A curve array lists its points in drawing order; consecutive points with the same component
// form one polyline and a change of component starts the next one.
#pragma once

#include "VKRLib_Buffer.h"
#include "VKRLib_CnvPolyLine.h"

#include <vector>

class GraphDataObject {
public:
  GraphDataObject() = default;
  GraphDataObject(float level, float deltaEV, int component)
      : _level(level), _deltaEV(deltaEV), _component(component) {}

  void setLevel(float level) { _level = level; }
  void setDeltaEV(float deltaEV) { _deltaEV = deltaEV; }
  void setComponent(int component) { _component = component; }
  float getLevel() const { return _level; }
  float getDeltaEv() const { return _deltaEV; }
  int getComponent() const { return _component; }

private:
  float _level = 0;
  float _deltaEV = 0;
  int _component = 0;
};

using GraphDataArray = std::vector<GraphDataObject>;

namespace views {

// The curve array of an engine curve set: for polyline k and each of its points in order one
// point with delta EV = x, level = y (both narrowed to float) and component k.
GraphDataArray graphDataFromCurveSet(const VKRLib_Buffer<VKRLib_CnvPolyLine>& curves);

}  // namespace views
