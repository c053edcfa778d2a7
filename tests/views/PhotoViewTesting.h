// What the photo-view tests share: notifications recorded by name, clicks and samples at
// unflipped points, and photographs of known size and orientation.
#pragma once

#include "platform/NotificationCenter.h"
#include "views/ViewSupport.h"

#include "TempDir.h"
#include "TestPhotos.h"
#include "ViewProbe.h"

#include <QColor>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace photo_test {

// Records, in order, the notifications of the given names that the object posts; the hook
// runs inside the post, as a window's observer would.
class Recorder {
public:
  Recorder(const void* object, const std::vector<std::string>& names,
           std::function<void(const std::string&)> hook = {})
      : _hook(std::move(hook)) {
    for (const std::string& name : names)
      _tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name,
          [this](const platform::Notification& n) {
            posted.push_back(n.name);
            if (_hook) _hook(n.name);
          },
          object));
  }
  std::vector<std::string> take() { return std::exchange(posted, {}); }

  std::vector<std::string> posted;

private:
  std::function<void(const std::string&)> _hook;
  std::vector<platform::ObserverToken> _tokens;
};

inline QPoint qtPoint(const QWidget& view, const QPointF& unflipped) {
  return views::fromUnflipped(unflipped, view.height()).toPoint();
}

inline void clickAt(QWidget& view, const QPointF& unflipped) {
  QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, qtPoint(view, unflipped));
}

// Only what the view draws itself, not the window background behind it.
inline QImage rendered(QWidget& view) {
  return viewprobe::render(view, Qt::transparent);
}

// The pixel whose area holds the unflipped point.
inline QColor sample(const QImage& image, const QPointF& unflipped) {
  return image.pixelColor(static_cast<int>(unflipped.x()),
                          static_cast<int>(image.height() - unflipped.y()));
}

inline bool near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// A photograph of one flat colour, seen as width x height, stored under the orientation.
inline std::filesystem::path flatPhoto(const vkr_test::TempDir& dir, const std::string& name,
                                       int width, int height, QColor colour, int orientation = 1) {
  vkr_test::RgbImage picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = picture.at(x, y);
      p[0] = static_cast<std::uint8_t>(colour.red());
      p[1] = static_cast<std::uint8_t>(colour.green());
      p[2] = static_cast<std::uint8_t>(colour.blue());
    }
  const auto path = dir / name;
  vkr_test::ExifSpec exif;
  exif.orientation(orientation);
  const bool ok = path.extension() == ".tif" ? vkr_test::writeTiff(path, picture.view(), exif)
                                             : vkr_test::writeJpeg(path, picture.view(), exif);
  return ok ? path : std::filesystem::path();
}

}  // namespace photo_test
