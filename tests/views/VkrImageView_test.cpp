/*
 * Drives a VkrImageView inside an exposed host window with real and synthetic mouse events, then
 * checks its geometry, its rendered pixels and its cornersChanged signals. Two coordinate systems
 * meet here: handles and mouse positions are view points with the origin at the bottom left, while
 * the corner points the view takes and returns are full-size image pixels with the origin at the
 * top left. Tests load a photograph first, place the handles with initPoint or setCornerPoints,
 * and then drag or render.
 */
#include "views/VkrImageView.h"

#include "PhotoViewTesting.h"
#include "TargetRenderer.h"
#include "VKRLib_Image.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using photo_test::rendered;
using photo_test::sample;

namespace {

constexpr int kViewWidth = 400;
constexpr int kViewHeight = 300;

// Counts the paint events the action causes in the view. Events already queued are processed first
// and the count reset, so earlier updates are not charged to the action. The filter returns false
// to let each event through to the view. Qt may merge several updates into one paint, so callers
// can rely on zero or more than zero, not on an exact number.
int paintCount(QWidget& view, const std::function<void()>& action) {
  struct Watch : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++count;
      return false;
    }
  } watch;
  view.installEventFilter(&watch);
  QApplication::processEvents();
  watch.count = 0;
  action();
  QApplication::processEvents();
  view.removeEventFilter(&watch);
  return watch.count;
}

// The photograph's size as the wizard reads it: through the engine, in display orientation.
QSizeF pixelSize(const std::filesystem::path& path) {
  VKRLib_ImageReader_Mac reader;
  VKRLib_Rect rect;
  double scale = 0;
  // A failed read gives a default QSizeF, which is -1 by -1, so it can't equal the size a test
  // expects.
  if (reader.Read(path.wstring(), 0, 0, 0, &rect, &scale) != 0) return {};
  std::uint32_t w = 0, h = 0;
  reader.GetWidth(&w);
  reader.GetHeight(&h);
  return QSizeF(w, h);
}

class PhotoView : public ::testing::Test {
protected:
  void SetUp() override {
    view.resize(kViewWidth, kViewHeight);
    host.resize(kViewWidth, kViewHeight);
    host.show();
    // Paint counts need an exposed window, because Qt sends no paint events to a hidden one.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, 30000));
    handle = view.handleSize();
    // The overlap test clicks 2 points to the side of two handle centres, so half a handle must be
    // wider than that.
    ASSERT_GT(handle.width(), 4);
    slider.setRange(0, 100);
    // 50 is the neutral brightness, at which the photograph's levels are shown unchanged.
    slider.setValue(50);
    view.setBrightSlider(&slider);
  }

  // Shows a photograph of the quarters picture, width x height as seen, stored under the
  // orientation.
  void show(int width, int height, int orientation = 1, const char* name = "shot.jpg") {
    const auto path = dir / name;
    vkr_test::ExifSpec exif;
    exif.orientation(orientation);
    ASSERT_TRUE(vkr_test::writeJpeg(path, vkr_test::quarters(width, height).view(), exif));
    const QSizeF size = pixelSize(path);
    // Width and height are as seen, so this also proves that the orientation was applied. A failed
    // ASSERT leaves only this function and the calling test runs on.
    ASSERT_EQ(size, QSizeF(width, height));
    view.setImageByFilePath(QString::fromStdString(path.string()), size);
  }

