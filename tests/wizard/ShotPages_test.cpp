// The wizard's shot pages with real photographs: the folder listing and its thumbnails, the
// check of each shot's exposure with the exposure sheet, and the corner marks.
#include "wizard/ShotFolder.h"
#include "wizard/SimpleProfileWizard.h"

#include "QuestionKeys.h"
#include "ShotTesting.h"
#include "ui_SimpleProfileWindow.h"

#include "TargetRenderer.h"
#include "VKRLib_Brivant.h"
#include "platform/Strings.h"
#include "views/ThumbnailView.h"
#include "views/VkrImageView.h"

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

// Waits, handling events, until the condition holds or a generous bound has passed.
template <class Condition>
bool waitFor(Condition condition, int boundMs = 20000) {
  // The condition is tested before the clock, so one that already holds returns at once without
  // handling events. processEvents comes back early when nothing is pending; the 20 ms only cap a
  // busy turn. The condition is called repeatedly and should have no side effects.
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > boundMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The order of the fields matters, since the tests fill them by position: name, width, height,
// exif. The suffix of the name also decides the file format.
struct Shot {
  std::string name;
  int width = 1000, height = 600;
  vkr_test::ExifSpec exif;
};

// The aperture is fixed at 56/10, f/5.6, so shots differ only in ISO and shutter time.
vkr_test::ExifSpec still(int iso, int shutterDenominator) {
  vkr_test::ExifSpec exif;
  exif.iso(iso).exposureTime(1, shutterDenominator).fNumber(56, 10);
  return exif;
}

// Derives the whole layout from the picture size, so two shots of the same proportions show the
// same framing at different scales. The same scene serves to draw the photograph and to compute
// the corners a search should find, which keeps the two in agreement.
vkr_test::TargetScene sceneOf(const Shot& shot) {
  vkr_test::TargetScene scene;
  scene.patchType = 2;
  scene.width = shot.width;
  scene.height = shot.height;
  scene.corners =
      vkr_test::TargetCorners(2, shot.width / 2.0, shot.height / 2.0, shot.width * 0.76, 0);
  scene.levels.assign(vkr_test::TargetLevelCount(2), 150);
  // Integer arithmetic: a width of 500 gives 12, 1000 gives 24, and 800 gives 19 because 19.2 is
  // cut off.
  scene.markHalf = shot.width * 12 / 500;
  return scene;
}

// A 25-patch target filling most of the picture, at mid-grey levels.
void writeShot(const fs::path& folder, const Shot& shot) {
  const vkr_test::TargetScene scene = sceneOf(shot);
  // Both spellings of the suffix are matched, since the folder listing takes both.
  const bool tiff = shot.name.ends_with(".tif") || shot.name.ends_with(".TIF");
  ASSERT_TRUE(
      vkr_test::WriteTargetPhoto(folder / shot.name, scene, shot.exif,
                                 tiff ? vkr_test::PhotoFormat::Tiff : vkr_test::PhotoFormat::Jpeg));
}

class ShotPages : public ::testing::Test, public wizardtest::ShotFixture<SimpleProfileWizard> {
protected:
  // The wizard on step 4 with the folder, for the 25-patch target in simple mode.
  SimpleProfileWizard& openOn(const fs::path& folder, bool cine = false) {
    // The new wizard is built before the assignment destroys the former one. A test that needs the
    // old one gone first has to reset _wizard itself.
    _wizard = std::make_unique<SimpleProfileWizard>(&_preferences);
    _wizard->setOpenQuickMode(!cine);
    // Stands in for the folder dialog and answers at once with the accepting code 1. The folder is
    // captured by value because the wizard keeps the callback after this function has returned.
    _wizard->setFolderChooser([folder](QWidget*, std::function<void(int, const QString&)> done) {
      done(1, QString::fromStdString(folder.string()));
    });
    _wizard->loadWindow();
    _wizard->showWindow();
    _wizard->selectTargetAction(2);
    // Cine mode passes through one more page, the light source, and needs its mode chosen before
    // the camera settings can be left. Simple mode reaches the camera settings with one step.
    if (cine) {
      _wizard->nextOperationAction();  // to the light source
      _wizard->nextOperationAction();  // to the camera settings
      _wizard->selectCINEModeAction(2);
    } else {
      _wizard->nextOperationAction();
    }
    // EXPECT is used because ASSERT cannot stand in a function that returns a value; a wrong step
    // is reported but does not stop the test.
    EXPECT_EQ(_wizard->operatioMode(), wizard::kCameraStep);
    _wizard->nextOperationAction();
    EXPECT_EQ(_wizard->operatioMode(), wizard::kImagesStep);
    // The tests rely on this setting: shots written with ISO 100 agree with it, and one with ISO
    // 200 is refused.
    EXPECT_EQ(_wizard->iso(), 100);
    return *_wizard;
  }
  // Compares the file name alone, without the folder. A miss is recorded as a failure and 0 is
  // returned, because the callers need some index.
  int indexOf(const std::string& name) {
    const auto& items = *strip().targetArray();
    for (std::size_t i = 0; i < items.size(); ++i)
      if (fs::path(items[i]->targetFilePath().toStdString()).filename() == name)
        return static_cast<int>(i);
    ADD_FAILURE() << "no item " << name;
    return 0;
  }
  // The strip's rectangles measure y from the bottom while Qt's mouse events measure it from the
  // top. In a strip 100 high, y = 30 becomes 70.
  QPoint qt(const QPointF& unflipped) {
    return QPoint(static_cast<int>(unflipped.x()),
                  static_cast<int>(strip().height() - unflipped.y()));
  }
  void clickStrip(const QPointF& unflipped) {
    QTest::mouseClick(&strip(), Qt::LeftButton, Qt::NoModifier, qt(unflipped));
  }
  // Clicks the check box, so it toggles: a second call on the same shot unchecks it.
  void check(const std::string& name) {
    clickStrip((*strip().targetArray())[indexOf(name)]->thumbnailDisps().checkBoxRect().center());
  }
  // Clicks the picture instead of the check box, which selects the shot and leaves its check mark
  // alone.
  void select(const std::string& name) {
    clickStrip((*strip().targetArray())[indexOf(name)]->thumbnailDisps().imageRect().center());
  }
  // Presses the real button, found by its object name, so renaming exifOK or exifCancel breaks
  // this helper. The sheet must be open already.
  void answerSheet(bool ok) {
    QDialog* sheet = _wizard->exifSheet();
    ASSERT_TRUE(sheet->isVisible());
    auto* button = sheet->findChild<QPushButton*>(ok ? "exifOK" : "exifCancel");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
  }
  // Null once a shot has been unchecked or refused, so tests compare the result with nullptr to
  // see whether the shot was kept.
  PatchDataObject* record(const char* name) { return _wizard->record(QString(name)); }
  // From step 4 with the shots checked to step 5.
  void toCorners(const std::vector<std::string>& names) {
    // The sheet opens for some shots only, so it is confirmed just when it is visible; left open,
    // it would hold up the next click. The names must be enough to enable Next, which takes three
    // shots.
    for (const auto& name : names) {
      check(name);
      if (_wizard->exifSheet()->isVisible()) answerSheet(true);
    }
    ASSERT_TRUE(_wizard->ui()._nextOperationButton->isEnabled());
    _wizard->nextOperationAction();
    ASSERT_EQ(_wizard->operatioMode(), wizard::kCornersStep);
  }
};

}  // namespace

