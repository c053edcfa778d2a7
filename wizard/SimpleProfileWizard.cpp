/*
 * Turns a folder of test-target photographs into records with exposure values and corner points.
 * The user's checks and selections in the thumbnail strip arrive as notifications: checking a shot
 * creates its record and may open the exposure sheet, selecting one shows its picture and, in the
 * corner step, its corners. Records are found again by file name, while the strip keeps the
 * selection, the light output and the brightness. Corners are stored in pixels of the picture as
 * fitted into the display box, together with that picture's scale. loadWindow has to run before
 * the other operations, because it connects the handlers and builds the sheets.
 */
#include "wizard/SimpleProfileWizard.h"

#include "common/FrameAngleFormatter.h"

#include "ui_SimpleProfileWindow.h"

#include "VKRLib_Brivant.h"
#include "VKRLib_Image.h"
#include "common/control_additions.h"
#include "common/cppstring_additions.h"
#include "library/ProfileLibrary.h"
#include "platform/Alert.h"
#include "platform/qt/Dismissal.h"
#include "views/ThumbnailView.h"
#include "views/VkrImageView.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdint>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The engine's image of the photograph read with the read type, or none when it cannot be
// read; rect and scale of the fitted picture when asked for.
// A box of 0 by 0 reads the picture at its own size.
std::unique_ptr<VKRLib_Image> readShotInBox(const QString& path, int readType, int boxWidth,
                                            int boxHeight, VKRLib_Rect* rect = nullptr,
                                            double* scale = nullptr) {
  auto image = std::make_unique<VKRLib_Image>();
  image->Init();
  VKRLib_Rect fitted;
  double gr = 0.0;
  // Read answers 0 on success. The caller's rect and scale are written only after that, so on
  // failure they keep the values they were given, such as the 0.0 showShot starts with.
  if (image->Read(path.toStdWString(), readType, boxWidth, boxHeight, &fitted, &gr) != 0)
    return nullptr;
  if (rect) *rect = fitted;
  if (scale) *scale = gr;
  return image;
}

// Reads into the fixed display box whatever the read type, so rect and scale describe the picture
// as shown on the page. The answer is null when the file cannot be read.
std::unique_ptr<VKRLib_Image> readShot(const QString& path, int readType,
                                       VKRLib_Rect* rect = nullptr, double* scale = nullptr) {
  return readShotInBox(path, readType, SimpleProfileWizard::kDisplayWidth,
                       SimpleProfileWizard::kDisplayHeight, rect, scale);
}

// The scale of a picture of that size fitted into the display box, as the engine fits it.
double displayScaleOf(std::uint32_t width, std::uint32_t height) {
  // A size of zero would divide by zero; the answer 0.0 stands for "no scale", which autoAjustMark
  // turns into 1.0.
  if (width == 0 || height == 0) return 0.0;
  const double bw = SimpleProfileWizard::kDisplayWidth, bh = SimpleProfileWizard::kDisplayHeight;
  // The side that fills the box first decides. In a box of 600 by 400, a picture of 3000 by 1000
  // has the proportion 3, above the box's 1.5, so the width decides: 600 / 3000 = 0.2, and the
  // picture becomes 600 by 200.
  return bw / bh > double(width) / height ? bh / height : bw / width;
}

// The name with its extension but without the folder, "/a/b/x.jpg" giving "x.jpg". This is the key
// by which record and removeRecord find a shot.
QString fileNameOf(const QString& path) {
  return QString::fromStdString(fs::path(path.toStdString()).filename().string());
}

// Callers fill the text in the same argument list that passes it. That works because the text
// comes by reference and its buffer is looked at here, after the engine's call has returned. A
// failed call or a null buffer gives an empty string.
QString engineText(int result, const VKRLib_String& text) {
  return result == 0 && text.m_buff ? QString::fromUtf8(text.m_buff) : QString();
}

// For text the engine writes with a point: "5.6" becomes "5,6" where the user's locale has a
// decimal comma, and stays as it is elsewhere.
QString commaIfLocal(QString text) {
  if (SimpleProfileWindowController::localizeDecimalPoint()) text.replace('.', ',');
  return text;
}

QString shutterText(int step) {
  VKRLib_String text;
  return engineText(VKRLib_Brivant::GetStringBrivantShutterSpeed(step, &text), text);
}

QString apertureText(int step) {
  VKRLib_String text;
  return commaIfLocal(engineText(VKRLib_Brivant::GetStringBrivantAperture(step, &text), text));
}

// Three decimals in the user's notation, the same form for the panel and the exposure sheet. A
// value that cannot be formatted gives an empty text.
QString cineText(double value) {
  return cppstring_additions::stringWithLocalDouble(value, 3).value_or(QString());
}

}  // namespace

