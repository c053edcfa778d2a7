/*
 * Checks that points, rectangles and painters convert between Qt's top-left origin and a
 * bottom-left one, and which font is used for Helvetica.
 */
#include "views/ViewSupport.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

TEST(ViewSupport, UnflippedPointsRoundTripThroughMouseCoordinates) {
  const qreal height = 200;
  const QPointF mouse(10, 30);
  const QPointF view = views::toUnflipped(mouse, height);
  EXPECT_EQ(view, QPointF(10, 170));
  EXPECT_EQ(views::fromUnflipped(view, height), mouse);
  // A rectangle is anchored at its lower edge, so its height counts too: 200 - 10 - 30 = 160.
  EXPECT_EQ(views::fromUnflipped(QRectF(5, 10, 20, 30), height), QRectF(5, 160, 20, 30));
}

TEST(ViewSupport, PainterDrawsWithOriginAtBottomLeft) {
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  views::unflip(painter, image.height());
  painter.fillRect(QRectF(0, 0, 2, 2), Qt::black);
  painter.end();
  EXPECT_EQ(image.pixelColor(0, 9), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
}

TEST(ViewSupport, HelveticaIsTheMetricCompatibleSubstitute) {
  const QFont font = views::helvetica(12);
  EXPECT_EQ(font.pixelSize(), 12);
  // QFontInfo reports the font actually matched, so this depends on the installed fonts.
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
}
