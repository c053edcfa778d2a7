/*
 * Renders the line sample and the vertical text field into images and checks their pixels, besides
 * the values they report. For the line these are its colour, width, dashes and path; for the text
 * field the background, the direction of the text and its plain format. The sample takes its path
 * from its first size, so the tests give it that size before they draw.
 */
#include "views/LineSampleView.h"
#include "views/VerticalTextField.h"

#include "ViewProbe.h"
#include "views/GraphStyle.h"
#include "views/ViewSupport.h"

#include <gtest/gtest.h>

using viewprobe::pixel;

namespace {

// Lengths of the runs of the colour and of the background along a row, starting with colour.
std::vector<int> runs(const QImage& image, int row, const QColor& color) {
  // Even entries are runs of the colour and odd ones runs of the background. A row that starts
  // with background gets a first entry of 0, which keeps this true. The last run is added after
  // the loop and may be cut by the image's edge.
  std::vector<int> lengths;
  bool on = true;
  int length = 0;
  for (int x = 0; x < image.width(); ++x) {
    const bool coloured = viewprobe::near(pixel(image, x, row), color, 40);
    if (coloured != on) {
      lengths.push_back(length);
      on = coloured;
      length = 0;
    }
    ++length;
  }
  lengths.push_back(length);
  return lengths;
}

}  // namespace

TEST(LineSampleView, ALineThroughTheMiddleInItsColourAndWidth) {
  LineSampleView sample;
  sample.resize(60, 12);
  sample.setColor(views::curveColor(4), 3.0f);
  const QImage image = viewprobe::render(sample);
  // 3 wide about the middle (y = 6): two whole rows, white further out.
  for (int y : {5, 6}) EXPECT_COLOR_NEAR(pixel(image, 30, y), views::curveColor(4));
  // The line covers y from 4.5 to 7.5, so rows 4 and 7 are half covered and not checked; 2 and 9
  // lie clear of it.
  EXPECT_COLOR_NEAR(pixel(image, 30, 2), QColor(Qt::white));
  EXPECT_COLOR_NEAR(pixel(image, 30, 9), QColor(Qt::white));
  EXPECT_EQ(sample.path(), QLineF(0, 6, 60, 6));
}

TEST(LineSampleView, CalculatedSampleIsDashedAndKeepsColourAndWidth) {
  LineSampleView sample;
  sample.resize(60, 12);
  sample.setColor(views::curveColor(1), 3.0f);
  const qreal dash[] = {5, 2};
  // The lengths are points, not multiples of the pen's width as QPen counts them: at width 3 the
  // runs below are still 5 and 2 pixels long, not 15 and 6.
  sample.setLineDash(dash, 2, 1.0f);
  EXPECT_EQ(sample.color(), views::curveColor(1));
  EXPECT_FLOAT_EQ(sample.lineWidth(), 3.0f);
  EXPECT_EQ(sample.lineDash(), (QVector<qreal>{5, 2}));
  const QImage image = viewprobe::render(sample);
  const std::vector<int> lengths = runs(image, 6, views::curveColor(1));
  ASSERT_GE(lengths.size(), 6u);
  EXPECT_EQ(lengths[0], 4);  // phase 1
  // Dashes of 5 at even places, gaps of 2 at odd ones. The last run is left out, as the edge may
  // cut it.
  for (std::size_t i = 1; i + 1 < lengths.size(); ++i) EXPECT_EQ(lengths[i], i % 2 ? 2 : 5) << i;
  EXPECT_COLOR_NEAR(pixel(image, 2, 5), views::curveColor(1));  // 3 wide about y = 6
  EXPECT_COLOR_NEAR(pixel(image, 2, 6), views::curveColor(1));
}

TEST(LineSampleView, WithoutAColourTheLineIsBlack) {
  LineSampleView sample;
  sample.resize(40, 11);  // a 1-point line at y = 5.5 covers one row whole
  EXPECT_FALSE(sample.color().has_value());
  EXPECT_COLOR_NEAR(pixel(viewprobe::render(sample), 20, 5), QColor(Qt::black));
}

TEST(LineSampleView, ThePathComesFromTheFirstSize) {
  viewprobe::Shown<LineSampleView> shown(50, 10);
  // The path keeps the 50 by 10 of the first showing: a later resize neither lengthens the line
  // nor moves it to the new middle.
  shown.view.resize(80, 30);
  QApplication::processEvents();
  EXPECT_EQ(shown.view.path(), QLineF(0, 5, 50, 5));
}

TEST(VerticalTextField, TurnedTextOnWhiteOrTheWindowColour) {
  QWidget window;
  QPalette grey = window.palette();
  grey.setColor(QPalette::Window, QColor(128, 128, 128));
  window.setPalette(grey);
  window.resize(100, 200);
  // The window owns the field and deletes it.
  auto* field = new VerticalTextField(&window);
  field->setGeometry(10, 10, 20, 160);
  field->setText(QStringLiteral("Output level"));
  field->setFont(views::helvetica(14));
  // The 20 by 160 field turned by a quarter: its height is the length available to the text.
  EXPECT_EQ(field->turnedBounds(), QRectF(0, 0, 160, 20));

  for (bool white : {true, false}) {
    SCOPED_TRACE(white);
    field->setIsBGWhite(white);
    QImage image(field->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    // Without DrawWindowBackground the field has to paint the background itself; where it did not,
    // the red fill would show.
    field->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor background = white ? QColor(Qt::white) : QColor(128, 128, 128);
    EXPECT_COLOR_NEAR(image.pixelColor(1, image.height() - 1), background);
    // The text's ink runs down the field: its bounding box is taller than wide.
    QRect ink;
    // The united rectangle of the dark pixels. The limit of 60 lies well below the grey of 128, so
    // neither background counts as ink.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y).lightness() < 60) ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.height(), 4 * ink.width());
    // It reads from the top: the text starts near the top end.
    EXPECT_LT(ink.top(), 10);
  }
}

TEST(VerticalTextField, ShowsMarkupAsPlainText) {
  VerticalTextField field;
  // QLabel's default would guess from the text whether it is markup and could swallow its tags.
  EXPECT_EQ(field.textFormat(), Qt::PlainText);
}