TEST(ShotFolder, TakesOnlyTheFourExactSuffixesInListingOrder) {
  // The table covers the near misses: mixed case, the longer spellings, a bare "jpg" without a
  // dot, and a suffix followed by another. No two names differ in case alone, so the files stay
  // apart even where the file system ignores case.
  const struct {
    const char* name;
    bool taken;
  } cases[] = {{"a.JPG", true}, {"b.jpeg", false},   {"c.Tif", false}, {"d.tif", true},
               {"e.jpg", true}, {"f.TIF", true},     {"g.Jpg", false}, {"h.tiff", false},
               {"jpg", false},  {"i.jpg.txt", false}};
  for (const auto& c : cases) EXPECT_EQ(wizard::isTargetPhotoName(c.name), c.taken) << c.name;

  vkr_test::TempDir dir{"velmora-shots"};
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    std::ofstream(dir.path() / c.name) << "x";
    if (c.taken) expected.push_back(c.name);
  }
  fs::create_directory(dir.path() / "x.jpg");  // listed: entries are not looked into
  expected.push_back("x.jpg");
  std::vector<std::string> listing;
  // A directory has no guaranteed order, so the expected order is read from a second pass over the
  // unchanged folder instead of being written down.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (wizard::isTargetPhotoName(entry.path().filename().string()))
      listing.push_back(entry.path().filename().string());
  std::vector<std::string> got;
  for (const auto& p : wizard::listTargetPhotos(dir.path())) got.push_back(p.filename().string());
  EXPECT_EQ(got, listing);  // the file system's order, unsorted
  // The listing above is filtered with the function under test, so the set of names is also
  // compared with the table, which does not depend on it.
  EXPECT_EQ(std::multiset<std::string>(got.begin(), got.end()),
            std::multiset<std::string>(expected.begin(), expected.end()));
  // A folder that does not exist gives an empty list and must not throw, as a plain
  // directory_iterator would.
  EXPECT_TRUE(wizard::listTargetPhotos(dir.path() / "missing").empty());
}

