// What the profile window tests share: a library folder and a bundle holding the built-in
// profile, the recorded alerts, the preferences of a temporary home, the choice of a pop-up
// item by the keyboard, a marker drag by the mouse, and the two locales the number texts are
// checked in.
#pragma once

#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/Preferences.h"
#include "platform/RecordingAlert.h"
#include "platform/Strings.h"
#include "profiles/ProfileWindowController.h"
#include "views/MarkerStripView.h"

#include "FolderFiles.h"
#include "TempDir.h"
#include "TestProfiles.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTableView>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace profiletest {

namespace fs = std::filesystem;

using vkr_test::readFile;

class ProfileWindowFixture : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(_dir / "lib");
    fs::create_directories(_dir / "bundle/Resources");
    ASSERT_TRUE(vkr_test::writeTestProfile(_dir / "bundle/Resources/CAMERA_DEFAULT.PPF"));
    platform::Bundle::setMainFolder(_dir / "bundle");
    _formerAlert = platform::Alert::install(&_alert);
    _preferences = std::make_unique<platform::Preferences>("profiletest", _dir / "prefs");
  }
  void TearDown() override {
    platform::Alert::install(_formerAlert);
    platform::Bundle::setMainFolder({});
    QLocale::setDefault(QLocale::c());
  }

  void add(const char* file, vkr_test::TestProfileSpec spec = {}) {
    ASSERT_TRUE(vkr_test::writeTestProfile(_dir / "lib" / file, spec));
  }
  ProfileWindowController::Options options() const {
    ProfileWindowController::Options o;
    o.libraryFolder = _dir / "lib";
    o.preferences = _preferences.get();
    o.openUrl = [](const QUrl&) { return true; };
    return o;
  }
  static QStringList titles(const QComboBox& popup) {
    QStringList out;
    for (int i = 0; i < popup.count(); ++i) out << popup.itemText(i);
    return out;
  }
  std::vector<std::string> alertMessages() const {
    std::vector<std::string> out;
    for (const auto& r : _alert.requests()) out.push_back(r.messageId);
    return out;
  }

  vkr_test::TempDir _dir{"velmora-profiles"};
  platform::RecordingAlert _alert;
  platform::Alert* _formerAlert = nullptr;
  std::unique_ptr<platform::Preferences> _preferences;
};

// Chooses the item as the user does with a closed pop-up: from its neighbour, by an arrow key
// (the neighbour is taken quietly, so that only the choice itself reaches the window). The
// window may set the pop-up back (a profile that cannot be read).
inline void choose(QComboBox& popup, int index) {
  ASSERT_TRUE(index >= 0 && index < popup.count() && popup.count() > 1);
  const int from = index > 0 ? index - 1 : 1;
  {
    const QSignalBlocker quiet(popup);
    popup.setCurrentIndex(from);
  }
  QTest::keyClick(&popup, index > from ? Qt::Key_Down : Qt::Key_Up);
}
inline void choose(QComboBox& popup, const QString& title) {
  const int index = popup.findText(title);
  ASSERT_GE(index, 0) << title.toStdString();
  choose(popup, index);
}

// A double click as the user makes it: a click, then the second press.
inline void doubleClick(QTableView& view, const QModelIndex& index) {
  const QPoint at = view.visualRect(index).center();
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
}

// Types into a cell through the table's own editor, as the user does after a double click.
inline void typeInCell(QTableView& view, int row, int column, const QString& text) {
  view.selectRow(row);
  const QModelIndex index = view.model()->index(row, column);
  view.scrollTo(index);
  doubleClick(view, index);
  // Editors closed before wait for their deletion: the open one is the visible one.
  QLineEdit* editor = nullptr;
  for (QLineEdit* e : view.viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) editor = e;
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  // The delegate commits the text it was given on Return through a queued call.
  QCoreApplication::processEvents();
}

// Drags a marker handle of a graph or slider by dx pixels.
inline void drag(MarkerStripView& view, views::Marker marker, int dx) {
  // The handles lie where the last drawing put them.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.window(), 30000));
  view.repaint();
  const QPointF c = view.handleRect(marker).center();
  const QPoint from(int(c.x()), view.height() - int(c.y()));
  QTest::mousePress(&view, Qt::LeftButton, {}, from);
  QTest::mouseMove(&view, from + QPoint(dx / 2, 0));
  QTest::mouseMove(&view, from + QPoint(dx, 0));
  QTest::mouseRelease(&view, Qt::LeftButton, {}, from + QPoint(dx, 0));
}

// A strings table of a few texts, installed while it lives; every other ID stands for itself.
class InstalledStrings final : public platform::Strings {
public:
  explicit InstalledStrings(std::map<std::string, std::string> texts)
      : _texts(std::move(texts)), _former(platform::Strings::install(this)) {}
  ~InstalledStrings() override { platform::Strings::install(_former); }
  std::string text(std::string_view id) const override {
    const auto it = _texts.find(std::string(id));
    return it == _texts.end() ? std::string(id) : it->second;
  }

private:
  std::map<std::string, std::string> _texts;
  const platform::Strings* _former;
};

// The C locale and a decimal-comma one.
inline const QLocale& localeFor(bool comma) {
  static const QLocale c = QLocale::c();
  static const QLocale german(QLocale::German, QLocale::Germany);
  return comma ? german : c;
}
// The text with its decimal points as the locale writes them.
inline QString inLocale(QString text, bool comma) {
  return comma ? text.replace(QLatin1Char('.'), QLatin1Char(',')) : text;
}

}  // namespace profiletest