  QPoint qt(const QPointF& unflipped) { return photo_test::qtPoint(view, unflipped); }
  void press(const QPointF& p) { QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, qt(p)); }
  void release(const QPointF& p) {
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, qt(p));
  }
  // Sends the move directly with a fractional position, where press and release go through whole
  // points. At 400 points for 1500 pixels one point is 3.75 pixels, so rounding here would spoil
  // the checks to 0.01 pixel. A move reports no button of its own, only the left one as held.
  // sendEvent delivers at once, so the corner can be read straight after.
  void dragTo(const QPointF& p) {
    const QPointF local = views::fromUnflipped(p, view.height());
    QMouseEvent move(QEvent::MouseMove, local, view.mapToGlobal(local), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
  }
  QPointF corner(int c) { return view.viewCorner(c); }
  // The corner in image pixels, top-left origin, from a view position.
  QPointF imagePixels(const QPointF& p) {
    // Inverse of the placing of a corner in the view. For 1500 x 1000 the ratio is 0.26667 and the
    // rectangle starts at y = 16.667, so (150, 200) gives x = 150 / 0.26667 = 562.5 and y = 1000 -
    // 183.333 / 0.26667 = 312.5.
    const QRectF r = view.imageViewRect();
    const float ratio = view.viewImageRatio();
    return QPointF((p.x() - r.x()) / ratio, view.imageSize().height() - (p.y() - r.y()) / ratio);
  }
  // An opaque pixel of a handle's art, and whether it shows where the handle of the corner
  // would be drawn.
  bool handleShown(const QImage& shown, int c) {
    // The corner's number selects the picture, so each handle is compared with its own art. If no
    // pixel is fully opaque, the answer is false.
    const QImage art(QStringLiteral(":/views/point%1.png").arg(c));
    for (int y = 0; y < art.height(); ++y)
      for (int x = 0; x < art.width(); ++x)
        if (art.pixelColor(x, y).alpha() == 255) {
          // Centre of the art pixel in unflipped view coordinates. The art's rows run downwards,
          // so row 0 lies half a point below the handle's top edge. The handle's origin is
          // truncated to a whole point, which keeps art and screen pixels aligned and allows an
          // exact colour comparison. Only the first opaque pixel decides.
          const QPointF at(
              std::trunc(corner(c).x() - handle.width() / 2) + x + 0.5,
              std::trunc(corner(c).y() - handle.height() / 2) + art.height() - y - 0.5);
          return sample(shown, at) == art.pixelColor(x, y);
        }
    return false;
  }

  vkr_test::TempDir dir;
  // Declared before the view so that it is destroyed after it. The view then removes itself from
  // its parent; in the other order the host would delete a child that is a member of this fixture.
  QWidget host;
  VkrImageView view{&host};
  QSlider slider;
  QSizeF handle;
  // Needs the view to exist already, so it must stay below it.
  QSignalSpy changed{&view, &VkrImageView::cornersChanged};
};