TEST_F(ShotPages, ItemsAppearAtOnceAndPicturesArriveFromTheWorkers) {
  for (int i = 0; i < 6; ++i)
    writeShot(_dir.path(), {"s" + std::to_string(i) + ".jpg", 800, 600, still(100, 125)});
  std::ofstream(_dir.path() / "broken.jpg") << "not a photograph";
  SimpleProfileWizard& w = openOn(_dir.path());
  // Counted before any waiting: the items, the broken one included, exist before their pictures
  // do.
  ASSERT_EQ(strip().getThumbnailCount(), 7);
  const auto items = strip().targetArray();
  // The workers being done is not enough. Their pictures reach the items through the event loop,
  // so waitFor has to run it afterwards.
  w.thumbnailLoader().waitForDone();
  ASSERT_TRUE(waitFor([&] {
    for (const auto& item : *items)
      if (item->targetFilePath().endsWith("s5.jpg") && item->resizedThumbData().isNull())
        return false;
    int shown = 0;
    for (const auto& item : *items) shown += !item->resizedThumbData().isNull();
    return shown == 6;
  }));
  for (const auto& item : *items) {
    const bool broken = item->targetFilePath().endsWith("broken.jpg");
    // The file that is no photograph keeps its item but never gets a picture, so null is expected
    // for exactly that one.
    EXPECT_EQ(item->resizedThumbData().isNull(), broken) << item->targetFilePath().toStdString();
    if (!broken) {
      // 800 x 600 is reduced to 120 wide with its proportions kept: 600 * 120 / 800 = 90.
      EXPECT_EQ(item->resizedThumbData().size(), QSize(120, 90));
    }
  }
}

TEST_F(ShotPages, LeavingTheFolderDropsWhatIsQueued) {
  for (int i = 0; i < 8; ++i)
    writeShot(_dir.path(), {"s" + std::to_string(i) + ".jpg", 800, 600, still(100, 125)});
  auto items = wizard::makeThumbnailItems(wizard::listTargetPhotos(_dir.path()));
  ASSERT_EQ(items->size(), 8u);
  // With a single worker the eight pictures are read one after another, so most are still queued
  // when cancel follows.
  wizard::ThumbnailLoader loader(1);
  loader.load(items);
  loader.cancel();
  loader.waitForDone();
  // Gives a delivery that was already posted its chance to arrive. Without this, the check below
  // would pass merely because no event had been handled.
  QCoreApplication::processEvents();
  for (const auto& item : *items) EXPECT_TRUE(item->resizedThumbData().isNull());
  // A new batch is read in full.
  loader.load(items);
  // The same loader is used again, so cancel must drop only the batch it was called on and not
  // block later ones.
  loader.waitForDone();
  EXPECT_TRUE(waitFor([&] {
    for (const auto& item : *items)
      if (item->resizedThumbData().isNull()) return false;
    return true;
  }));
}