SimpleProfileWizard::SimpleProfileWizard(platform::Preferences* preferences)
    : SimpleProfileWindowController(preferences), _profileFolder(ProfileLibrary::defaultFolder()) {
  // The folder choice is held as a function, so it can be exchanged without touching openTarget.
  // This one opens a window-modal panel and returns at once; the answer comes later through done,
  // with 1 for a chosen folder and 0 for a cancelled panel.
  _folderChooser = [](QWidget* parent, std::function<void(int, const QString&)> done) {
    auto* panel = new QFileDialog(parent);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setWindowModality(Qt::WindowModal);
    // The selection is read while the panel still exists, since closing it also deletes it. A
    // cancelled panel may still report a path, so the code and not the path tells whether a folder
    // was chosen.
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, done](int code) {
      const QStringList chosen = panel->selectedFiles();
      done(code == QDialog::Accepted ? 1 : 0, chosen.isEmpty() ? QString() : chosen.first());
    });
    panel->open();
  };
}

// The observers' handlers capture this object and reach widgets owned by the base class. They are
// dropped here, and the loading of thumbnails is cancelled, before members and base are destroyed.
SimpleProfileWizard::~SimpleProfileWizard() {
  _observers.clear();
  _thumbnails.cancel();
}

void SimpleProfileWizard::loadWindow() {
  // A second call does nothing; without this check the observers and connections would be made
  // twice and a single click handled twice. The base class then builds the widgets, which
  // everything below needs.
  if (window()) return;
  SimpleProfileWindowController::loadWindow();
  ThumbnailView* strip = ui()._targetThumbnailView;
  auto& center = platform::NotificationCenter::defaultCenter();
  // The strip given as the last argument limits the observation to this window's own strip. The
  // returned tokens are kept so that the destructor can end the observation.
  _observers.push_back(center.addObserver(
      ThumbnailView::kSelectThumbnail, [this](const auto&) { handleSelectThumbnail(); }, strip));
  _observers.push_back(center.addObserver(
      ThumbnailView::kCheckMarkThumbnail, [this](const auto&) { handleCheckMarkThumbnail(); },
      strip));
  _observers.push_back(center.addObserver(
      ThumbnailView::kMouseDownThumbnailArea, [this](const auto&) { handleMouseDownThumbnail(); },
      strip));
  _observers.push_back(center.addObserver(
      ThumbnailView::kCheckThumbnailMax, [this](const auto&) { handleThumbnailMax(); }, strip));
  connect(ui()._imageView3, &VkrImageView::cornersChanged, this, [this] { setPatchAction(); });
  // The brightness belongs to a shot, so a movement of the slider with no shot selected is neither
  // drawn nor stored.
  connect(ui()._imageBrightnessSlider, &QSlider::valueChanged, this, [this](int value) {
    if (selectedShotPath().isEmpty()) return;
    ui()._imageView3->update();
    ui()._targetThumbnailView->setImageBrightnessValue(static_cast<float>(value));
  });
  ui()._imageView3->setBrightSlider(ui()._imageBrightnessSlider);
  connect(ui()._exifInfoLightOutCorrectValueText, &QLineEdit::editingFinished, this,
          [this] { lightOutCorrectEditting(); });
  // The exposure sheet copies its lists from the pop-ups of the settings page, so it can be built
  // only after the base class has set up the window.
  buildExifSheet();
  buildProgressSheet();
  observeGraph();
  const auto fields = valueFields();
  // The handler keeps its own copy of the field pointer, because the array and the index are gone
  // when editing ends. The compensation field is left out of this connection.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i] != ui()._compensationDeltaText)
      connect(fields[i], &QLineEdit::editingFinished, this,
              [this, field = fields[i]] { editTextChanged(field); });
}

// ----- the folder -----

void SimpleProfileWizard::openTarget() {
  // With the default chooser this returns while the panel is still open; openTargetDidEnd goes on
  // from there.
  _folderChooser(window(),
                 [this](int code, const QString& folder) { openTargetDidEnd(code, folder); });
}

void SimpleProfileWizard::openTargetDidEnd(int code, const QString& folder) {
  if (code != 1 || folder.isEmpty()) return;
  const fs::path chosen(folder.toStdString());
  std::error_code error;
  if (fs::is_directory(chosen, error)) {
    auto items = wizard::makeThumbnailItems(wizard::listTargetPhotos(chosen));
    ui()._targetThumbnailView->setTargetArray(items);
    _thumbnails.load(items);
  }
  // The number of shots depends on the target and the exposure range mode, which are settled
  // before the folder is asked for. The strip gets it as its limit before step 4 is entered.
  ui()._targetThumbnailView->setCheckMarkMax(getCheckCount());
  operationModeChange(wizard::kImagesStep);
}

int SimpleProfileWizard::getCheckCount() const {
  return wizard::SimpleProfileSteps::requiredShotCount(target(), exposureRangeMode());
}

