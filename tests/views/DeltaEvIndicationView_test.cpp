/*
 * Checks a legend of exposure values by its setters, its fonts, the rectangles of its texts and
 * the pixels it draws. Titles and the language come from the installed strings, so tests that
 * depend on them put a small table in place before they make the legend. Rectangles and fonts
 * follow the view's size, which is why each test resizes first and measures after. The setters
 * only store a text: the pixels are taken by rendering the view anew, and a visible view changes
 * when its owner calls update.
 */
#include "views/DeltaEvIndicationView.h"

#include "ViewProbe.h"

#include "platform/Strings.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <map>

using Text = DeltaEvIndicationView::Text;
using viewprobe::pixel;

namespace {

// A strings table of the test's own, in place for the test's length.
class Table : public platform::Strings {
public:
  // Installs itself and keeps the former table, which the destructor puts back. Tables therefore
  // have to end in the reverse order of their making, as local variables do.
  explicit Table(std::map<std::string, std::string> texts) : _texts(std::move(texts)) {
    _former = platform::Strings::install(this);
  }
  ~Table() override { platform::Strings::install(_former); }
  std::string text(std::string_view id) const override {
    auto it = _texts.find(std::string(id));
    // An unknown id comes back as its own text, so a title missing from the table shows its
    // number.
    return it == _texts.end() ? std::string(id) : it->second;
  }

private:
  std::map<std::string, std::string> _texts;
  const platform::Strings* _former = nullptr;
};

// Only the entry 00000, the language, changes with the argument. The titles stay the same, so a
// difference in width between languages comes from the letter spacing alone.
std::map<std::string, std::string> english(const char* language = "ENG") {
  return {{"00000", language}, {"00118", "CPP"}, {"00119", "DRP"}, {"00121", "DRM"},
          {"00122", "CPM"},    {"00139", "CR"},  {"00140", "DR"}};
}

}  // namespace

TEST(DeltaEvIndicationView, MinusZeroIsUnsignedForCpmAndDrmOnly) {
  DeltaEvIndicationView legend;
  // The member pointers let one loop put the six values through the same steps; the flag says
  // whether a minus zero loses its sign.
  struct Case {
    void (DeltaEvIndicationView::*set)(std::optional<QString>);
    const std::optional<QString>& (DeltaEvIndicationView::*get)() const;
    bool unsigns;
  };
  const Case cases[] = {
      {&DeltaEvIndicationView::setCPMValueString, &DeltaEvIndicationView::cpmValue, true},
      {&DeltaEvIndicationView::setDRMValueString, &DeltaEvIndicationView::drmValue, true},
      {&DeltaEvIndicationView::setDRPValueString, &DeltaEvIndicationView::drpValue, false},
      {&DeltaEvIndicationView::setCPPValueStirng, &DeltaEvIndicationView::cppValue, false},
      {&DeltaEvIndicationView::setDRValueString, &DeltaEvIndicationView::drValue, false},
      {&DeltaEvIndicationView::setCRValueString, &DeltaEvIndicationView::crValue, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unsigns);
    (legend.*c.set)(QStringLiteral("-0.0EV"));
    // The sign goes only from a zero: -0.0EV becomes 0.0EV, with a decimal comma just as with a
    // point, while -0.5EV below keeps its minus.
    EXPECT_EQ((legend.*c.get)(), c.unsigns ? "0.0EV" : "-0.0EV");
    (legend.*c.set)(QStringLiteral("-0,0EV"));
    EXPECT_EQ((legend.*c.get)(), c.unsigns ? "0,0EV" : "-0,0EV");
    (legend.*c.set)(QStringLiteral("-0.5EV"));
    EXPECT_EQ((legend.*c.get)(), "-0.5EV");
    (legend.*c.set)(std::nullopt);
    // Setting no value has to clear the one from the step before, not keep it.
    EXPECT_FALSE((legend.*c.get)().has_value());
  }
}