// The smaller of the two side ratios wins and the other side is centred. For 1500 x 1000 that is
// min(400 / 1500, 300 / 1000) = 0.2667, which leaves (300 - 266.67) / 2 = 16.67 below. The turned
// case is stored on its side and must give the same result as the upright portrait.
TEST_F(PhotoView, FitsThePhotographAndCentresIt) {
  struct Case {
    const char* name;
    int width, height, orientation;
    float ratio;
    QRectF rect;
  } cases[] = {
      {"landscape.jpg", 1500, 1000, 1, 400.0f / 1500, QRectF(0, 50.0 / 3, 400, 800.0 / 3)},
      {"portrait.jpg", 1000, 1500, 1, 0.2f, QRectF(100, 0, 200, 300)},
      {"turned.jpg", 1000, 1500, 6, 0.2f, QRectF(100, 0, 200, 300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show(c.width, c.height, c.orientation, c.name);
    EXPECT_FLOAT_EQ(view.viewImageRatio(), c.ratio);
    const QRectF r = view.imageViewRect();
    EXPECT_NEAR(r.x(), c.rect.x(), 1e-4);
    EXPECT_NEAR(r.y(), c.rect.y(), 1e-4);
    EXPECT_NEAR(r.width(), c.rect.width(), 1e-3);
    EXPECT_NEAR(r.height(), c.rect.height(), 1e-3);
    // Drawn upright: red at the upper left, blue at the lower right, nothing outside.
    const QImage shown = rendered(view);
    // JPEG loss shifts the colours, hence the wide tolerance.
    EXPECT_TRUE(photo_test::near(sample(shown, {r.x() + 5, r.y() + r.height() - 5}), Qt::red, 40));
    EXPECT_TRUE(photo_test::near(sample(shown, {r.x() + r.width() - 5, r.y() + 5}), Qt::blue, 40));
    // The landscape case fills the whole width and has no side margin to sample.
    if (r.x() > 2) {
      EXPECT_EQ(sample(shown, {r.x() - 2, 150}).alpha(), 0);
    }
  }
}

TEST_F(PhotoView, FullSizePhotographGivesTheRatioOfItsPixels) {
  // 6000 x 4000 in 400 x 300: min(0.0667, 0.075), a rectangle 400 x 266.7 at y = 16.7.
  show(6000, 4000);
  EXPECT_FLOAT_EQ(view.viewImageRatio(), 400.0f / 6000.0f);
  EXPECT_NEAR(view.imageViewRect().y(), 16.667, 1e-3);
  EXPECT_NEAR(view.imageViewRect().height(), 266.667, 1e-3);
  // Corners answer full-size pixels whatever size the picture was decoded at.
  view.setCornerPoints({600, 400}, {5400, 400}, {5400, 3600}, {600, 3600});
  EXPECT_EQ(view.topRightPoint(), QPointF(5400, 400));
  // 5400 / 15 = 360 across. The point is 4000 - 400 = 3600 pixels above the bottom edge, so 240
  // points above the rectangle's lower edge at 16.667.
  EXPECT_NEAR(corner(VkrImageView::kTopRight).x(), 360, 1e-3);
  EXPECT_NEAR(corner(VkrImageView::kTopRight).y(), 16.667 + 3600 / 15.0, 1e-3);
}

TEST_F(PhotoView, WithoutAPhotographTheRectangleIsForThreeThousandByTwoThousand) {
  view.calcImageViewRect();
  EXPECT_FLOAT_EQ(view.viewImageRatio(), 400.0f / 3000.0f);
  EXPECT_NEAR(view.imageViewRect().y(), 50.0 / 3, 1e-4);
  EXPECT_NEAR(view.imageViewRect().height(), 800.0 / 3, 1e-3);
  // Nothing is drawn, at any brightness.
  for (int v : {50, 0, 100}) {
    // The ends of the slider matter because there the grey fill is strongest when a photograph is
    // present.
    slider.setValue(v);
    const QImage shown = rendered(view);
    EXPECT_EQ(sample(shown, {200, 150}).alpha(), 0) << v;
  }
}

TEST_F(PhotoView, SizeOfZeroOrLessIsNoImage) {
  show(1500, 1000);
  const auto path = QString::fromStdString((dir / "shot.jpg").string());
  // NaN is among the sizes because each ordered comparison with it is false, so a plain "zero or
  // less" test would let it pass.
  for (QSizeF size : {QSizeF(0, 0), QSizeF(1500, 0), QSizeF(-1, 1000), QSizeF(NAN, 1000)}) {
    SCOPED_TRACE(size.width());
    view.setImageByFilePath(path, size);
    EXPECT_FALSE(view.imagePath().has_value());
    EXPECT_FLOAT_EQ(view.viewImageRatio(), 400.0f / 3000.0f);
    view.initPoint();
    view.setNowPoint();
    for (QPointF p : {view.topLeftPoint(), view.topRightPoint(), view.bottomRightPoint(),
                      view.bottomLeftPoint()}) {
      // A ratio derived from a zero or NaN size would turn the corners into infinities or NaN.
      EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
    }
    EXPECT_EQ(sample(rendered(view), {200, 150}).alpha(), 0);
  }
}

TEST_F(PhotoView, NoPictureNoBrightnessFill) {
  show(1500, 1000);
  slider.setValue(100);
  // Shows that the point is painted while there is a photograph, so the zeros below come from its
  // removal.
  EXPECT_GT(sample(rendered(view), {200, 150}).alpha(), 0);
  view.setImageByFilePath(QString(), QSizeF());
  for (int v : {100, 0}) {
    slider.setValue(v);
    const QImage shown = rendered(view);
    EXPECT_EQ(sample(shown, {200, 150}).alpha(), 0) << v;
    EXPECT_EQ(sample(shown, {200, 30}).alpha(), 0) << v;
  }
}

// Above 50 the fill v / 50 - 1 has the photograph added to it; below 50 the inverted photograph is
// taken away. Grey 26 at 100 gives 0.5 + 3 * 0.102 = 0.806, about 205 of 255. Results past either
// end are cut, as with 102 at 100, which would reach 1.7.
TEST_F(PhotoView, BrightnessCompositesThePhotographOverAGreyFill) {
  struct Case {
    int v;
    int grey;      // the photograph's level
    double shown;  // expected level, 0 to 1
  } cases[] = {
      {50, 128, 128 / 255.0},
      {100, 26, 0.5 + 3 * 26 / 255.0},        // fill 0.5, added at 1, 1, 1
      {0, 230, 0.5 - 3 * (1 - 230 / 255.0)},  // fill 0.5, taken away at 1, 1, 1
      {55, 128, 0.05 + 1.3 * 128 / 255.0},    // fill 0.05, added at 1, 0.15, 0.15
      {45, 128, 0.95 - 1.3 * (1 - 128 / 255.0)},
      {100, 102, 1.0},  // cut at white
      {0, 100, 0.0},    // cut at black
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "v " << c.v << " grey " << c.grey);
    // A flat colour keeps scaling from changing the level that is sampled.
    const auto path = photo_test::flatPhoto(dir, "grey" + std::to_string(c.grey) + ".tif", 300, 200,
                                            QColor(c.grey, c.grey, c.grey));
    ASSERT_FALSE(path.empty());
    view.setImageByFilePath(QString::fromStdString(path.string()), QSizeF(300, 200));
    slider.setValue(c.v);
    const QColor shown = sample(rendered(view), view.imageViewRect().center());
    EXPECT_NEAR(shown.red(), c.shown * 255, 1.5);
    EXPECT_EQ(shown.red(), shown.blue());
  }
}

TEST_F(PhotoView, DefaultCornersSurroundTheCentreAndAreDrawnThere) {
  show(1500, 1000);
  view.initPoint();
  // The centre of 400 x 300 is (200, 150), and each corner lies 50 points from it both ways.
  EXPECT_EQ(corner(VkrImageView::kTopLeft), QPointF(150, 200));
  EXPECT_EQ(corner(VkrImageView::kTopRight), QPointF(250, 200));
  EXPECT_EQ(corner(VkrImageView::kBottomRight), QPointF(250, 100));
  EXPECT_EQ(corner(VkrImageView::kBottomLeft), QPointF(150, 100));
  const QImage shown = rendered(view);
  for (int c = VkrImageView::kTopLeft; c <= VkrImageView::kBottomLeft; ++c)
    EXPECT_TRUE(handleShown(shown, c)) << c;
}

TEST_F(PhotoView, DraggedCornerStaysOnTheClosedImageAndIsReportedOnRelease) {
  show(1500, 1000);
  view.initPoint();
  const QRectF r = view.imageViewRect();
  press({250, 200});
  EXPECT_EQ(view.pointed(), VkrImageView::kTopRight);
  dragTo({600, 220});
  // Each axis is limited on its own: x stops at the right edge, 400, while y keeps 220.
  EXPECT_EQ(corner(VkrImageView::kTopRight), QPointF(r.x() + r.width(), 220));
  dragTo({390, 299});
  // The top edge is 16.667 + 266.667 = 283.333, so 299 is cut to that.
  EXPECT_EQ(corner(VkrImageView::kTopRight), QPointF(390, r.y() + r.height()));
  // Only the dragged handle is drawn while dragging.
  const QImage dragging = rendered(view);
  EXPECT_TRUE(handleShown(dragging, VkrImageView::kTopRight));
  EXPECT_FALSE(handleShown(dragging, VkrImageView::kTopLeft));
  dragTo({600, 220});
  // Moves send nothing; the release does.
  EXPECT_EQ(changed.count(), 0);
  release({600, 220});
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).value<VkrImageView*>(), &view);
  EXPECT_EQ(view.pointed(), VkrImageView::kNone);
  EXPECT_TRUE(handleShown(rendered(view), VkrImageView::kTopLeft));

  // Full-size pixels, top-left origin: the right edge is the photograph's width.
  const QPointF tr = view.topRightPoint();
  EXPECT_NEAR(tr.x(), 1500, 1e-3);
  EXPECT_NEAR(tr.y(), imagePixels(QPointF(400, 220)).y(), 1e-2);
  // initPoint places only the handles. An image corner of zero counts from the bottom left, so it
  // reads as y = 1000 from the top.
  EXPECT_EQ(view.topLeftPoint(), QPointF(0, 1000));  // never set: image corner zero

  // Exactly on the edge is inside: setNowPoint leaves it there.
  view.setNowPoint();
  EXPECT_EQ(corner(VkrImageView::kTopRight).x(), r.x() + r.width());
  // setNowPoint reports as well, and fills in the corners that were never dragged.
  EXPECT_EQ(changed.count(), 2);
  EXPECT_NEAR(view.topLeftPoint().x(), imagePixels(QPointF(150, 200)).x(), 1e-2);
}

