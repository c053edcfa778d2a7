// What the tests of the wizard's shot pages share: the wizard with the main thread installed
// for its thumbnail workers, and clicks on a shot of its strip by file name.
#pragma once

#include "wizard/SimpleProfileWizard.h"

#include "WizardTesting.h"
#include "ui_SimpleProfileWindow.h"

#include "platform/qt/QtMainThread.h"
#include "views/ThumbnailView.h"

#include <QTest>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace wizardtest {

// The wizard's element's meter values of the method, in the order CPM, DRM, centre, DRP, CPP;
// a failed read fails the test.
inline std::array<VKRLib_Vector2, 5> meterValues(SimpleProfileWizard& wizard, int method = 0) {
  std::array<VKRLib_Vector2, 5> v;
  double correction = 0;
  EXPECT_EQ(wizard.patchParam().GetExpMeterValue(
                wizard.elementKey(), static_cast<VKRLib_BrivantTypeDefine::_BRIVANT_MEASUREMENT_METHOD>(method),
                &v[0], &v[1], &v[3], &v[4], &v[2], &correction),
            0);
  return v;
}

// Clicks the shot's check box (box) or picture, by its file name.
inline void clickShot(ThumbnailView& strip, const std::string& name, bool box) {
  for (const auto& item : *strip.targetArray())
    if (std::filesystem::path(item->targetFilePath().toStdString()).filename() == name) {
      const auto& d = item->thumbnailDisps();
      const QPointF at = box ? d.checkBoxRect().center() : d.imageRect().center();
      QTest::mouseClick(&strip, Qt::LeftButton, Qt::NoModifier,
                        QPoint(int(at.x()), int(strip.height() - at.y())));
      return;
    }
  ADD_FAILURE() << "no shot " << name;
}

template <class Wizard>
class ShotFixture : public WizardFixture {
public:
  ShotFixture() { _former = platform::MainThread::install(&_mainThread); }
  ~ShotFixture() {
    _wizard.reset();
    flushDeferredDeletes();
    platform::MainThread::install(_former);
  }
  ThumbnailView& strip() { return *_wizard->ui()._targetThumbnailView; }
  void click(const std::string& name, bool box) { clickShot(strip(), name, box); }
  // A new wizard in simple mode for the 25-patch target, on step 4 with the folder's shots.
  void openSimpleOn(const std::filesystem::path& folder) {
    _wizard = std::make_unique<Wizard>(&_preferences);
    _wizard->setOpenQuickMode(true);
    _wizard->setFolderChooser([folder](QWidget*, std::function<void(int, const QString&)> done) {
      done(1, QString::fromStdString(folder.string()));
    });
    _wizard->loadWindow();
    _wizard->showWindow();
    _wizard->selectTargetAction(2);
    _wizard->nextOperationAction();
    _wizard->nextOperationAction();
  }

  platform::QtMainThread _mainThread;
  platform::MainThread* _former = nullptr;
  std::unique_ptr<Wizard> _wizard;
};

}  // namespace wizardtest