int SimpleProfileWizard::patchKind() const {
  // Target 3 comes in three charts told apart by the colour checker setting: 1 gives kind 4, 2
  // gives kind 3, any other value gives kind 5. Other targets are their own kind. autoAjustMark
  // hands this number to the engine and treats kinds 4 and 5 as charts without cross marks.
  if (target() != 3) return target();
  switch (colorChecker()) {
    case 1:
      return 4;
    case 2:
      return 3;
    default:
      return 5;
  }
}

PatchDataObject* SimpleProfileWizard::record(const QString& fileName) const {
  // The cast is needed because the base class offers the records only through a non-const
  // accessor; the search changes nothing. The pointer found stays valid when further records are
  // added, as the array holds owning pointers, but not once its record is removed.
  auto& records = const_cast<SimpleProfileWizard*>(this)->patchArray();
  for (auto& r : records)
    if (r->patchFileName() == fileName) return r.get();
  return nullptr;
}

// Null in two cases: no shot is selected, or the selected shot is not checked and so has no
// record.
PatchDataObject* SimpleProfileWizard::selectedRecord() const {
  const QString selected = selectedShotPath();
  return selected.isEmpty() ? nullptr : record(fileNameOf(selected));
}

void SimpleProfileWizard::removeRecord(const QString& fileName) {
  auto& records = patchArray();
  for (auto it = records.begin(); it != records.end(); ++it)
    if ((*it)->patchFileName() == fileName) {
      // Erasing invalidates the iterator, so the loop has to end here. A name without a record
      // leaves the array unchanged.
      records.erase(it);
      return;
    }
}

bool SimpleProfileWizard::goneOrFolder(const QString& path) {
  std::error_code error;
  const fs::path file(path.toStdString());
  // A file whose state cannot be determined counts as gone, and the error code keeps the file
  // system calls from throwing. On true the wizard has already been sent back to the camera step,
  // so the caller must return without touching the shot further.
  if (fs::exists(file, error) && !fs::is_directory(file, error)) return false;
  operationSelectAction(wizard::kCameraStep);
  return true;
}

// ----- the shown shot -----

void SimpleProfileWizard::setISTccbAndImage(std::unique_ptr<VKRLib_Image> image) {
  _shown = std::move(image);
  // Handing over an image only stores it. Null also clears the scale, the unreadable mark and the
  // view, so that nothing remains of the shot shown before.
  if (_shown) return;
  _shownScale = 0.0;
  _pictureUnreadable = false;
  ui()._imageView3->setImageByFilePath(QString(), QSizeF());
}

void SimpleProfileWizard::showShot(const QString& path) {
  Ui::SimpleProfileWindow& u = ui();
  // Light output and brightness are locked until the new picture has been read, and stay locked
  // when it cannot be. The former picture is released before the next is read, so two are not held
  // at once.
  u._exifInfoLightOutCorrectValueText->setEnabled(false);
  u._imageBrightnessSlider->setEnabled(false);
  _shown.reset();
  _shownScale = 0.0;
  VKRLib_Rect rect;
  double scale = 0.0;
  _shown = readShot(path, kReadDisplay, &rect, &scale);
  _pictureUnreadable = !_shown;
  if (!_shown) {
    // Nothing of the former shot may stay on view under this one's name.
    u._imageView3->setImageByFilePath(QString(), QSizeF());
    u._imageView3->setToolTip(text(kUnreadablePictureId));
    return;
  }
  u._imageView3->setToolTip(QString());
  // The scale is later stored with the corners, so a picture that was read always gets a positive
  // one. The value 0.0 is left to mean that no picture is shown.
  _shownScale = scale > 0.0 ? scale : 1.0;
  u._exifInfoLightOutCorrectValueText->setEnabled(true);
  u._imageBrightnessSlider->setEnabled(true);
  // The view is told the fitted size rather than the photograph's own, in keeping with the display
  // pixels the corners are stored in.
  u._imageView3->setImageByFilePath(path, QSizeF(rect.right - rect.left, rect.bottom - rect.top));
}

// Shows what the record holds, which includes values typed in the exposure sheet that the
// picture's own EXIF data lack.
void SimpleProfileWizard::fillPanelFromRecord(const PatchDataObject& r) {
  Ui::SimpleProfileWindow& u = ui();
  u._exifInfoISOValueText->setText(QString::number(r.exifISO()));
  u._exifInfoShutterSpeedValueText->setText(shutterText(r.exifShutter()));
  u._exifInfoApertureValueText->setText(apertureText(r.exifAperture()));
  u._exifInfoFrameRateValueText->setText(cineText(r.exifFrameRate()));
  u._exifInfoOpenAngleValueText->setText(cineText(r.exifOpenAngle()));
  const QString selected = selectedShotPath();
  if (!selected.isEmpty()) showLightOutput(u._targetThumbnailView->lightOutputValue(selected));
}

void SimpleProfileWizard::showLightOutput(float ev) {
  // One decimal is shown. Setting the text from code does not count as an end of editing, so
  // lightOutCorrectEditting can call this without being called again.
  ui()._exifInfoLightOutCorrectValueText->setText(
      cppstring_additions::stringWithLocalDouble(ev, 1).value_or(QString()));
}