TEST_F(ShotPages, ShotsWithCompleteExifAreTakenAndNextFollowsTheCount) {
  // Four times the light from one shot to the next is 2 EV, or six shutter steps, hence the 60, 54
  // and 48 expected below.
  const int denominators[] = {500, 125, 30};
  for (int i = 0; i < 3; ++i)
    writeShot(_dir.path(), {"s" + std::to_string(i) + (i == 1 ? ".tif" : ".jpg"), 1000, 600,
                            still(100, denominators[i])});
  SimpleProfileWizard& w = openOn(_dir.path());
  check("s0.jpg");
  check("s1.tif");
  // Two shots are not enough for Next; the third enables it, and unchecking one further down
  // disables it again. The button has to follow the count both ways.
  EXPECT_FALSE(w.ui()._nextOperationButton->isEnabled());
  check("s2.jpg");
  EXPECT_FALSE(w.exifSheet()->isVisible());
  EXPECT_TRUE(w.ui()._nextOperationButton->isEnabled());
  ASSERT_EQ(w.patchArray().size(), 3u);
  const int steps[] = {60, 54, 48};
  for (int i = 0; i < 3; ++i) {
    const PatchDataObject& r = *w.patchArray()[i];
    EXPECT_EQ(r.exifISO(), 100);
    EXPECT_EQ(r.exifShutter(), steps[i]);
    EXPECT_EQ(r.exifAperture(), 20);
  }
  check("s2.jpg");  // unchecked again
  EXPECT_EQ(w.patchArray().size(), 2u);
  EXPECT_FALSE(w.ui()._nextOperationButton->isEnabled());
  // No message may appear along the way: falling below the required count only disables the
  // button.
  EXPECT_TRUE(_alert.requests().empty());
}

TEST_F(ShotPages, AnotherIsoIsRefusedAndItsRecordRemoved) {
  writeShot(_dir.path(), {"iso200.jpg", 1000, 600, still(200, 125)});
  SimpleProfileWizard& w = openOn(_dir.path());
  // The file's exposure data is complete, so the sheet has nothing to ask. The refusal comes
  // solely from ISO 200 against the setting of 100, and it has to undo both the check mark and the
  // record.
  check("iso200.jpg");
  EXPECT_EQ(lastAlert(), "03037");
  EXPECT_TRUE(w.patchArray().empty());
  EXPECT_EQ(strip().checkThumbnailCount(), 0);
  EXPECT_FALSE(w.exifSheet()->isVisible());
}

TEST_F(ShotPages, MissingOrUnconvertibleExifIsAskedForInTheSheet) {
  // An empty ExifSpec writes no exposure values, so shutter and aperture are both missing.
  writeShot(_dir.path(), {"none.jpg", 1000, 600, vkr_test::ExifSpec{}});
  vkr_test::ExifSpec long_exposure;
  long_exposure.iso(100).exposureTime(3000, 1).fNumber(56, 10);
  writeShot(_dir.path(), {"long.jpg", 1000, 600, long_exposure});
  SimpleProfileWizard& w = openOn(_dir.path());

  check("none.jpg");
  ASSERT_TRUE(w.exifSheet()->isVisible());
  EXPECT_TRUE(w.exifShutterPopUp()->isEnabled());
  EXPECT_TRUE(w.exifAperturePopUp()->isEnabled());
  // isHidden looks at the widget's own state, while isVisible would also depend on its parents.
  EXPECT_TRUE(w.exifShutterText()->isHidden());
  EXPECT_TRUE(w.exifApertureText()->isHidden());
  w.exifShutterPopUp()->setCurrentIndex(4);
  w.exifAperturePopUp()->setCurrentIndex(3);
  answerSheet(true);
  ASSERT_NE(record("none.jpg"), nullptr);
  // The file holds no ISO and the sheet was given none, yet the record carries 100, the value of
  // the wizard's setting.
  EXPECT_EQ(record("none.jpg")->exifISO(), 100);
  // The record stores steps, not list positions: the fifth shutter entry gives 12 and the fourth
  // aperture entry gives 8.
  EXPECT_EQ(record("none.jpg")->exifShutter(), 12);
  EXPECT_EQ(record("none.jpg")->exifAperture(), 8);

  // 3000 s is beyond the shutter table: as good as missing, so asked for.
  check("long.jpg");
  ASSERT_TRUE(w.exifSheet()->isVisible());
  // Only the value that could not be taken is open to choice. The aperture was read from the file,
  // so it is shown as text and its list is disabled.
  EXPECT_TRUE(w.exifShutterPopUp()->isEnabled());
  EXPECT_FALSE(w.exifAperturePopUp()->isEnabled());
  EXPECT_FALSE(w.exifApertureText()->isHidden());
  answerSheet(false);  // Cancel unchecks the shot
  EXPECT_EQ(record("long.jpg"), nullptr);
  // The one shot left is none.jpg, so Cancel affects only the shot the sheet was opened for.
  EXPECT_EQ(strip().checkThumbnailCount(), 1);
}

