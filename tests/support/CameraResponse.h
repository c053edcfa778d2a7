// A camera of known response for the tests that make profiles from rendered photographs:
// the level it gives an exposure, where each patch of a step target or chart lies in EV from
// the shot's exposure, and so the grey levels a shot of the target shows. A profile made
// from such shots is checked against the response, never against the program's own figures.
#pragma once

#include <array>
#include <cmath>
#include <vector>

namespace vkr_test {

// The camera: the level of an exposure x EV from the meter's setting, straight through the
// mid-tones and bending softly into black and white beyond the levels kKnee from them. The
// charts' patches lie up to 1.8 EV apart, and a curve through so few points is drawn straight
// between them: on a straight response that stays true, so what the runs measure is the
// wizard's work, not the chart's coarseness.
struct CameraResponse {
  double perEv = 33;
  static constexpr double kCentre = 118, kKnee = 5;
  double level(double x) const {
    const double straight = kCentre + perEv * x;
    if (straight < kKnee) return kKnee * std::exp((straight - kKnee) / kKnee);
    if (straight > 255 - kKnee) return 255 - kKnee * std::exp((255 - kKnee - straight) / kKnee);
    return straight;
  }
  // For levels on the straight part, where every meter value lies.
  double ev(double level) const { return (level - kCentre) / perEv; }
};

// Where each point of a shot's curve lies, in EV from the shot's exposure, by the patch type
// of the element: the step targets a sixth of a stop apart, the charts by their printed
// densities.
inline std::vector<double> pointEvs(int target) {
  std::vector<double> steps;
  double start = 0;
  switch (target) {
    case 1:
      steps.assign(7, 1.0 / 6.0);
      start = -2.0 / 3.0;
      break;
    case 3:
      steps = {0, 1.4238, 1.1353, 0.8727, 0.7072, 0.6069};
      start = -2.42295;
      break;
    case 6:
      steps = {0, 1.771, 1.2158, 0.4701, 0.4689, 0.7275, 0.6489};
      start = -2.9786;
      break;
    default:
      steps.assign(25, 1.0 / 6.0);
      start = -13.0 / 6.0;
      break;
  }
  std::vector<double> evs;
  double x = start;
  for (double step : steps) evs.push_back(x += step);
  return evs;
}

// The grey levels of a shot `exposure` EV from the meter's setting, in the renderer's
// reading order for its kind of target `patchType`: the measurement numbers the patches from
// the brightest, and the 7-patch chart (kind 6) puts its top patch first.
inline std::vector<int> shotLevels(int target, int patchType, const CameraResponse& response,
                                   double exposure) {
  const std::vector<double> evs = pointEvs(target);
  const int n = static_cast<int>(evs.size());
  std::vector<int> levels(n, 0);
  for (int k = 0; k < n; ++k) {
    const int reading = patchType == 6 ? std::array{1, 2, 3, 0, 4, 5, 6}[k] : k;
    levels[reading] = static_cast<int>(std::lround(response.level(evs[n - 1 - k] + exposure)));
  }
  return levels;
}

}  // namespace vkr_test
