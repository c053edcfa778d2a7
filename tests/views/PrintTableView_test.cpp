// The printable value table from a profile made by our engine and from meter backups read
// through the backup files, the factory reset files among them.
#include "fileData.h"
#include "mediaData.h"

#include "PrintTesting.h"

#include "views/PrintTableView.h"

#include "platform/RecordingAlert.h"

#include <QLocale>

namespace {

using printtest::identifier;
using printtest::profile;

std::vector<QString> texts(const PrintTableRow& row) {
  std::vector<QString> t;
  for (const PrintTableCell& c : row) t.push_back(c.text);
  return t;
}

const std::vector<PrintTableRow>& rows(const PrintTableView& page) {
  return page.profileTable()->contentsStrings();
}

// The setters come first and createTableData last, because the rows are built from what the page
// holds at that moment. "source" and "measuring" are placeholders: for a named profile the page
// shows codes such as "00106" instead, so a placeholder seen again means that no replacement took
// place.
void fillProfile(PrintTableView& page, const QString& name, VKRLib_BrivantPatchParameter* p,
                 VKRLib_BrivantPatchIdentifier* id, const QStringList& isos, int pageNumber) {
  page.setProfileString(name);
  page.setSourceString(QStringLiteral("source"));
  page.setMeasuringString(QStringLiteral("measuring"));
  page.setISOStringArray(isos);
  page.setPatchParameter(p);
  page.setPatchIdentifier(id);
  page.createTableData(pageNumber);
}

TEST(PrintTableView, AMeasuredProfileMarksItsOwnIsosAndInterpolatesTheOthers) {
  auto p = profile(printtest::wideSpec());
  VKRLib_BrivantPatchIdentifier id;
  PrintTableView page;
  fillProfile(page, QStringLiteral("Studio"), p.get(), &id, {"100", "200", "400"}, 2);
  ASSERT_EQ(rows(page).size(), 3u);
  EXPECT_TRUE(rows(page)[0][0].measured);
  EXPECT_FALSE(rows(page)[1][0].measured);
  EXPECT_TRUE(rows(page)[2][0].measured);
  // The centre column shows the display correction, the others the meter values.
  EXPECT_EQ(texts(rows(page)[0]).at(2), QLatin1String("-3.3"));
  // The expected row for ISO 200 comes straight from the engine, with source light 0 and method 1
  // as on page 2. The cells run ISO, centre, cpm, drm, drp, cpp; the two minus-side values also
  // pass through getMinusValueString.
  VKRLib_Vector2 cpm, drm, drp, cpp, center;
  double correction = 0;
  ASSERT_EQ(
      p->GetCalcExpMeterValue(identifier(200), 1, &cpm, &drm, &drp, &cpp, &center, &correction), 0);
  EXPECT_EQ(texts(rows(page)[1]),
            (std::vector<QString>{"200", views::signedPrintValue(correction),
                                  views::getMinusValueString(views::signedPrintValue(cpm.x)),
                                  views::getMinusValueString(views::signedPrintValue(drm.x)),
                                  views::signedPrintValue(drp.x), views::signedPrintValue(cpp.x)}));
  EXPECT_EQ(texts(rows(page)[2]).at(5), QLatin1String("+3.1"));
  EXPECT_EQ(page.pageNumberText(), QLatin1String("2/4"));
  EXPECT_EQ(page.sourceText(), QLatin1String("00106"));
  EXPECT_EQ(page.measuringText(), QLatin1String("00110"));
  EXPECT_EQ(page.measurementMethod(), 1);
  // The borrowed identifier keeps the page's light source and the last row's ISO.
  EXPECT_EQ(id.GetSourceLight(), 0);
  EXPECT_EQ(id.GetISOSpeed(), 400);

  // Under either spelling of the built-in name the mark is dropped, though ISO 100 and 400 of this
  // same profile were marked under "Studio".
  for (const char* builtIn : {"CAMERA_DEFAULT", "Camera_Default"}) {
    fillProfile(page, QLatin1String(builtIn), p.get(), &id, {"100", "400"}, 1);
    for (const PrintTableRow& row : rows(page)) EXPECT_FALSE(row[0].measured) << builtIn;
  }
}

TEST(PrintTableView, AMeasuredProfileWithoutAnyElementShowsMarkedEmptyRows) {
  // With profileClass 0 the rows count as measured although the parameter holds no elements, so
  // they carry the mark and five blank cells. In the next test profileClass is 1, and missing
  // values give unmarked defaults instead.
  VKRLib_BrivantPatchParameter p;
  p.profileClass = 0;
  VKRLib_BrivantPatchIdentifier id;
  PrintTableView page;
  page.fixTablePrintPage(3);
  fillProfile(page, QStringLiteral("Studio"), &p, &id, {"100", "200"}, 1);
  // The fixed page wins: flash, incident.
  EXPECT_EQ(page.pageNumberText(), QLatin1String("3/4"));
  EXPECT_EQ(page.sourceText(), QLatin1String("00107"));
  EXPECT_EQ(page.measuringText(), QLatin1String("00109"));
  EXPECT_EQ(id.GetSourceLight(), 1);
  ASSERT_EQ(rows(page).size(), 2u);
  for (const PrintTableRow& row : rows(page)) {
    EXPECT_TRUE(row[0].measured);
    EXPECT_EQ(texts(row), (std::vector<QString>{row[0].text, "", "", "", "", ""}));
  }
}

TEST(PrintTableView, AHandTypedProfileFallsBackToTheDefaults) {
  vkr_test::TestProfileSpec spec;
  spec.profileClass = 1;
  spec.isos = {100};
  // These values vanish at one decimal and so test the sign rules. -0.04 would round to "-0.0" and
  // is shown as "0.0"; +0.04 becomes "+0.0", since the sign is chosen before rounding; exactly 0.0
  // gets no sign.
  spec.cpm = -0.04;
  spec.drm = -0.02;
  spec.drp = 0.0;
  spec.cpp = 0.04;
  auto p = profile(spec);
  VKRLib_BrivantPatchIdentifier id;
  PrintTableView page;
  fillProfile(page, QStringLiteral("Typed"), p.get(), &id, {"100", "200"}, 1);
  ASSERT_EQ(rows(page).size(), 2u);
  EXPECT_TRUE(rows(page)[0][0].measured);
  EXPECT_EQ(texts(rows(page)[0]),
            (std::vector<QString>{"100", "0.0", "0.0", "0.0", "0.0", "+0.0"}));
  // The one element stands in for another ISO: calculated, not marked.
  EXPECT_FALSE(rows(page)[1][0].measured);
  EXPECT_EQ(texts(rows(page)[1]),
            (std::vector<QString>{"200", "0.0", "0.0", "0.0", "0.0", "+0.0"}));
  // No flash values at all: the defaults, not marked.
  fillProfile(page, QStringLiteral("Typed"), p.get(), &id, {"100"}, 3);
  ASSERT_EQ(rows(page).size(), 1u);
  // ISO 100 was marked on page 1, so the mark goes by the kind of light as well as by the speed.
  EXPECT_FALSE(rows(page)[0][0].measured);
  EXPECT_EQ(texts(rows(page)[0]),
            (std::vector<QString>{"100", "0.0", "-3.5", "-2.5", "+2.5", "+3.5"}));
}

TEST(PrintTableView, AnEmptyNameLeavesTheTableAndThePageLabelEmpty) {
  auto p = profile();
  VKRLib_BrivantPatchIdentifier id;
  PrintTableView page;
  // Fills the table first, so that the empty one below proves that old rows and the old page label
  // are cleared.
  fillProfile(page, QStringLiteral("Studio"), p.get(), &id, {"100"}, 4);
  ASSERT_EQ(rows(page).size(), 1u);
  fillProfile(page, QString(), p.get(), &id, {"100"}, 4);
  EXPECT_TRUE(rows(page).empty());
  EXPECT_TRUE(page.pageNumberText().isEmpty());
  EXPECT_EQ(page.sourceText(), QLatin1String("source"));
}

// ----- backups -----

class BackupTable : public ::testing::Test {
protected:
  // The page is given the image's address, so the image must stay alive while tables are made from
  // it. The null patch parameter leaves the media data as the source of values. cameraIndex counts
  // from 0 and slots from 1: index 5 is slot 6.
  void fillBackup(PrintTableView& page, const mediaData& image, int cameraIndex, int pageNumber) {
    QStringList isos;
    for (const std::string& iso : image.getISODataArray().value_or(std::vector<std::string>{}))
      isos << QString::fromStdString(iso);
    page.setProfileString(QStringLiteral("Slot"));
    page.setISOStringArray(isos);
    page.setPatchParameter(nullptr);
    page.setCameraIndex(cameraIndex);
    page.setMediaData(&image);
    page.fixTablePrintPage(pageNumber);
    page.createTableData(pageNumber);
  }
  // The row the table must print for a block the meter image decoded: each value as the
  // backup viewer shows it, "OFF" where the meter holds it off.
  static std::vector<QString> expectedRow(const mediaData::ISOValueBlock& block) {
    const auto off = [&](const char* k) { return block.at(k) == "OFF"; };
    // A partner that is off counts as 0, which leaves the other value standing alone: "5" at +1.0
    // with "4" off prints "+1.0".
    const auto num = [&](const char* k) { return off(k) ? 0.0f : std::stof(block.at(k)); };
    // A cell whose own value is off prints OFF whatever its partner holds. Otherwise the partner
    // is added before rounding: -1.0 with -2.5 gives "-3.5".
    const auto cell = [&](const char* k, const char* partner, bool clean) {
      if (off(k)) return QStringLiteral("OFF");
      const float v = num(k) + (partner ? num(partner) : 0.0f);
      QString t = QString::asprintf("%1.1f", v);
      // The plus is decided on the unrounded sum, so 0.04 reads "+0.0". A negative that rounds
      // away stays "-0.0" unless clean is set.
      if (v > 0) t.prepend('+');
      return clean && t == QLatin1String("-0.0") ? QStringLiteral("0.0") : t;
    };
    // Keys "2" and "5" hold distances from "3" and "4", so the outer columns print sums, for
    // example 1.0 + 2.5 as "+3.5". Cleaning "-0.0" applies to the minus side, "2" and "3".
    return {QString::fromStdString(block.at("0")),
            cell("1", nullptr, false),
            cell("2", "3", true),
            cell("3", nullptr, true),
            cell("4", nullptr, false),
            cell("5", "4", false)};
  }
  // Every page of the slot against the sections the meter image decoded.
  void expectSlotPrinted(const mediaData& image, int slot) {
    const int sections[] = {mediaData::IncidenceRegular, mediaData::reflectionRegular,
                            mediaData::IncidenceFlash, mediaData::reflectionFlash};
    for (int pageNumber = 1; pageNumber <= 4; ++pageNumber) {
      SCOPED_TRACE(testing::Message() << "slot " << slot << " page " << pageNumber);
      PrintTableView page;
      fillBackup(page, image, slot - 1, pageNumber);
      const auto list = image.getCM_Section(slot, sections[pageNumber - 1]);
      ASSERT_TRUE(list.has_value());
      // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves just this
      // helper, so the caller goes on with its next slot.
      ASSERT_EQ(rows(page).size(), list->size());
      for (std::size_t i = 0; i < list->size(); ++i)
        EXPECT_EQ(texts(rows(page)[i]), expectedRow((*list)[i])) << "row " << i;
      EXPECT_EQ(page.pageNumberText(), QStringLiteral("%1/4").arg(pageNumber));
    }
  }