TEST_F(ShotPages, CineShotsAlwaysOpenTheSheetWhichKeepsTheLastValidAngle) {
  writeShot(_dir.path(), {"c.jpg", 1000, 600, still(100, 125)});
  SimpleProfileWizard& w = openOn(_dir.path(), true);
  check("c.jpg");
  // The file's exposure data is complete, but frame rate and opening angle are still to be
  // confirmed, so the sheet opens all the same.
  ASSERT_TRUE(w.exifSheet()->isVisible());
  EXPECT_TRUE(w.exifFrameRateField()->isEnabled());
  wizardtest::endEditing(w.exifOpenAngleField(), "90");
  // 0 is not a valid angle. The field must fall back to the 90 entered just before, and that is
  // what OK then stores.
  wizardtest::endEditing(w.exifOpenAngleField(), "0");
  answerSheet(true);
  ASSERT_NE(record("c.jpg"), nullptr);
  EXPECT_DOUBLE_EQ(record("c.jpg")->exifOpenAngle(), 90.0);
  // The frame rate was not touched in the sheet, so the record takes the 24 it was offered with.
  EXPECT_DOUBLE_EQ(record("c.jpg")->exifFrameRate(), 24.0);
  EXPECT_EQ(record("c.jpg")->exifShutter(), 54);  // taken from EXIF, not asked
}

TEST_F(ShotPages, AClickOnEmptyStripSpaceKeepsTheFolder) {
  writeShot(_dir.path(), {"a.jpg", 1000, 600, still(100, 125)});
  // The listing goes by name alone, so this folder gets a cell like a photograph and can be
  // selected at the end of the test.
  fs::create_directory(_dir.path() / "x.jpg");
  SimpleProfileWizard& w = openOn(_dir.path());
  select("a.jpg");
  ASSERT_EQ(*strip().selectThumbnailPath(),
            QString::fromStdString((_dir.path() / "a.jpg").string()));
  // Space of the strip outside every cell: the click deselects and posts what it holds.
  strip().setMinimumHeight(strip().height() + 40);
  // Enlarging the strip makes sure there is room outside the cells, whatever the layout filled
  // before.
  strip().resize(strip().width(), strip().height() + 40);
  std::optional<QPointF> empty;
  // Scans in the strip's own coordinates, with y counted from the bottom, since the cell
  // rectangles use them too; clickStrip flips the point later. Both loops stop at the first free
  // point.
  for (int y = strip().height() - 2; y > 0 && !empty; y -= 4)
    for (int x = 2; x < strip().width() && !empty; x += 4) {
      bool inCell = false;
      // Each cell is widened by one pixel, so that the cut to whole pixels in qt() cannot move the
      // click into a cell.
      for (const auto& item : *strip().targetArray())
        inCell = inCell || item->thumbnailDisps().thumbRect().adjusted(-1, -1, 1, 1).contains(x, y);
      if (!inCell) empty = QPointF(x, y);
    }
  ASSERT_TRUE(empty.has_value());
  clickStrip(*empty);
  EXPECT_EQ(w.operatioMode(), wizard::kImagesStep);
  // The second click starts with nothing selected, so there is no path to post at all. An absent
  // path must not be taken for a folder that sends the user back.
  strip().unSelectThumbnailALL();
  ASSERT_FALSE(strip().selectThumbnailPath().has_value());
  clickStrip(*empty);
  EXPECT_EQ(w.operatioMode(), wizard::kImagesStep);
  // A folder named like a photograph is no shot: back to the camera settings.
  select("x.jpg");
  EXPECT_EQ(w.operatioMode(), wizard::kCameraStep);
}

