// The printable graph pages filled from profiles made by our engine: the single-profile page
// with its values, legend and markers, and the multi-ISO and multi-profile pages.
#include "PrintTesting.h"

#include "views/DeltaEvIndicationView.h"
#include "views/LineSampleView.h"
#include "views/PrintGraphView.h"
#include "views/PrintMultiGraphView.h"
#include "views/ProfileGraph.h"
#include "views/VerticalTextField.h"

#include <QLabel>
#include <QLocale>

namespace {

using Field = PrintGraphView::Field;
using printtest::identifier;
using printtest::profile;

// The values that setMeasurementMethod and the engine's exposure-meter calls take for the method.
// A test that prepares one method's values has to fill the page with the same one.
constexpr int IL = 0, RL = 1;

// Hands the page its texts and data, then builds the graph. The profile and the identifier go in
// as raw pointers, so each caller keeps both as locals that live while the page is used.
void fill(PrintGraphView& page, const QString& name, VKRLib_BrivantPatchParameter* p,
          const VKRLib_BrivantPatchIdentifier* id, int method = IL) {
  page.setProfileString(name);
  page.setSourceString(QStringLiteral("Continuous light"));
  page.setMeasuringString(QStringLiteral("Incident"));
  page.setISOString(QStringLiteral("100"));
  page.setPatchParameter(p);
  page.setPatchIdentifier(id);
  page.setMeasurementMethod(method);
  // Comes last because the curve, fields and legend are built from what the setters left. A second
  // fill of the same page therefore replaces what the first one showed.
  page.createGraphData();
}

// Reads the nine fields in a fixed order: four levels, the centre level, then the four EV
// differences. The literal lists in the tests and kNoValues depend on this order and length.
std::vector<QString> values(const PrintGraphView& page) {
  std::vector<QString> v;
  for (Field f :
       {Field::CPMLevel, Field::DRMLevel, Field::DRPLevel, Field::CPPLevel, Field::CNTLevel,
        Field::CPMDeltaEV, Field::DRMDeltaEV, Field::DRPDeltaEV, Field::CPPDeltaEV})
    v.push_back(page.fieldText(f));
  return v;
}

// The entries are optional, so a legend value that was never set differs from one set to an empty
// text. Pages without values are expected to hold six empty texts, not six missing ones.
std::vector<std::optional<QString>> legend(const PrintGraphView& page) {
  const DeltaEvIndicationView* l = page.deltaEvIndicationView();
  return {l->cpmValue(), l->drmValue(), l->drpValue(), l->cppValue(), l->drValue(), l->crValue()};
}

// Nine null strings. QString compares null and empty as equal, so a field cleared either way
// matches.
const std::vector<QString> kNoValues(9);

// The sign follows the value and not the rounded text: 0.04 prints as "+0.0" and -0.04 as "-0.0",
// while an exact 0.0 has no sign. 127.96 rounds up to 128.0, and -2.45, whose nearest double lies
// slightly beyond it, rounds to -2.5.
TEST(PrintNumbers, OneDecimalInTheLocaleWithSignsAndMinusZero) {
  struct Case {
    double value;
    const char* plain;
    const char* signedText;
  };
  for (const Case& c :
       {Case{127.96, "128.0", "+128.0"}, Case{255.0, "255.0", "+255.0"}, Case{0.0, "0.0", "0.0"},
        Case{0.04, "0.0", "+0.0"}, Case{-0.04, "-0.0", "-0.0"}, Case{-2.45, "-2.5", "-2.5"}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(views::printValue(c.value), QLatin1String(c.plain));
    EXPECT_EQ(views::signedPrintValue(c.value), QLatin1String(c.signedText));
  }
  // Dropping the minus is a separate step on the finished text. It acts on a zero with either
  // decimal sign and leaves -0.1 as it is.
  EXPECT_EQ(views::getMinusValueString(QStringLiteral("-0.0")), QLatin1String("0.0"));
  EXPECT_EQ(views::getMinusValueString(QStringLiteral("-0,0")), QLatin1String("0,0"));
  EXPECT_EQ(views::getMinusValueString(QStringLiteral("-0.1")), QLatin1String("-0.1"));
  EXPECT_TRUE(views::printValue(std::numeric_limits<double>::infinity()).isEmpty());
  // The default locale belongs to the whole process and is picked up by each QLocale built
  // afterwards, so it is set back to C below before other tests compare texts with a point.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(views::getMinusValueString(views::signedPrintValue(-0.04)), QLatin1String("0,0"));
  EXPECT_EQ(views::signedPrintValue(2.5), QLatin1String("+2,5"));
  QLocale::setDefault(QLocale::c());
}

// The whole name has to match, whatever its letter case: an added digit or a file extension makes
// it an ordinary name, and so does an empty text.
TEST(PrintNumbers, TheBuiltInNameInAnyLetterCase) {
  for (const char* name : {"CAMERA_DEFAULT", "camera_default", "Camera_Default"})
    EXPECT_TRUE(views::isBuiltInProfileName(QLatin1String(name))) << name;
  for (const char* name : {"", "CAMERA_DEFAULT2", "CAMERA_DEFAULT.PPF"})
    EXPECT_FALSE(views::isBuiltInProfileName(QLatin1String(name))) << name;
}

TEST(PrintGraphView, AMeasuredIsoShowsItsValuesTheSolidCurveAndTheMarkers) {
  auto p = profile();
  const auto id = identifier(100);
  PrintGraphView page;
  fill(page, QStringLiteral("Studio"), p.get(), &id);
  EXPECT_EQ(values(page), (std::vector<QString>{"10.0", "30.5", "220.0", "250.0", "118.0", "-3.3",
                                                "-2.1", "+2.2", "+3.1"}));
  // The last two entries are spans between the others: 2.2 - (-2.1) = 4.3 EV and 3.1 - (-3.3) =
  // 6.4 EV. They carry no plus sign, unlike the single differences.
  EXPECT_EQ(legend(page), (std::vector<std::optional<QString>>{"-3.3EV", "-2.1EV", "+2.2EV",
                                                               "+3.1EV", "4.3EV", "6.4EV"}));
  const ProfileGraph* graph = page.graphView();
  EXPECT_TRUE(graph->isCurveShown(1));
  // False means a solid, measured curve; the tests below expect true where the curve is dashed.
  EXPECT_FALSE(graph->isCalcData(1));
  EXPECT_TRUE(graph->isReferenceLinesEnabled());
  EXPECT_FLOAT_EQ(graph->clippingPointM(), -3.3f);
  EXPECT_FLOAT_EQ(graph->dynamicRangeP(), 2.2f);
  EXPECT_FLOAT_EQ(graph->markerLevel(views::Marker::CPP), 250.0f);
  EXPECT_FLOAT_EQ(graph->centerLevel(), 118.0f);
  // One polyline per shot, in order: three shots give components 0, 1, 2.
  std::vector<int> components;
  // Notes a component only when it differs from the one before it. Points in the order 0, 0, 1, 0
  // would give {0, 1, 0}, so the check covers both the order and that no shot's points are split
  // up.
  for (const GraphDataObject& point : graph->graphData(1))
    if (components.empty() || components.back() != point.getComponent())
      components.push_back(point.getComponent());
  EXPECT_EQ(components, (std::vector<int>{0, 1, 2}));
}

// The expected texts come from the engine's own interpolation for the same identifier and method,
// not from literals, so the test checks that the page asks for and shows the same result.
TEST(PrintGraphView, AnIsoBetweenTwoMeasuredOnesIsDashedWithInterpolatedValues) {
  auto p = profile(printtest::wideSpec());
  const auto id = identifier(200);
  VKRLib_Vector2 cpm, drm, drp, cpp, center;
  double correction = 0;
  // The engine answers 0 on success. The test stops otherwise, because the vectors would hold
  // nothing worth comparing.
  ASSERT_EQ(p->GetCalcExpMeterValue(id, IL, &cpm, &drm, &drp, &cpp, &center, &correction), 0);
  PrintGraphView page;
  fill(page, QStringLiteral("Studio"), p.get(), &id);
  EXPECT_TRUE(page.graphView()->isCurveShown(1));
  EXPECT_TRUE(page.graphView()->isCalcData(1));
  EXPECT_TRUE(page.graphView()->isReferenceLinesEnabled());
  // x holds the EV difference and y the level. The minus-zero step is applied here as the page
  // does it for this field; the CPP text below is compared without it.
  EXPECT_EQ(page.fieldText(Field::CPMDeltaEV),
            views::getMinusValueString(views::signedPrintValue(cpm.x)));
  EXPECT_EQ(page.fieldText(Field::CPPDeltaEV), views::signedPrintValue(cpp.x));
  EXPECT_EQ(page.fieldText(Field::CNTLevel), views::printValue(center.y));
}

// The same profile and ISO give a solid curve under the name "Studio" above, so the name alone
// makes this one dashed. A new page for each spelling keeps the first result from serving the
// second.
TEST(PrintGraphView, TheBuiltInProfileIsDashedInAnyLetterCase) {
  auto p = profile();
  const auto id = identifier(100);
  for (const char* name : {"CAMERA_DEFAULT", "camera_default"}) {
    PrintGraphView page;
    fill(page, QLatin1String(name), p.get(), &id);
    EXPECT_TRUE(page.graphView()->isCurveShown(1)) << name;
    EXPECT_TRUE(page.graphView()->isCalcData(1)) << name;
  }
}

TEST(PrintGraphView, NoUsableElementLeavesNoCurveAndEmptyFields) {
  // Without any element there is nothing to measure or interpolate from.
  VKRLib_BrivantPatchParameter p;
  p.profileClass = 0;
  const auto id = identifier(100);
  PrintGraphView page;
  fill(page, QStringLiteral("Studio"), &p, &id);
  EXPECT_FALSE(page.graphView()->isCurveShown(1));
  EXPECT_FALSE(page.graphView()->isReferenceLinesEnabled());
  EXPECT_EQ(values(page), kNoValues);
  // The legend entries are set to empty texts, so six missing entries would fail here.
  EXPECT_EQ(legend(page), std::vector<std::optional<QString>>(6, QString()));
}

TEST(PrintGraphView, AMeasuredCurveWithoutValuesIsDrawnWithoutMarkers) {
  auto p = profile();
  const auto id = identifier(100);
  // Invalidates the values for RL, so the fill below has to name RL too; its default is IL. The
  // curve itself is still measured, which is why it stays solid.
  ASSERT_EQ(p->SetInvalidExpMeterValue(id, RL), 0);
  PrintGraphView page;
  fill(page, QStringLiteral("Studio"), p.get(), &id, RL);
  EXPECT_TRUE(page.graphView()->isCurveShown(1));
  EXPECT_FALSE(page.graphView()->isCalcData(1));
  EXPECT_FALSE(page.graphView()->isReferenceLinesEnabled());
  EXPECT_EQ(values(page), kNoValues);
}

// Both fills share the page, the profile and the identifier, so only the empty name can be what
// clears the curve, the markers, the fields and the legend.
TEST(PrintGraphView, AnEmptyNameClearsWhatAnEarlierProfileShowed) {
  auto p = profile();
  const auto id = identifier(100);
  PrintGraphView page;
  fill(page, QStringLiteral("Studio"), p.get(), &id);
  ASSERT_TRUE(page.graphView()->isCurveShown(1));
  fill(page, QString(), p.get(), &id);
  EXPECT_FALSE(page.graphView()->isCurveShown(1));
  EXPECT_FALSE(page.graphView()->isReferenceLinesEnabled());
  EXPECT_EQ(values(page), kNoValues);
  EXPECT_EQ(legend(page), std::vector<std::optional<QString>>(6, QString()));
}

// The four values round to zero from different sides: -0.04 and -0.02 first print as "-0.0" and
// lose the minus, 0.0 has no sign, and 0.04 keeps its plus as "+0.0".
TEST(PrintGraphView, MinusZeroIsCleanedForCpmAndDrmOnlyAndFollowsTheLocale) {
  vkr_test::TestProfileSpec spec;
  spec.cpm = -0.04;
  spec.drm = -0.02;
  spec.drp = 0.0;
  spec.cpp = 0.04;
  auto p = profile(spec);
  const auto id = identifier(100);
  for (bool comma : {false, true}) {
    // Set before the page is filled, because the texts are formed during the fill with the locale
    // of that moment.
    QLocale::setDefault(comma ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
    PrintGraphView page;
    fill(page, QStringLiteral("Studio"), p.get(), &id);
    const QString zero = comma ? QStringLiteral("0,0") : QStringLiteral("0.0");
    EXPECT_EQ(page.fieldText(Field::CPMDeltaEV), zero);
    EXPECT_EQ(page.fieldText(Field::DRMDeltaEV), zero);
    EXPECT_EQ(page.fieldText(Field::DRPDeltaEV), zero);
    EXPECT_EQ(page.fieldText(Field::CPPDeltaEV), QStringLiteral("+") + zero);
    // The legend is handed "-0.0EV" and shows it without the sign itself.
    EXPECT_EQ(page.deltaEvIndicationView()->cpmValue(), zero + QStringLiteral("EV"));
  }
  QLocale::setDefault(QLocale::c());
}

// With plain text the tags in a profile name appear as typed. Automatic detection of rich text
// would show the word in bold instead.
TEST(PrintGraphView, LabelsShowNamesAsPlainText) {
  PrintGraphView page;
  page.setProfileString(QStringLiteral("<b>bold</b>"));
  EXPECT_EQ(page.field(Field::Profile)->textFormat(), Qt::PlainText);
  EXPECT_TRUE(page.levelAxisTitle()->isBGWhite());
}

// ----- the multi-curve pages -----

TEST(PrintMultiISOGraphView, UnusedIsosAreClearedAndTheOthersFollowTheirData) {
  auto p = profile();
  // The default profile is measured at 100 and 400 but not at 200, which gives the page both solid
  // curves and a calculated one.
  const auto i100 = identifier(100), i200 = identifier(200), i400 = identifier(400);
  PrintMultiISOGraphView page;
  page.setProfileString(QStringLiteral("Studio"));
  // A first fill with all five curves, so that clearing is seen.
  for (int k = 1; k <= 5; ++k) {
    page.setISOString(k, QStringLiteral("100"));
    page.setPatchIdentifier(k, &i100);
  }
  page.setPatchParameter(p.get());
  page.createGraphData();
  for (int k = 1; k <= 5; ++k) ASSERT_TRUE(page.graphView()->isCurveShown(k)) << k;

  // The dashes mark an unused place. Its identifier is still a valid one, so the text alone has to
  // keep the curve away.
  const char* isos[] = {"100", "-----", "400", "-----", "200"};
  const VKRLib_BrivantPatchIdentifier* ids[] = {&i100, &i100, &i400, &i100, &i200};
  for (int k = 1; k <= 5; ++k) {
    page.setISOString(k, QLatin1String(isos[k - 1]));
    page.setPatchIdentifier(k, ids[k - 1]);
  }
  // The profile and its name are not set again; the page still has them from the first fill.
  page.createGraphData();
  const ProfileGraph* g = page.graphView();
  EXPECT_EQ((std::vector<bool>{g->isCurveShown(1), g->isCurveShown(2), g->isCurveShown(3),
                               g->isCurveShown(4), g->isCurveShown(5)}),
            (std::vector<bool>{true, false, true, false, true}));
  EXPECT_FALSE(g->isCalcData(1));
  EXPECT_FALSE(g->isCalcData(3));
  // ISO 200 lies between the measured 100 and 400, so this curve is calculated.
  EXPECT_TRUE(g->isCalcData(5));
  EXPECT_FALSE(g->isReferenceLinesEnabled());

  // No profile name: no curve of the earlier fill is left under it.
  page.setProfileString(QString());
  page.createGraphData();
  for (int k = 1; k <= 5; ++k) EXPECT_FALSE(g->isCurveShown(k)) << k;
}

// One ISO across five profiles. Profile b stands at places 2 and 5 under different names, so the
// dashed second curve and the solid fifth one show that the name decides.
TEST(PrintMultiCameraGraphView, EmptyNamesAndMissingDataClearTheirCurvesOnly) {
  auto a = profile(), b = profile();
  vkr_test::TestProfileSpec oneIso;
  oneIso.isos = {800};
  auto d = profile(oneIso);
  // Has no elements, so place 3 gets no curve although its name is set.
  VKRLib_BrivantPatchParameter none;
  const auto id = identifier(100);
  PrintMultiCameraGraphView page;
  page.setISOString(QStringLiteral("100"));
  page.setPatchIdentifier(&id);
  VKRLib_BrivantPatchParameter* profiles[] = {a.get(), b.get(), &none, d.get(), b.get()};
  for (int k = 1; k <= 5; ++k) {
    page.setProfileString(k, QStringLiteral("Camera %1").arg(k));
    page.setPatchParameter(k, profiles[k - 1]);
  }
  // Replaces the "Camera 2" given in the loop.
  page.setProfileString(2, QStringLiteral("camera_default"));
  page.createGraphData();
  const ProfileGraph* g = page.graphView();
  EXPECT_TRUE(g->isCurveShown(1));
  EXPECT_FALSE(g->isCalcData(1));
  EXPECT_TRUE(g->isCurveShown(2));
  EXPECT_TRUE(g->isCalcData(2));
  EXPECT_FALSE(g->isCurveShown(3));
  // One neighbouring ISO only: its curve serves, as calculated.
  EXPECT_TRUE(g->isCurveShown(4));
  EXPECT_TRUE(g->isCalcData(4));
  EXPECT_TRUE(g->isCurveShown(5));
  EXPECT_FALSE(g->isCalcData(5));

  // Only names 1 and 3: curves 2, 4 and 5 are cleared.
  for (int k : {2, 4, 5}) page.setProfileString(k, QString());
  // Gives place 3 usable data, so its curve comes back. Places 4 and 5 keep their data and lose
  // their curves through the empty names alone.
  page.setPatchParameter(3, a.get());
  page.createGraphData();
  EXPECT_EQ((std::vector<bool>{g->isCurveShown(1), g->isCurveShown(2), g->isCurveShown(3),
                               g->isCurveShown(4), g->isCurveShown(5)}),
            (std::vector<bool>{true, false, true, false, false}));
  EXPECT_EQ(page.profileText(3), QLatin1String("Camera 3"));
}

TEST(PrintMultiGraphPages, SevenLegendLinesInTheCurveColours) {
  PrintMultiISOGraphView iso;
  PrintMultiCameraGraphView camera;
  for (views::PrintMultiGraphPage* page :
       std::initializer_list<views::PrintMultiGraphPage*>{&iso, &camera}) {
    for (int line = 1; line <= 7; ++line) {
      const LineSampleView* sample = page->lineSample(line);
      ASSERT_NE(sample, nullptr);
      EXPECT_EQ(sample->color(), views::curveColor(line <= 5 ? line : 1)) << line;
      EXPECT_FLOAT_EQ(sample->lineWidth(), 3.0f);
      EXPECT_EQ(sample->lineDash().isEmpty(), line != 7) << line;
    }
    // Every line is drawn, in its colour, at its middle.
    const QImage picture = viewprobe::render(*page);
    for (int line = 1; line <= 7; ++line) {
      const QWidget* sample = page->lineSample(line);
      const QPoint middle = sample->geometry().center();
      // The middle of the dashed line may fall into a gap, so it is probed 3 pixels from its left
      // end: with a width of 40 that is -20 + 3 = -17 from the middle.
      const QPoint at = line == 7 ? middle + QPoint(-sample->width() / 2 + 3, 0) : middle;
      EXPECT_COLOR_NEAR(picture.pixelColor(at), views::curveColor(line <= 5 ? line : 1));
    }
  }
}

}  // namespace