TEST(DeltaEvIndicationView, FontGrowsWithHeightInWholeSteps) {
  DeltaEvIndicationView legend;
  // The four pairs agree with the height divided by 8, rounded down, plus 1: 87 gives 10 + 1 = 11
  // and 88 gives 11 + 1 = 12.
  for (auto [height, pixels] : {std::pair{80, 11}, {87, 11}, {88, 12}, {40, 6}}) {
    SCOPED_TRACE(height);
    legend.resize(400, height);
    EXPECT_EQ(legend.titleFont().pixelSize(), pixels);
    EXPECT_EQ(legend.valueFont().pixelSize(), pixels);
  }
}

TEST(DeltaEvIndicationView, EnglishAndGermanTablesSetTheTextsTight) {
  for (const char* language : {"ENG", "GER", "FRA"}) {
    SCOPED_TRACE(language);
    Table table(english(language));
    DeltaEvIndicationView legend;
    legend.resize(600, 80);
    // FRA stands for the languages without tight texts; there the spacing has to be exactly 0.
    const bool tight = std::string(language) != "FRA";
    EXPECT_EQ(legend.titleFont().letterSpacing(), tight ? -1.0 : 0.0);
    EXPECT_EQ(legend.valueFont().letterSpacing(), tight ? -0.5 : 0.0);
    // The kerning takes a point off every letter of the title.
    QFont plain = legend.titleFont();
    // Same font without the spacing, so that the two widths differ by the spacing alone: 3 points
    // for the three letters of CPM.
    plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    EXPECT_NEAR(QFontMetricsF(legend.titleFont()).horizontalAdvance("CPM"),
                QFontMetricsF(plain).horizontalAdvance("CPM") - (tight ? 3 : 0), 0.01);
    // Each title ends 2 points left of its value (DRP's with no gap), measured with its font.
    legend.setCPMValueString(QStringLiteral("-4.5EV"));
    // The width is taken with the spacing applied. Measured with the plain font, the title would
    // seem 3 points wider in the tight languages and the gap would not come out at 2.
    const qreal tw = QFontMetricsF(legend.titleFont()).horizontalAdvance("CPM");
    EXPECT_DOUBLE_EQ(legend.textRect(Text::CPMTitle).x() + tw + 2,
                     legend.textRect(Text::CPMValue).x());
    const qreal drp = QFontMetricsF(legend.titleFont()).horizontalAdvance("DRP");
    EXPECT_DOUBLE_EQ(legend.textRect(Text::DRPTitle).x() + drp,
                     legend.textRect(Text::DRPValue).x());
  }
}