void SimpleProfileWizard::fillPanelFromImage() {
  Ui::SimpleProfileWindow& u = ui();
  if (_pictureUnreadable) {
    u._exifInfoISOValueText->setText(text(kUnreadablePictureId));
    return;
  }
  if (!_shown) return;
  static const QString kMissing = QStringLiteral("-----");
  auto orMissing = [](const QString& text) { return text.isEmpty() ? kMissing : text; };
  int iso = 0, shutter = 0, aperture = 0;
  VKRLib_String isoText;
  // Dashes appear both when the picture has no ISO value and when the engine has no text for the
  // value found. Shutter speed and aperture below follow the same rule.
  u._exifInfoISOValueText->setText(
      VKRLib_Brivant::GetBrivantExifISO(_shown.get(), &iso) == 0
          ? orMissing(engineText(VKRLib_Brivant::GetStringBrivantISO(iso, &isoText), isoText))
          : kMissing);
  u._exifInfoShutterSpeedValueText->setText(
      VKRLib_Brivant::GetBrivantExifShutterSpeedValue(_shown.get(), &shutter) == 0
          ? orMissing(commaIfLocal(shutterText(shutter)))
          : kMissing);
  u._exifInfoApertureValueText->setText(
      VKRLib_Brivant::GetBrivantExifApertureValue(_shown.get(), &aperture) == 0
          ? orMissing(apertureText(aperture))
          : kMissing);
  // Frame rate and open angle are not read from the picture; they come from the exposure sheet and
  // are shown once the shot has a record.
  u._exifInfoFrameRateValueText->setText(kMissing);
  u._exifInfoOpenAngleValueText->setText(kMissing);
  // Step 4 edits the strip's values; from step 5 on the records hold them.
  const QString selected = selectedShotPath();
  if (selected.isEmpty()) return;
  if (operatioMode() == wizard::kImagesStep) {
    showLightOutput(u._targetThumbnailView->lightOutputValue(selected));
  } else if (operatioMode() == wizard::kCornersStep) {
    if (const PatchDataObject* r = record(fileNameOf(selected))) showLightOutput(r->lightOutput());
  }
}

void SimpleProfileWizard::handleSelectThumbnail() {
  Ui::SimpleProfileWindow& u = ui();
  ThumbnailView* strip = u._targetThumbnailView;
  // A click on empty strip space selects nothing: no path, or an empty one.
  const QString path = selectedShotPath();
  if (path.isEmpty()) return;
  if (goneOrFolder(path)) return;
  const QString name = fileNameOf(path);
  PatchDataObject* r = record(name);
  if (r) fillPanelFromRecord(*r);
  u._imageBrightnessSlider->setValue(50);
  showShot(path);
  u._exifInfoTargetText->setText(_pictureUnreadable ? name + '\n' + text(kUnreadablePictureId)
                                                    : name);
  // An unchecked shot is described from the picture itself, so this has to wait until showShot has
  // read it. A checked shot was filled from its record above, without needing the picture.
  if (!r) fillPanelFromImage();
  if (operatioMode() != wizard::kCornersStep) {
    strip->update();
    return;
  }
  // A picture that cannot be read takes no corners: they would belong to no photograph.
  if (r && !_pictureUnreadable) {
    VkrImageView* view = u._imageView3;
    // Corners stored earlier are put back as they were. The automatic search is tried only while
    // the record has no expansion rate, and autoAjustMark gives a rate to all records at once,
    // even when it finds nothing. With six checked shots, the first one shown is searched and the
    // other five start without a search.
    if (r->hasPatchPoints()) {
      view->setCornerPoints(r->patchPoint1(), r->patchPoint2(), r->patchPoint3(), r->patchPoint4());
    } else {
      view->setNowPoint();
      if (r->expansionRate() == PatchDataObject::kNoExpansionRate) {
        auto& records = patchArray();
        for (std::size_t i = 0; i < records.size(); ++i)
          if (records[i].get() == r && autoAjustMark(i))
            view->setCornerPoints(r->patchPoint1(), r->patchPoint2(), r->patchPoint3(),
                                  r->patchPoint4());
      }
    }
  }
  u._imageBrightnessSlider->setValue(static_cast<int>(strip->imageBrightnessValue(path)));
  u._imageView3->update();
  strip->update();
}

