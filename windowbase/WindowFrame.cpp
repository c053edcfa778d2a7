/*
 * Stores a window's geometry as an array of four doubles and reads it back. Reading checks every
 * element before the window is touched, so a bad entry changes nothing.
 */
#include "windowbase/WindowFrame.h"

#include <QRect>
#include <QWidget>

#include <cmath>

namespace app {

namespace {

// A frame beyond this is not one a window of ours had.
constexpr double kLargestCoordinate = 100000;

}  // namespace

void storeWindowFrame(platform::Preferences& preferences, const std::string& key,
                      const QWidget& window) {
  const QRect frame = window.geometry();
  preferences.setObject(
      key, platform::Preferences::Array{double(frame.x()), double(frame.y()), double(frame.width()),
                                        double(frame.height())});
}

bool retrieveWindowFrame(const platform::Preferences& preferences, const std::string& key,
                         QWidget& window) {
  const auto frame = preferences.arrayForKey(key);
  if (!frame || frame->size() != 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    if (!(*frame)[i].is_number()) return false;
    v[i] = (*frame)[i].get<double>();
    // NaN compares false with everything, so the limit alone would let it through to the int
    // casts.
    if (!std::isfinite(v[i]) || std::fabs(v[i]) > kLargestCoordinate) return false;
  }
  // Checked before the casts: 0.5 would turn into a width of 0.
  if (v[2] < 1 || v[3] < 1) return false;
  window.setGeometry(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
  return true;
}

}  // namespace app