TEST_F(ShotPages, TheFirstShotShownIsSearchedAndEachShotKeepsItsOwnScale) {
  const Shot small{"small.jpg", 500, 300, still(100, 125)};
  const Shot large{"large.jpg", 1000, 600, still(100, 60)};
  const Shot tiff{"third.tif", 500, 300, still(100, 250)};
  for (const Shot& shot : {small, large, tiff}) writeShot(_dir.path(), shot);
  SimpleProfileWizard& w = openOn(_dir.path());
  toCorners({"small.jpg", "large.jpg", "third.tif"});
  // Next stays disabled on arrival, because none of the shots has its corners yet; it is enabled
  // once all three have been shown.
  EXPECT_FALSE(w.ui()._nextOperationButton->isEnabled());

  select("small.jpg");
  // This reference is read again after another shot is selected, so selecting must not move or
  // recreate the records.
  const PatchDataObject& first = *record("small.jpg");
  EXPECT_DOUBLE_EQ(first.expansionRate(), 1.0);
  const auto found = vkr_test::ExpectedSearchCorners(sceneOf(small));
  // The search works at the view's scale. This picture is shown at 1.0, so the points can be
  // compared with the scene's pixels directly.
  const QPointF corners[] = {first.patchPoint1(), first.patchPoint2(), first.patchPoint3(),
                             first.patchPoint4()};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(corners[k].x(), found[k][0], 2.0) << "corner " << k;
    EXPECT_NEAR(corners[k].y(), found[k][1], 2.0) << "corner " << k;
  }
  EXPECT_TRUE(_alert.requests().empty());

  // The next shot takes the corners in the view, with no new search, at its own scale.
  select("large.jpg");
  const PatchDataObject& second = *record("large.jpg");
  EXPECT_DOUBLE_EQ(second.expansionRate(), 0.5);
  // Exact equality shows that the points were carried over: a search of its own would hardly land
  // on identical coordinates. It works because both scenes have the same framing.
  EXPECT_EQ(second.patchPoint1(), first.patchPoint1());
  const auto large_found = vkr_test::ExpectedSearchCorners(sceneOf(large));
  for (int k = 0; k < 4; ++k) {
    // fullSizePoint counts corners from 1. It converts from the view to the file's pixels, so at
    // 0.5 an error of 2 in the view becomes 4, which is why the tolerance here is wider.
    const auto full = second.fullSizePoint(k + 1);
    ASSERT_TRUE(full.has_value());
    EXPECT_NEAR(full->x(), large_found[k][0], 8) << "corner " << k;
    EXPECT_NEAR(full->y(), large_found[k][1], 8) << "corner " << k;
  }
  select("third.tif");
  EXPECT_DOUBLE_EQ(record("third.tif")->expansionRate(), 1.0);
  EXPECT_TRUE(w.ui()._nextOperationButton->isEnabled());
  EXPECT_TRUE(_alert.requests().empty());
}