void SimpleProfileWizard::setPatchAction() {
  ThumbnailView* strip = ui()._targetThumbnailView;
  PatchDataObject* r = selectedRecord();
  if (r && !_pictureUnreadable && _shown) {
    VkrImageView* view = ui()._imageView3;
    // Points 1 to 4 run clockwise from the top left. The automatic search stores its result in the
    // same order, and CalcPatchPoint passes them on in it, so the order must not change in one
    // place alone.
    r->setPatchPoint1(view->topLeftPoint());
    r->setPatchPoint2(view->topRightPoint());
    r->setPatchPoint3(view->bottomRightPoint());
    r->setPatchPoint4(view->bottomLeftPoint());
    // The corners are in this shot's own display pixels, so its own scale goes with them.
    if (r->hasExpansionRate()) r->setExpansionRate(_shownScale);
    strip->setPatchCompleted(true);
  }
  // Set on each change of the corners, even when nothing was stored, so the button follows the
  // strip's present state.
  ui()._nextOperationButton->setEnabled(strip->setPatchCompletedAll());
}

bool SimpleProfileWizard::autoAjustMark(std::size_t index) {
  auto& records = patchArray();
  // Answers true only when the engine found the corners. An index out of range or an unreadable
  // picture answers false without an alert and leaves the records' rates alone, so a later
  // selection may search again.
  if (index >= records.size()) return false;
  ui()._targetThumbnailView->update();
  PatchDataObject& r = *records[index];
  // The cross-mark search's window is made for marks of a few dozen pixels with crisp lines.
  // Reduced to the display box, a photograph's marks come out about half that size and the
  // reduction's filter greys their thin lines, so the search misses them and takes the
  // crossings of the gaps between dark patches for marks. It therefore looks at the picture
  // reduced only to kSearchBoxFactor times the display box, and at its own size when that is
  // smaller (an enlargement would grey the lines as well); what it finds is brought back to
  // display pixels, where the corners live. The charts without marks are searched for a
  // uniform square of the display box's pixels, as before.
  const int kind = patchKind();
  const int factor = kind == 4 || kind == 5 ? 1 : kSearchBoxFactor;
  double searchScale = 0.0;
  std::unique_ptr<VKRLib_Image> image =
      readShotInBox(r.patchFilePath(), kReadSearch, kDisplayWidth * factor, kDisplayHeight * factor,
                    nullptr, &searchScale);
  // The boxes have the same proportions, so the display scale is the search's divided by the
  // factor, exactly as the display read gives it.
  double scale = searchScale / factor;
  // A search scale of 1 or more means the photograph fits into the search box unreduced. With a
  // display box 600 wide and a factor of 2, a photograph 900 wide would come out at 1200, scale
  // 1.33; it is read again at 900, the search scale becomes 1, and the display scale, when the
  // width decides, is 600 / 900 = 0.67.
  if (image && factor > 1 && searchScale >= 1.0) {
    image = readShotInBox(r.patchFilePath(), kReadSearch, 0, 0);
    std::uint32_t width = 0, height = 0;
    if (image && image->GetWidth(&width) == 0 && image->GetHeight(&height) == 0)
      scale = displayScaleOf(width, height);
    searchScale = 1.0;
  }
  if (!image) return false;
  if (scale == 0.0) scale = 1.0;
  // Converts from the searched picture to the shown one. A photograph 6000 wide, searched at 1200
  // and shown at 600, has the scales 0.2 and 0.1, so the factor is 0.5 and a mark found at x =
  // 1000 is stored at 500.
  const double toDisplay = searchScale > 0.0 ? scale / searchScale : 1.0;
  VKRLib_Point ul, ur, lr, ll;
  const bool found =
      VKRLib_Brivant::AutoPositionAlignment(image.get(), kind, &ul, &ur, &lr, &ll) == 1;
  image.reset();
  if (found) {
    auto shown = [toDisplay](const VKRLib_Point& p) {
      return QPointF(p.x * toDisplay, p.y * toDisplay);
    };
    r.setPatchPoint1(shown(ul));
    r.setPatchPoint2(shown(ur));
    r.setPatchPoint3(shown(lr));
    r.setPatchPoint4(shown(ll));
  } else {
    platform::showAlert(" ", "03058", "00010");
  }
  // The search runs once per set of shots; each shot's own scale replaces this one when its
  // corners are stored from its own picture.
  for (auto& each : records)
    if (!each->hasExpansionRate()) each->setExpansionRate(scale);
  r.setExpansionRate(scale);
  return found;
}

bool SimpleProfileWizard::CalcPatchPoint() {
  const PatchDataObject* r = selectedRecord();
  // Without a selected, checked shot there are no corners to judge, and the answer is false, as
  // for an invalid shape.
  if (!r) return false;
  // The engine takes whole pixels; the cast drops the fraction, so 120.9 becomes 120. The record
  // keeps its exact points.
  auto cut = [](QPointF p) {
    return VKRLib_Point{static_cast<std::int32_t>(p.x()), static_cast<std::int32_t>(p.y())};
  };
  return VKRLib_Brivant::IsValidCalcPatchPoint(cut(r->patchPoint1()), cut(r->patchPoint2()),
                                               cut(r->patchPoint3()), cut(r->patchPoint4())) == 1;
}