  printtest::TempPreferences preferences;
  platform::RecordingAlert alerts;
};

TEST_F(BackupTable, EveryFactoryResetFilePrintsWhatTheMeterImageDecoded) {
  const struct {
    const char* file;
    int meterID;
  } files[] = {{"PVKR_Reset.csv", 2}, {"PVKR_Reset314.csv", 10}, {"PVKR_Reset905.csv", 20}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    mediaData image;
    image.setConnectionMeterID(f.meterID);
    fileData reader;
    reader.setMediaData(&image);
    ASSERT_TRUE(reader.loadCVSFile(std::string(VELMORA_RESET_FILES_DIR) + "/" + f.file, false));
    expectSlotPrinted(image, 1);
    // The second slot has to exist on the model, since an index out of range prints slot 1, as the
    // last backup test shows.
    expectSlotPrinted(image, image.getConnectionModelType() == 1 ? 3 : 10);
  }
}

TEST_F(BackupTable, ValuesTheMeterHoldsOffPrintAsOff) {
  // A Q-612 backup with switched-off values, written and read back through the backup files.
  mediaData source;
  source.setConnectionMeterID(2);
  // The five values fill keys "1" to "5" of the blocks: "+0.3" is the centre, and -1.0 and +1.0
  // are distances from -2.5 and +2.5.
  source.createAllData({"+0.3", "-1.0", "-2.5", "+2.5", "+1.0"});
  auto list = *source.getCM_Section(2, mediaData::IncidenceRegular);
  ASSERT_GE(list.size(), 3u);
  // Three rows, three cases: the base of the minus-side sum off in row 0, both distances off in
  // row 1, the base of the plus-side sum off in row 2.
  list[0]["3"] = "OFF";
  list[1]["2"] = "OFF";
  list[1]["5"] = "OFF";
  list[2]["4"] = "OFF";
  source.setCM_Section(2, mediaData::IncidenceRegular, list);
  const vkr_test::TempDir dir;
  const std::string path = (dir / "off.csv").string();
  fileData writer;
  writer.setMediaData(&source);
  ASSERT_TRUE(writer.saveCVSFile(path));

  mediaData image;
  image.setConnectionMeterID(2);
  fileData reader;
  reader.setMediaData(&image);
  ASSERT_TRUE(reader.loadCVSFile(path, false));
  const auto decoded = *image.getCM_Section(2, mediaData::IncidenceRegular);
  // Checks that OFF survived the trip through the file, so that a failure further down points at
  // the table and not at the reader or writer.
  ASSERT_EQ(decoded[0].at("3"), "OFF");

  PrintTableView page;
  fillBackup(page, image, 1, 1);
  const auto& r = rows(page);
  ASSERT_GE(r.size(), 3u);
  const QString iso0 = QString::fromStdString(decoded[0].at("0"));
  EXPECT_EQ(texts(r[0]), (std::vector<QString>{iso0, "+0.3", "-1.0", "OFF", "+2.5", "+3.5"}));
  EXPECT_EQ(texts(r[1]).at(2), QLatin1String("OFF"));
  EXPECT_EQ(texts(r[1]).at(5), QLatin1String("OFF"));
  EXPECT_EQ(texts(r[2]).at(4), QLatin1String("OFF"));
  EXPECT_EQ(texts(r[2]).at(5), QLatin1String("+1.0"));
  expectSlotPrinted(image, 2);
}

TEST_F(BackupTable, TheSpecimenBlockMissingIsosAndSlotsWithoutData) {
  mediaData image;
  image.setConnectionMeterID(10);
  image.createAllData({"+0.0", "-1.0", "-2.5", "+2.5", "+1.0"});
  auto list = *image.getCM_Section(6, mediaData::reflectionFlash);
  const auto isos = *image.getISODataArray();
  // The block for ISO 400 as the meter writes it; ISO 3 (the first of the list) left out.
  for (auto& block : list)
    if (block["0"] == "400")
      block = {{"0", "400"}, {"1", "0.3"}, {"2", "-1"}, {"3", "-2.5"}, {"4", "2.5"}, {"5", "1"}};
  PrintTableView page;
  page.setProfileString(QStringLiteral("Slot 6"));
  QStringList isoTexts;
  for (const auto& iso : isos) isoTexts << QString::fromStdString(iso);
  page.setISOStringArray(isoTexts);
  page.setCameraIndex(5);
  page.setMediaData(&image);
  // The section changes after the page got its image. The row for 400 checked below shows that the
  // values are read when createTableData runs, not when the image is set.
  image.setCM_Section(6, mediaData::reflectionFlash, list);
  page.createTableData(4);
  // Guards the loop: with no row for 400 its check would not run, and the test would pass without
  // having compared anything.
  bool found = false;
  for (const PrintTableRow& row : rows(page))
    if (row[0].text == QLatin1String("400")) {
      found = true;
      EXPECT_EQ(texts(row), (std::vector<QString>{"400", "+0.3", "-3.5", "-2.5", "+2.5", "+3.5"}));
    }
  EXPECT_TRUE(found);

  // An ISO the list lacks while the ISO array holds it: its zero row comes after all rows of
  // the list.
  page.setISOStringArray(QStringList(isoTexts) << QStringLiteral("5"));
  page.createTableData(4);
  ASSERT_EQ(rows(page).size(), isos.size() + 1);
  EXPECT_EQ(texts(rows(page).back()),
            (std::vector<QString>{"5", "0.0", "0.0", "0.0", "0.0", "0.0"}));
  // Takes "5" out again, because the checks below count on one row for each entry of isos.
  page.setISOStringArray(isoTexts);

  // Camera index 0 and an index out of range both print slot 1, which holds no data here.
  mediaData empty;
  empty.setConnectionMeterID(10);
  // Index 10 would be slot 11. The page keeps its ISO array from above, so an image without data
  // still gives one row of zeros for each speed.
  for (int index : {0, 10, -1}) {
    page.setMediaData(&empty);
    page.setCameraIndex(index);
    page.createTableData(1);
    ASSERT_EQ(rows(page).size(), isos.size()) << index;
    for (const PrintTableRow& row : rows(page))
      EXPECT_EQ(texts(row), (std::vector<QString>{row[0].text, "0.0", "0.0", "0.0", "0.0", "0.0"}));
  }
}

// ----- the grid -----

TEST(ProfilePrintTable, SixtySevenRowsOnSevenHundredPoints) {
  ProfilePrintTable table;
  table.resize(420, 700);
  table.setTitleStrings({"ISO", "C", "CPM", "DRM", "DRP", "CPP"});
  std::vector<PrintTableRow> rowsIn(67, PrintTableRow(6));
  table.setContentsStrings(rowsIn);
  // One header row and 67 content rows share the height, 700 / 68 or about 10.29 points each; six
  // titles share the width, 420 / 6 = 70.
  EXPECT_FLOAT_EQ(static_cast<float>(table.cellSize().height()), 700.0f / 68);
  EXPECT_FLOAT_EQ(static_cast<float>(table.cellSize().width()), 70.0f);
  const QImage picture = viewprobe::render(table);
  int shaded = 0;
  for (int j = 0; j < 67; ++j) {
    const QPointF c = table.cellRect(j, 2).center();
    const QColor color = viewprobe::pixel(picture, int(c.x()), int(c.y()));
    if (viewprobe::near(color, ProfilePrintTable::shadedRowColor()))
      ++shaded;
    else
      EXPECT_COLOR_NEAR(color, QColor(Qt::white));
  }
  // Counts the shaded rows without fixing which they are; one row in three, from row 0 to row 66,
  // would make 23.
  EXPECT_EQ(shaded, 23);
  const QRectF header = table.cellRect(-1, 0);
  EXPECT_COLOR_NEAR(viewprobe::pixel(picture, int(header.x()) + 3, int(header.y()) + 2),
                    ProfilePrintTable::headerColor());
  // Without titles nothing is drawn.
  ProfilePrintTable bare;
  bare.resize(100, 100);
  bare.setContentsStrings(rowsIn);
  // The picture starts out green, so a green centre means that the table painted nothing there
  // although it holds rows.
  const QImage none = viewprobe::render(bare, Qt::green);
  EXPECT_COLOR_NEAR(none.pixelColor(50, 50), QColor(Qt::green));
}

}  // namespace