TEST(DeltaEvIndicationView, BlocksAndTextsWhereTheyBelong) {
  Table table(english());
  DeltaEvIndicationView legend;
  const int w = 600, h = 80;
  legend.resize(w, h);
  // The view is treated as a grid of 4 by 4 cells, here 150 by 20 points each. A sample at 0.1 *
  // cw and 3.9 * ch is thus the pixel 15, 78.
  const float cw = w / 4.0f, ch = h / 4.0f;
  // Rendered before any value is set; the colour samples and the check for empty value rectangles
  // both use this image.
  const QImage blank = viewprobe::render(legend);
  // Block colours at the centres of the areas no text touches.
  EXPECT_COLOR_NEAR(pixel(blank, static_cast<int>(0.1 * cw), static_cast<int>(3.9 * ch)),
                    DeltaEvIndicationView::red());
  EXPECT_COLOR_NEAR(pixel(blank, static_cast<int>(3.9 * cw), static_cast<int>(3.9 * ch)),
                    DeltaEvIndicationView::red());
  EXPECT_COLOR_NEAR(pixel(blank, static_cast<int>(1.3 * cw), static_cast<int>(3.85 * ch)),
                    DeltaEvIndicationView::green());
  EXPECT_COLOR_NEAR(pixel(blank, static_cast<int>(2.7 * cw), static_cast<int>(1.5 * ch)),
                    DeltaEvIndicationView::yellow());
  EXPECT_COLOR_NEAR(pixel(blank, static_cast<int>(2 * cw), static_cast<int>(3 * ch)),
                    DeltaEvIndicationView::yellow());  // the centre bar through the upper half
  EXPECT_COLOR_NEAR(pixel(blank, static_cast<int>(3.5 * cw), static_cast<int>(0.5 * ch)),
                    DeltaEvIndicationView::blue());
  EXPECT_COLOR_NEAR(pixel(blank, static_cast<int>(0.5 * cw), static_cast<int>(2.2 * ch)),
                    DeltaEvIndicationView::red());
  EXPECT_COLOR_NEAR(pixel(blank, static_cast<int>(0.5 * cw), static_cast<int>(1.5 * ch)),
                    DeltaEvIndicationView::blue());

  // Without values only the titles are drawn; values show in their own rects.
  auto ink = [&](const QImage& image, Text t) {
    // Cut to the view, since a text's rectangle may reach past its edge and pixels outside the
    // image must not be read. The legend is captured by reference, so each call uses the rectangle
    // as it is at that moment.
    const QRectF r = legend.textRect(t).intersected(QRectF(0, 0, w, h));
    int dark = 0;
    // Starts at the pixel that holds the left edge and runs on to the right edge, so pixels
    // covered only in part are counted too.
    for (int x = static_cast<int>(r.left()); x < r.right(); ++x)
      for (int y = static_cast<int>(r.top()); y < r.bottom(); ++y)
        if (pixel(image, x, y).lightness() < 80) ++dark;
    return dark;
  };
  // More than 5 dark pixels count as a drawn text, which leaves room for differences in fonts and
  // smoothing.
  for (Text t : {Text::CPMTitle, Text::DRMTitle, Text::DRPTitle, Text::CPPTitle, Text::DRTitle,
                 Text::CRTitle})
    EXPECT_GT(ink(blank, t), 5) << static_cast<int>(t);
  // Exactly 0 asks for two things: the block colours must be lighter than the ink limit of 80, and
  // no title may reach into the rectangle of a value.
  for (Text t : {Text::CPMValue, Text::DRMValue, Text::DRPValue, Text::CPPValue, Text::DRValue,
                 Text::CRValue})
    EXPECT_EQ(ink(blank, t), 0) << static_cast<int>(t);

  legend.setCPMValueString(QStringLiteral("-4.5EV"));
  legend.setDRMValueString(QStringLiteral("-2.5EV"));
  legend.setDRPValueString(QStringLiteral("+2.5EV"));
  legend.setCPPValueStirng(QStringLiteral("+3.5EV"));
  legend.setDRValueString(QStringLiteral("5.0EV"));
  legend.setCRValueString(QStringLiteral("8.0EV"));
  // Rendering paints the view on demand, so the new values show here although the setters ask for
  // no redraw.
  const QImage filled = viewprobe::render(legend);
  for (Text t : {Text::CPMValue, Text::DRMValue, Text::DRPValue, Text::CPPValue, Text::DRValue,
                 Text::CRValue})
    EXPECT_GT(ink(filled, t), 5) << static_cast<int>(t);
}

TEST(DeltaEvIndicationView, SettingATextAsksForNoRedraw) {
  viewprobe::Shown<viewprobe::Counting<DeltaEvIndicationView>> shown(600, 80);
  // Lets the paints of the first showing happen before they are counted.
  QApplication::processEvents();
  const int paints = shown.view.paints;
  shown.view.setCPMValueString(QStringLiteral("-4.5EV"));
  shown.view.setCRValueString(QStringLiteral("8.0EV"));
  QApplication::processEvents();
  // Code that sets values on a visible legend has to call update itself, once after the last of
  // them.
  EXPECT_EQ(shown.view.paints, paints);
  shown.view.update();
  QApplication::processEvents();
  // One more paint after update shows that the counter works and that the silence before came from
  // the setters.
  EXPECT_EQ(shown.view.paints, paints + 1);
}