void SimpleProfileWizard::LightOutputSet() {
  ThumbnailView* strip = ui()._targetThumbnailView;
  // A record took its light output when the shot was checked, but the user can still change the
  // value in the strip afterwards. This copies the latest values over.
  for (auto& r : patchArray())
    r->setLightOutput(strip->lightOutputValueFromFilename(r->patchFileName()));
}

// ----- checking shots -----

void SimpleProfileWizard::handleCheckMarkThumbnail() {
  ThumbnailView* strip = ui()._targetThumbnailView;
  const std::optional<QString> checked = strip->checkdThumbnailPath();
  if (!checked || checked->isEmpty()) return;
  const QString path = *checked;
  if (goneOrFolder(path)) return;
  const QString name = fileNameOf(path);
  // The same notification reports a mark set and a mark removed, and the record tells which: if
  // one exists, the shot has just been unchecked and its record goes.
  if (record(name)) {
    // When the unchecked shot is the one on view, its panel goes back from the record's values to
    // those of the picture, which is read again for this.
    if (selectedShotPath() == path) {
      _shown = readShot(path, kReadExif);
      fillPanelFromImage();
    }
    removeRecord(name);
    ui()._nextOperationButton->setEnabled(nextButtonEnableCheck());
    return;
  }
  auto added = std::make_unique<PatchDataObject>();
  // The reference stays good after the record moves into the array below, because only the owning
  // pointer moves and not the object.
  PatchDataObject& r = *added;
  r.setPatchFileName(name);
  r.setPatchFilePath(path);
  r.setLightOutput(strip->lightOutputValue(path));
  // Two separate outcomes: an incomplete shot is kept and its values are asked for, a refused one
  // loses its mark and opens no sheet.
  bool complete = true, refused = false;
  std::unique_ptr<VKRLib_Image> image = readShot(path, kReadExif);
  int iso = 0;
  // A file that is no photograph the engine can show could never get its corner marks: it is
  // refused here, while the user can still choose another, rather than met in step 5.
  if (!image || !readShot(path, kReadDisplay)) {
    platform::showAlert("20000", kNotAPhotographId, "OK");
    refused = true;
  } else if (VKRLib_Brivant::GetBrivantExifISO(image.get(), &iso) == 0) {
    r.setExifISO(iso);
    // All shots of an element share one ISO speed. With 800 chosen on the settings page, a shot
    // taken at 400 is refused with "03037".
    if (iso != this->iso()) {
      platform::showAlert("20000", "03037", "OK");
      refused = true;
    }
  } else {
    // A missing ISO value is no reason to refuse the shot: the sheet opens and fills in the ISO
    // speed chosen on the settings page.
    r.setExifISO(PatchDataObject::kNoExifValue);
    complete = false;
  }
  // A value the engine's tables do not convert is as good as none: the sheet asks for it.
  auto takeStep = [&](int (*read)(VKRLib_Image*, std::int32_t*),
                      void (PatchDataObject::*store)(std::int32_t)) {
    std::int32_t step = 0;
    const bool known =
        image && read(image.get(), &step) == 0 && step != PatchDataObject::kNoExifValue;
    (r.*store)(known ? step : PatchDataObject::kNoExifValue);
    // Once false, this stays false, so a known aperture does not hide a missing shutter speed.
    complete = complete && known;
  };
  takeStep(&VKRLib_Brivant::GetBrivantExifShutterSpeedValue, &PatchDataObject::setExifShutter);
  takeStep(&VKRLib_Brivant::GetBrivantExifApertureValue, &PatchDataObject::setExifAperture);
  image.reset();
  // The record has to be in the array before the sheet opens, since endExifSettingAction looks it
  // up there by file name.
  patchArray().push_back(std::move(added));
  // In cine mode the sheet opens even for complete EXIF data, because frame rate and open angle
  // have to come from the user.
  if (cineMode() == 2) complete = false;
  // Opening the sheet does not wait for the answer; the lines below run while it is still on view.
  if (!complete && !refused) openExifSheet(r);
  ui()._nextOperationButton->setEnabled(nextButtonEnableCheck());
  // The mark is taken off last, with the record already stored: a check notification caused by
  // this call would find the record and take the removing branch above.
  if (refused) strip->unCheckThumbnail(path);
}

void SimpleProfileWizard::handleMouseDownThumbnail() {
  ThumbnailView* strip = ui()._targetThumbnailView;
  // Acts on the shot that is about to be left, which is still the selected one at this point. In
  // step 4 its typed light output is saved; in step 5 its corners must form a valid target, or the
  // change of selection is called off.
  if (selectedShotPath().isEmpty()) return;
  if (operatioMode() == wizard::kImagesStep) {
    handLightOutputToStrip();
  } else if (operatioMode() == wizard::kCornersStep && !CalcPatchPoint() && !_pictureUnreadable) {
    // A shot whose picture cannot be read (it changed since step 4) says so in its panel and
    // may be left: holding the user on it would leave no way on.
    platform::showAlert("20000", "03043", "00010");
    strip->thumbSelectCancel();
  }
}

