// Pictures and mouse positions of the views in their own unflipped coordinates, and a
// recorder of the notifications they post.
#pragma once

#include "platform/NotificationCenter.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace viewprobe {

// The view drawn on a plain background (no window background of its own).
inline QImage render(QWidget& view, QColor background = Qt::white) {
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(background);
  view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// The pixel whose bottom-left corner lies at the unflipped point (x, y).
inline QColor pixel(const QImage& image, int x, int y) {
  return image.pixelColor(x, image.height() - 1 - y);
}

// The Qt position of an unflipped point of the view.
inline QPoint at(const QWidget& view, float x, float y) {
  return QPoint(static_cast<int>(std::lround(x)), view.height() - static_cast<int>(std::lround(y)));
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 2) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

inline std::string describe(const QColor& c) {
  return "rgba(" + std::to_string(c.red()) + "," + std::to_string(c.green()) + "," +
         std::to_string(c.blue()) + "," + std::to_string(c.alpha()) + ")";
}

#define EXPECT_COLOR_NEAR(actual, expected)          \
  EXPECT_TRUE(viewprobe::near((actual), (expected))) \
      << viewprobe::describe(actual) << " is not " << viewprobe::describe(expected)

// A view that counts its paint events.
template <class View>
struct Counting : View {
  int paints = 0;
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    View::paintEvent(event);
  }
};

// A view shown on the offscreen screen, so that it paints and takes mouse events as in a window.
template <class View>
struct Shown {
  explicit Shown(int width, int height) {
    view.resize(width, height);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view, 30000));
  }
  View view;
};

// Records every notification of the names given, with whatever the observer reads when it is
// called.
class Recorder {
public:
  using Reader = std::function<std::string()>;
  Recorder(const std::vector<std::string>& names, Reader reader = {}) : _reader(std::move(reader)) {
    for (const auto& name : names)
      _tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, [this](const platform::Notification& n) {
            posted.push_back(n.name);
            objects.push_back(n.object);
            if (_reader) read.push_back(_reader());
          }));
  }
  std::vector<std::string> posted;
  std::vector<const void*> objects;
  std::vector<std::string> read;

private:
  Reader _reader;
  std::vector<platform::ObserverToken> _tokens;
};

}  // namespace viewprobe