TEST_F(ShotPages, ANonPhotographIsRefusedWhenCheckedAndNeverTrapsTheCornerStep) {
  const Shot good{"good.jpg", 1000, 600, still(100, 125)};
  writeShot(_dir.path(), good);
  writeShot(_dir.path(), {"good2.jpg", 1000, 600, still(100, 60)});
  writeShot(_dir.path(), {"good3.jpg", 1000, 600, still(100, 30)});
  std::ofstream(_dir.path() / "broken.jpg") << "not a photograph";
  SimpleProfileWizard& w = openOn(_dir.path());
  // The file is tried as soon as it is checked. The refusal comes before the exposure sheet and
  // leaves neither record nor check mark.
  check("broken.jpg");
  EXPECT_EQ(lastAlert(), SimpleProfileWizard::kNotAPhotographId);
  EXPECT_FALSE(w.exifSheet()->isVisible());
  EXPECT_EQ(record("broken.jpg"), nullptr);
  EXPECT_EQ(strip().checkThumbnailCount(), 0);

  // A shot that stops being a photograph after step 4 says so in step 5 and can be left.
  toCorners({"good.jpg", "good2.jpg", "good3.jpg"});
  // Overwritten only after step 4 has accepted it, so the record exists and the failure can first
  // show when the picture is opened for its corners.
  std::ofstream(_dir.path() / "good3.jpg", std::ios::trunc) << "not a photograph any more";
  // A good shot is shown first, so that there is a former picture and a set of corners that could
  // wrongly be carried over to the unreadable one.
  select("good.jpg");
  ASSERT_TRUE(record("good.jpg")->hasPatchPoints());
  EXPECT_FALSE(w.ui()._imageView3->imageSize().isEmpty());
  select("good3.jpg");
  EXPECT_TRUE(w.pictureUnreadable());
  EXPECT_TRUE(w.ui()._imageView3->imageSize().isEmpty());  // not the former picture
  // An unset path and an empty one both count as no picture.
  EXPECT_FALSE(w.ui()._imageView3->imagePath().has_value() &&
               !w.ui()._imageView3->imagePath()->isEmpty());
  EXPECT_FALSE(record("good3.jpg")->hasPatchPoints());
  EXPECT_TRUE(w.ui()._exifInfoTargetText->text().contains(QString::fromStdString(
      platform::Strings::shared().text(SimpleProfileWizard::kUnreadablePictureId))));
  EXPECT_FALSE(w.ui()._nextOperationButton->isEnabled());
  const std::size_t alerts = alertIds().size();
  // Leaving the unreadable shot must work although it has no corners, and good2.jpg must still
  // receive its own.
  select("good2.jpg");
  EXPECT_EQ(alertIds().size(), alerts);  // no "03043": the user is not held there
  EXPECT_EQ(fs::path(strip().selectThumbnailPath()->toStdString()).filename(), "good2.jpg");
  EXPECT_TRUE(record("good2.jpg")->hasPatchPoints());
}

TEST_F(ShotPages, EscapeAndTheCloseBoxEndTheExposureSheetAsCancelDoes) {
  writeShot(_dir.path(), {"none.jpg", 1000, 600, vkr_test::ExifSpec{}});
  SimpleProfileWizard& w = openOn(_dir.path());
  enum class End { kEscape, kCloseBox, kCancel };
  // The same shot is used on every turn. This works only because each way of ending the sheet
  // unchecks it, so that the next click checks it again.
  for (End end : {End::kEscape, End::kCloseBox, End::kCancel}) {
    SCOPED_TRACE(static_cast<int>(end));
    check("none.jpg");
    QDialog* sheet = w.exifSheet();
    ASSERT_TRUE(sheet->isVisible());
    ASSERT_NE(record("none.jpg"), nullptr);
    // The record already exists while the sheet is open and holds the marker for a missing value.
    // Ending the sheet without OK therefore has to remove it.
    EXPECT_EQ(record("none.jpg")->exifShutter(), PatchDataObject::kNoExifValue);
    // The explanation stands above the fields.
    EXPECT_TRUE(w.exifMessageText()->isVisible());
    EXPECT_EQ(w.exifMessageText()->text().toStdString(),
              platform::localizedString(SimpleProfileWizard::kExifSheetMessageId));
    switch (end) {
      case End::kEscape:
        QTest::keyClick(sheet, Qt::Key_Escape);
        break;
      case End::kCloseBox:
        sheet->close();
        break;
      case End::kCancel:
        answerSheet(false);
        break;
    }
    EXPECT_FALSE(sheet->isVisible());
    // The shot is unchecked: no record is left holding the missing exposure.
    EXPECT_EQ(record("none.jpg"), nullptr);
    EXPECT_EQ(strip().checkThumbnailCount(), 0);
    EXPECT_FALSE(w.ui()._nextOperationButton->isEnabled());
  }
}