void SimpleProfileWizard::handleThumbnailMax() {
  platform::showAlert("20000", "03036", "00010");
}

void SimpleProfileWizard::lightOutCorrectEditting() {
  QLineEdit* field = ui()._exifInfoLightOutCorrectValueText;
  // Outside step 4 the field only shows; losing the focus there ends no edit.
  if (field->isReadOnly()) return;
  ThumbnailView* strip = ui()._targetThumbnailView;
  float ev = control_additions::localizedFloatValue(field);
  // Both limits are themselves allowed. If 12 is typed while the strip holds 1.5, the field
  // returns to 1.5, the strip is given 1.5 again and the alert follows; with no shot selected the
  // value falls back to 0.
  const bool refused = ev < -kMaxLightOutput || ev > kMaxLightOutput;
  if (refused) {
    const QString selected = selectedShotPath();
    ev = selected.isEmpty() ? 0.0f : strip->lightOutputValue(selected);
  }
  // The field shows the value before the alert takes the focus, so that the end of editing
  // the alert causes finds a valid value.
  showLightOutput(ev);
  strip->setLightOutputValue(ev);
  if (refused) platform::showAlert("20000", "10008", "OK");
}

// ----- the exposure sheet -----

void SimpleProfileWizard::buildExifSheet() {
  // Built once and filled anew by openExifSheet for each shot. The sheet is also a child of the
  // window, but this class's members are destroyed before the base class's window, so it is
  // deleted once and leaves its parent by itself.
  _exifSheet = std::make_unique<QDialog>(window());
  _exifSheet->setWindowModality(Qt::WindowModal);
  _exifSheet->setObjectName("ExifSettingSheet");
  auto* form = new QFormLayout;
  _exifFileText = new QLabel;
  _exifIsoField = new QLineEdit;
  form->addRow(text("03071"), _exifFileText);
  form->addRow(text("03072"), _exifIsoField);
  _exifMessageText = new QLabel(text(kExifSheetMessageId));
  _exifMessageText->setObjectName("_exifSettingMessageText");
  _exifMessageText->setWordWrap(true);
  _exifPages = new QStackedWidget;
  auto* still = new QWidget;
  auto* stillRow = new QHBoxLayout(still);
  stillRow->setContentsMargins(0, 0, 0, 0);
  _exifShutterText = new QLabel;
  _exifShutterPopUp = new QComboBox;
  // The items are copied in their order, so an index here means the same step as on the settings
  // page and can go through the same ShutterSpeed table. The aperture list below relies on this
  // too.
  for (int i = 0; i < ui()._ilShutterSpeedPB->count(); ++i)
    _exifShutterPopUp->addItem(ui()._ilShutterSpeedPB->itemText(i));
  stillRow->addWidget(new QLabel(text("03073")));
  stillRow->addWidget(_exifShutterText);
  stillRow->addWidget(_exifShutterPopUp);
  auto* cine = new QWidget;
  auto* cineForm = new QFormLayout(cine);
  cineForm->setContentsMargins(0, 0, 0, 0);
  // The same lists as the settings page's cine fields, and the same formatter.
  auto cineCombo = [this](QComboBox* from) {
    auto* combo = new QComboBox;
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (int i = 0; i < from->count(); ++i) combo->addItem(from->itemText(i));
    _exifCineFormatter->attachTo(combo->lineEdit());
    return combo;
  };
  // Must be created before the two calls of cineCombo below, which attach it to their fields.
  _exifCineFormatter = new FrameAngleFormatter(_exifSheet.get());
  _exifCineFormatter->setFormatLength(8);
  _exifCineFormatter->setDecimalPoint(localizeDecimalPoint() ? "," : ".");
  _exifFrameRateCB = cineCombo(ui()._incidenceFrameRateValueCB);
  _exifOpenAngleCB = cineCombo(ui()._incidenceOpenAngleValueCB);
  _exifFrameRateCB->setObjectName("_exifSettingFrameRateCB");
  _exifOpenAngleCB->setObjectName("_exifSettingOpenAngleCB");
  _exifFrameRateField = _exifFrameRateCB->lineEdit();
  _exifOpenAngleField = _exifOpenAngleCB->lineEdit();
  cineForm->addRow(text("03075"), _exifFrameRateCB);
  cineForm->addRow(text("03076"), _exifOpenAngleCB);
  // The order gives the page numbers openExifSheet uses: 0 for still, 1 for cine.
  _exifPages->addWidget(still);
  _exifPages->addWidget(cine);
  form->addRow(_exifPages);
  auto* apertureRow = new QHBoxLayout;
  _exifApertureText = new QLabel;
  _exifAperturePopUp = new QComboBox;
  for (int i = 0; i < ui()._ilApertureValuePB->count(); ++i)
    _exifAperturePopUp->addItem(ui()._ilApertureValuePB->itemText(i));
  apertureRow->addWidget(_exifApertureText);
  apertureRow->addWidget(_exifAperturePopUp);
  form->addRow(text("03074"), apertureRow);
  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton(text("00010"), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(text("00011"), QDialogButtonBox::RejectRole);
  ok->setObjectName("exifOK");
  cancel->setObjectName("exifCancel");
  connect(ok, &QPushButton::clicked, this, [this] { endExifSettingAction(true); });
  connect(cancel, &QPushButton::clicked, this, [this] { endExifSettingAction(false); });
  // Dismissing the sheet is its Cancel.
  platform::setDismissButton(*_exifSheet, cancel);
  auto* layout = new QVBoxLayout(_exifSheet.get());
  layout->addWidget(_exifMessageText);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // The cine fields keep their last valid value.
  auto keepValid = [this](QLineEdit* field, double min, double max, double* kept) {
    connect(field, &QLineEdit::editingFinished, this, [field, min, max, kept] {
      // An open angle of 400 is outside the range, so the field goes back to the last valid angle;
      // 172.8 is accepted, kept and written back in the standard form.
      const double value = control_additions::localizedDoubleValue(field);
      if (value >= min && value <= max) *kept = value;
      field->setText(cineText(*kept));
    });
  };
  keepValid(_exifFrameRateField, kMinFrameRate, kMaxFrameRate, &_exifSettingFrameRate);
  keepValid(_exifOpenAngleField, kMinOpenAngle, kMaxOpenAngle, &_exifSettingOpenAngle);
}

void SimpleProfileWizard::openExifSheet(PatchDataObject& r) {
  // The sheet remembers the shot by name and not by pointer, so a record removed in the meantime
  // is simply not found when the sheet ends.
  _exifSheetFile = r.patchFileName();
  _exifFileText->setText(r.patchFileName());
  const bool cine = cineMode() == 2;
  _exifPages->setCurrentIndex(cine ? 1 : 0);
  // Each opening starts from 24 and 180, whatever was entered for the shot before. In still mode
  // the fields are locked but filled, so the record receives these two values there as well.
  _exifFrameRateField->setText(cineText(24.0));
  _exifOpenAngleField->setText(cineText(180.0));
  _exifFrameRateCB->setEnabled(cine);
  _exifOpenAngleCB->setEnabled(cine);
  _exifIsoField->setText(QString::number(iso()));
  _exifIsoField->setEnabled(false);
  const bool hasShutter = r.exifShutter() != PatchDataObject::kNoExifValue;
  // This text is also the sign endExifSettingAction goes by: empty means the value was missing and
  // is taken from the pop-up. The aperture is handled in the same way.
  _exifShutterText->setText(hasShutter ? shutterText(r.exifShutter()) : QString());
  _exifShutterText->setVisible(hasShutter);
  _exifShutterPopUp->setEnabled(!hasShutter);
  const bool hasAperture = r.exifAperture() != PatchDataObject::kNoExifValue;
  _exifApertureText->setText(hasAperture ? apertureText(r.exifAperture()) : QString());
  _exifApertureText->setVisible(hasAperture);
  _exifAperturePopUp->setEnabled(!hasAperture);
  _exifSheet->open();
}

void SimpleProfileWizard::endExifSettingAction(bool ok) {
  PatchDataObject* r = record(_exifSheetFile);
  _exifSheetFile.clear();
  if (ok && r) {
    // The field is locked and holds the ISO speed of the settings page, so a shot without an ISO
    // value takes on the chosen one.
    r->setExifISO(_exifIsoField->text().toInt());
    if (_exifShutterText->text().isEmpty())
      r->setExifShutter(ShutterSpeed(_exifShutterPopUp->currentIndex()));
    const double rate = control_additions::localizedDoubleValue(_exifFrameRateField);
    // The button can be pressed while the field holds a value out of range; the last valid one is
    // stored instead.
    r->setExifFrameRate(rate >= kMinFrameRate && rate <= kMaxFrameRate ? rate
                                                                       : _exifSettingFrameRate);
    const double angle = control_additions::localizedDoubleValue(_exifOpenAngleField);
    r->setExifOpenAngle(angle >= kMinOpenAngle && angle <= kMaxOpenAngle ? angle
                                                                         : _exifSettingOpenAngle);
    if (_exifApertureText->text().isEmpty())
      r->setExifAperture(ApertureValue(_exifAperturePopUp->currentIndex()));
  } else if (r) {
    // Cancelling gives the shot up: without the missing values it cannot stay checked.
    ui()._targetThumbnailView->unCheckThumbnail(r->patchFilePath());
  }
  _exifSheet->done(1);
  // The record is looked up again rather than reused, because unchecking may have removed it. If
  // the selected shot still has one, the panel now shows the values just entered.
  if (PatchDataObject* shown = selectedRecord()) fillPanelFromRecord(*shown);
}