TEST_F(PhotoView, OverlappingHandlesBothJumpAndTheLaterOneIsDragged) {
  show(1500, 1000);
  view.initPoint();
  // Top-left and top-right a few points apart, both under one click.
  view.setCornerPoints(imagePixels({200, 200}), imagePixels({204, 200}), imagePixels({250, 100}),
                       imagePixels({150, 100}));
  // setCornerPoints has sent its own signal, which must not count towards the drag.
  changed.clear();
  press({202, 203});
  // Every handle under the click moves its centre to it, but the drag then follows only the last
  // one found, so top-left stays behind.
  EXPECT_EQ(corner(VkrImageView::kTopLeft), QPointF(202, 203));
  EXPECT_EQ(corner(VkrImageView::kTopRight), QPointF(202, 203));
  EXPECT_EQ(view.pointed(), VkrImageView::kTopRight);
  dragTo({300, 250});
  EXPECT_EQ(corner(VkrImageView::kTopLeft), QPointF(202, 203));
  EXPECT_EQ(corner(VkrImageView::kTopRight), QPointF(300, 250));
  release({300, 250});
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(PhotoView, ClicksThatGrabNothing) {
  show(1500, 1000);
  view.initPoint();
  QApplication::processEvents();
  // Outside the image rectangle: no redraw, nothing grabbed, nothing sent.
  EXPECT_EQ(paintCount(view, [&] { press({200, 5}); }), 0);
  EXPECT_EQ(view.pointed(), VkrImageView::kNone);
  release({200, 5});
  // Inside but on no handle: a redraw, and still nothing sent.
  EXPECT_GT(paintCount(view, [&] { press({50, 250}); }), 0);
  dragTo({60, 260});
  release({60, 260});
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(corner(VkrImageView::kTopLeft), QPointF(150, 200));
}

TEST_F(PhotoView, GivenCornersKeepTheirValuesWhileTheirHandlesStayInside) {
  show(1500, 1000);
  const QRectF r = view.imageViewRect();
  // Top-left is 100 pixels left of the photograph and bottom-left 50 below it. Their handles are
  // put 1 point inside the edge, but the given values are still what the view returns.
  view.setCornerPoints({-100, 10}, {1400, 10}, {1400, 990}, {100, 1050});
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(corner(VkrImageView::kTopLeft).x(), r.x() + 1);
  EXPECT_EQ(corner(VkrImageView::kBottomLeft).y(), r.y() + 1);
  EXPECT_EQ(view.topLeftPoint(), QPointF(-100, 10));
  EXPECT_EQ(view.bottomLeftPoint(), QPointF(100, 1050));
  EXPECT_EQ(view.bottomRightPoint(), QPointF(1400, 990));
  // setNowPoint takes the image corners from the handles.
  view.setNowPoint();
  // The handle 1 point inside the edge is 1 / 0.26667 = 3.75 pixels in, which replaces the -100
  // given before.
  EXPECT_NEAR(view.topLeftPoint().x(), 1 / view.viewImageRatio(), 1e-3);
  EXPECT_NEAR(view.bottomLeftPoint().y(), 1000 - 1 / view.viewImageRatio(), 1e-2);

  // After a resize the handles follow the image corners.
  view.resize(200, 300);
  // The rectangle comes first, since the handles are placed by it. In 200 x 300 the ratio is
  // 0.1333 and the rectangle starts at y = 83.33, so bottom-right goes to about (186.67, 84.67).
  view.calcImageViewRect();
  view.reCalcPointsInImage();
  const QRectF small = view.imageViewRect();
  EXPECT_NEAR(corner(VkrImageView::kBottomRight).x(), small.x() + 1400 * view.viewImageRatio(),
              1e-3);
  EXPECT_NEAR(corner(VkrImageView::kBottomRight).y(), small.y() + 10 * view.viewImageRatio(), 1e-3);
}

TEST_F(PhotoView, PointModeOffIgnoresMouseAndCornerCallsAndDrawsNoHandles) {
  show(1500, 1000);
  view.initPoint();
  view.setPointMode(false);
  // Right on the top-left handle, which would be grabbed if point mode were on.
  press({150, 200});
  dragTo({300, 250});
  release({300, 250});
  EXPECT_EQ(view.pointed(), VkrImageView::kNone);
  EXPECT_EQ(corner(VkrImageView::kTopLeft), QPointF(150, 200));
  view.setNowPoint();
  view.setCornerPoints({1, 1}, {2, 2}, {3, 3}, {4, 4});
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(view.topLeftPoint(), QPointF(0, 1000));
  const QImage shown = rendered(view);
  for (int c = VkrImageView::kTopLeft; c <= VkrImageView::kBottomLeft; ++c)
    EXPECT_FALSE(handleShown(shown, c)) << c;
  view.setPointMode(true);
  EXPECT_TRUE(handleShown(rendered(view), VkrImageView::kTopLeft));
}

TEST_F(PhotoView, NewPhotographEndsAGrabAndWithoutOneCornersGoToTheCentre) {
  show(1500, 1000);
  view.initPoint();
  press({150, 200});
  EXPECT_EQ(view.pointed(), VkrImageView::kTopLeft);
  show(1000, 1500, 1, "other.jpg");
  EXPECT_EQ(view.pointed(), VkrImageView::kNone);
  // With the grab ended, this move must not carry the corner along.
  dragTo({10, 10});
  EXPECT_EQ(corner(VkrImageView::kTopLeft), QPointF(150, 200));

  view.setImageByFilePath(QString(), QSizeF());
  view.resize(300, 200);
  view.reCalcPointsInImage();
  // The centre of 300 x 200 is (150, 100), so top-left is 50 points left of it and above it.
  EXPECT_EQ(corner(VkrImageView::kTopLeft), QPointF(100, 150));
  EXPECT_FALSE(handleShown(rendered(view), VkrImageView::kTopLeft));
}

TEST_F(PhotoView, CornersDraggedOntoTheTargetMarksReadTheMarksInFullSizePixels) {
  // A target photographed with the camera turned: stored on its side, shown upright.
  vkr_test::TargetScene scene;
  scene.width = 1500;
  scene.height = 1000;
  scene.corners = vkr_test::TargetCorners(1, 750, 500, 1000, 7, 0.03);
  for (int i = 0; i < vkr_test::TargetLevelCount(1); ++i) scene.levels.push_back(30 + i * 30);
  scene.markHalf = 24;
  vkr_test::ExifSpec exif;
  exif.orientation(8);
  const auto path = dir / "target.jpg";
  ASSERT_TRUE(vkr_test::WriteTargetPhoto(path, scene, exif, vkr_test::PhotoFormat::Jpeg));
  ASSERT_EQ(pixelSize(path), QSizeF(1500, 1000));
  view.setImageByFilePath(QString::fromStdString(path.string()), pixelSize(path));
  view.initPoint();

  const QRectF r = view.imageViewRect();
  const float ratio = view.viewImageRatio();
  const auto marks = vkr_test::RoundedCorners(scene.corners);
  // Maps image pixels, counted from the top left, to view points; the opposite of imagePixels.
  const auto inView = [&](double x, double y) {
    return QPointF(r.x() + x * ratio, r.y() + (1000 - y) * ratio);
  };
  // Each mark's black square is where the picture has it.
  view.setPointMode(false);
  const QImage bare = rendered(view);
  for (const auto& m : marks) {
    const QColor c = sample(bare, inView(m[0] + 12.5, m[1] + 12.5));
    EXPECT_LT(c.value(), 60) << m[0] << "," << m[1];
  }
  view.setPointMode(true);

  for (int c = VkrImageView::kTopLeft; c <= VkrImageView::kBottomLeft; ++c) {
    SCOPED_TRACE(c);
    // Corner numbers start at 1 and run in the same order as the marks, from top-left clockwise.
    const auto& m = marks[c - 1];
    press(corner(c));
    ASSERT_EQ(view.pointed(), c);
    // The added half aims at the centre of the mark's corner pixel, and the same half is expected
    // back below.
    dragTo(inView(m[0] + 0.5, m[1] + 0.5));
    release(inView(m[0] + 0.5, m[1] + 0.5));
  }
  // One signal for each release; initPoint sends none.
  EXPECT_EQ(changed.count(), 4);
  const QPointF read[] = {view.topLeftPoint(), view.topRightPoint(), view.bottomRightPoint(),
                          view.bottomLeftPoint()};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(read[i].x(), marks[i][0] + 0.5, 0.01);
    EXPECT_NEAR(read[i].y(), marks[i][1] + 0.5, 0.01);
  }
}

}  // namespace