TEST_F(ShotPages, TheExposureSheetsCineFieldsOfferTheSettingsListsAndTakeOnlyNumbers) {
  writeShot(_dir.path(), {"c.jpg", 1000, 600, still(100, 125)});
  for (bool comma : {false, true}) {
    SCOPED_TRACE(comma ? "comma" : "point");
    // Set before the wizard is opened, because the lists take their decimal sign when they are
    // filled. It must stay in force until the wizard of this turn is gone.
    wizardtest::UserLocale locale(comma);
    SimpleProfileWizard& w = openOn(_dir.path(), true);
    check("c.jpg");
    ASSERT_TRUE(w.exifSheet()->isVisible());
    const std::pair<QComboBox*, QComboBox*> lists[] = {
        {w.exifFrameRateComboBox(), w.ui()._incidenceFrameRateValueCB},
        {w.exifOpenAngleComboBox(), w.ui()._incidenceOpenAngleValueCB}};
    for (const auto& [sheetList, settingsList] : lists) {
      // More than one entry is required, or two empty lists would pass the comparison below.
      ASSERT_GT(settingsList->count(), 1);
      ASSERT_EQ(sheetList->count(), settingsList->count());
      for (int i = 0; i < sheetList->count(); ++i)
        EXPECT_EQ(sheetList->itemText(i), settingsList->itemText(i));
      // Checks the sign itself: two lists that were both filled with the wrong one would still
      // equal each other.
      EXPECT_EQ(sheetList->itemText(0).contains(','), comma);
    }
    // Typed keys go through the frame and angle formatter: letters and a second decimal point
    // are refused.
    QLineEdit* rate = w.exifFrameRateField();
    rate->setFocus();
    rate->selectAll();
    // The x and the second separator are dropped while the digits around them stay, so seven keys
    // leave five characters, and the record reads 25.5 under both locales.
    QTest::keyClicks(rate, comma ? "2x5,5,0" : "2x5.5.0");
    EXPECT_EQ(rate->text(), comma ? "25,50" : "25.50");
    // Return ends the sheet by its default button, OK.
    QTest::keyClick(rate, Qt::Key_Return);
    EXPECT_FALSE(w.exifSheet()->isVisible());
    ASSERT_NE(record("c.jpg"), nullptr);
    EXPECT_DOUBLE_EQ(record("c.jpg")->exifFrameRate(), 25.5);
    // The wizard is destroyed and its deferred deletions run while the locale still holds, so no
    // widget of this turn remains when the next one starts.
    _wizard.reset();
    wizardtest::flushDeferredDeletes();
  }
}

// The exposure sheet by key: Return is its OK (the shot is kept with the chosen exposure),
// Escape and the close box its Cancel (the shot is unchecked); in cine mode a typed frame rate
// left with Tab is taken by Return.
TEST_F(ShotPages, EveryKeyThatEndsTheExposureSheet) {
  using vkr_test::Key;
  struct Row {
    Key key;
    bool cine;
    bool kept;
  } rows[] = {{Key::Return, false, true},
              {Key::Escape, false, false},
              {Key::CloseBox, false, false},
              {Key::TabReturn, true, true},
              {Key::Escape, true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(vkr_test::nameOf(row.key)) + (row.cine ? ", cine" : ""));
    // Each row gets a folder of its own, so no row can be influenced by the shots of the one
    // before.
    vkr_test::TempDir dir{"vkr-exif-keys"};
    writeShot(dir.path(), {"none.jpg", 1000, 600, vkr_test::ExifSpec{}});
    SimpleProfileWizard& w = openOn(dir.path(), row.cine);
    check("none.jpg");
    QDialog* sheet = w.exifSheet();
    ASSERT_TRUE(sheet->isVisible());
    if (row.cine) {
      w.exifFrameRateField()->setFocus();
      // Selecting the old text first makes the typed 30 replace it instead of being added to it.
      w.exifFrameRateField()->selectAll();
      QTest::keyClicks(w.exifFrameRateField(), "30");
    } else {
      w.exifShutterPopUp()->setCurrentIndex(4);
    }
    vkr_test::press(*sheet, row.key);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(strip().checkThumbnailCount(), row.kept ? 1 : 0);
    PatchDataObject* kept = record("none.jpg");
    // After this assertion a null record can only mean a row that ends in Cancel, so skipping the
    // exposure checks below hides no failure.
    ASSERT_EQ(kept != nullptr, row.kept);
    if (!kept) continue;
    if (row.cine)
      EXPECT_DOUBLE_EQ(kept->exifFrameRate(), 30.0);
    else
      EXPECT_EQ(kept->exifShutter(), 12);
  }
}
