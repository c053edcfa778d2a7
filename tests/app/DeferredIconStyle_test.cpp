/*
 * Compares icons handed out by app::DeferredIconStyle with those of a plain Fusion style by
 * drawing both into images, for the two deferred toolbar arrows in both layout directions and for
 * one icon that is not deferred.
 */
#include "app/DeferredIconStyle.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <memory>

namespace {

QImage drawn(const QIcon& icon) {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised memory; without the fill, two equal icons could give
  // different images.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  icon.paint(&painter, image.rect());
  return image;
}

TEST(DeferredIconStyle, TheOverflowArrowsLookAsTheStyleDrawsThem) {
  app::DeferredIconStyle style("Fusion");
  std::unique_ptr<QStyle> plain(QStyleFactory::create("Fusion"));
  for (auto which :
       {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
    ASSERT_TRUE(app::DeferredIconStyle::isDeferred(which));
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
      QStyleOption option;
      // The style learns the direction from this option, so both styles get the same one.
      option.direction = direction;
      const QIcon expected = plain->standardIcon(which, &option);
      const QIcon deferred = style.standardIcon(which, &option);
      ASSERT_FALSE(expected.isNull());
      // A deferred icon must not look empty before it is drawn, since callers may test isNull()
      // first.
      EXPECT_FALSE(deferred.isNull());
      EXPECT_EQ(deferred.actualSize(QSize(16, 16)), expected.actualSize(QSize(16, 16)));
      EXPECT_EQ(drawn(deferred), drawn(expected)) << which << " " << direction;
      // A copy made before the first drawing draws the same.
      QIcon copy = style.standardIcon(which, &option);
      copy.detach();
      EXPECT_EQ(drawn(copy), drawn(expected));
    }
  }
}

TEST(DeferredIconStyle, OtherStandardIconsAreTheStylesOwn) {
  app::DeferredIconStyle style("Fusion");
  std::unique_ptr<QStyle> plain(QStyleFactory::create("Fusion"));
  // Icons outside the deferred pair pass through and must match the base style's drawing as well.
  EXPECT_FALSE(app::DeferredIconStyle::isDeferred(QStyle::SP_MessageBoxWarning));
  EXPECT_EQ(drawn(style.standardIcon(QStyle::SP_MessageBoxWarning)),
            drawn(plain->standardIcon(QStyle::SP_MessageBoxWarning)));
}

}  // namespace
