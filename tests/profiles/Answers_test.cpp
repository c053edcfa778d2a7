// Every question of the profile windows answered with Return, Escape, the close box and, where
// a field has the focus, Tab then Return, each pressed on the shown widget; what is checked is
// what the user sees afterwards: the files in the library, the unsaved changes, the windows
// that stay open. Alerts are the real message boxes.
#include "ProfileWindowTesting.h"
#include "QuestionKeys.h"

#include "library/ProfileSaveWindowController.h"
#include "platform/qt/QtAlert.h"
#include "platform/qt/QtMainThread.h"
#include "profiles/EditProfileWindowController.h"
#include "profiles/ManualModeWindowController.h"
#include "views/MarkerStripView.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

using namespace profiletest;
using vkr_test::Key;

namespace {

constexpr int kIso100Row = 15;

class Answers : public ProfileWindowFixture {
protected:
  void SetUp() override {
    ProfileWindowFixture::SetUp();
    // The real message boxes in place of the recorded alerts.
    platform::Alert::install(&_boxes);
    add("Measured.PPF", {.shutters = {21, 24, 27, 30, 33, 36, 39, 42, 45}});
    add("Other.PPF", {.shutters = {21, 24, 27, 30, 33, 36, 39, 42, 45}, .cpm = -3.0});
    _measured = readFile(lib("Measured.PPF"));
    _other = readFile(lib("Other.PPF"));
  }
  fs::path lib(const char* name) const { return _dir / "lib" / name; }

  // The library and the window as the user finds them.
  std::string files() const {
    std::string out;
    out += readFile(lib("Measured.PPF")) == _measured ? "Measured kept" : "Measured written";
    out += readFile(lib("Other.PPF")) == _other ? ", Other kept" : ", Other written";
    if (fs::exists(lib("Renamed.PPF"))) out += ", Renamed new";
    return out;
  }

  // The two profiles as they were at the start.
  void restoreLibrary() {
    add("Measured.PPF", {.shutters = {21, 24, 27, 30, 33, 36, 39, 42, 45}});
    add("Other.PPF", {.shutters = {21, 24, 27, 30, 33, 36, 39, 42, 45}, .cpm = -3.0});
    fs::remove(lib("Renamed.PPF"));
    ASSERT_EQ(readFile(lib("Measured.PPF")), _measured);
    ASSERT_EQ(readFile(lib("Other.PPF")), _other);
  }
  std::unique_ptr<EditProfileWindowController> changedEditWindow() {
    restoreLibrary();
    EditProfileWindowController::Hooks hooks;
    hooks.unsavedWork = &_registry;
    auto w = std::make_unique<EditProfileWindowController>(options(), hooks);
    w->showWindow();
    choose(*w->profilePopUpButton(), "Measured");
    QLineEdit* delta = w->deltaField(views::Marker::CPM);
    delta->selectAll();
    QTest::keyClicks(delta, "-3.6");
    QTest::keyClick(delta, Qt::Key_Return);
    EXPECT_TRUE(w->isProfileChanged());
    return w;
  }
  // A new manual-entry window, shown, with a value typed into the ISO 100 row.
  std::unique_ptr<ManualModeWindowController> changedManualWindow() {
    ManualModeWindowController::Options o;
    o.libraryFolder = _dir / "lib";
    o.preferences = _preferences.get();
    o.unsavedWork = &_registry;
    o.beep = [] {};
    auto w = std::make_unique<ManualModeWindowController>(o);
    w->loadWindow();
    w->setEditMode(0);
    w->showWindow();
    typeInCell(*w->tableView(), kIso100Row, 2, "-4");
    return w;
  }
  static std::string editState(const EditProfileWindowController& w) {
    std::string out = w.window()->isVisible() ? "window open" : "window closed";
    out += w.isProfileChanged() ? ", changes kept" : ", no changes";
    if (w.confirmationWindow()->isVisible()) out += ", question open";
    if (w.saveSheet() && w.saveSheet()->isVisible()) out += ", name sheet open";
    return out;
  }

  platform::QtMainThread _main;
  platform::QtAlert _boxes{platform::Strings::shared(), _main};
  app::UnsavedWorkRegistry _registry;
  std::string _measured, _other;
};

struct Row {
  const char* question;
  Key key;
  std::string files;  // the library afterwards
  std::string state;  // the window afterwards
};

// The edit window's question on leaving with changes: its default is overwrite; dismissing it
// is its cancel (back to editing), never the overwrite.
TEST_F(Answers, TheEditWindowsSaveQuestion) {
  const Row rows[] = {
      {"leave", Key::Return, "Measured written, Other kept", "window closed, no changes"},
      {"leave", Key::Escape, "Measured kept, Other kept", "window open, changes kept"},
      {"leave", Key::CloseBox, "Measured kept, Other kept", "window open, changes kept"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(vkr_test::nameOf(row.key));
    auto w = changedEditWindow();
    QTest::mouseClick(w->returnButton(), Qt::LeftButton);
    ASSERT_TRUE(w->confirmationWindow()->isVisible());
    vkr_test::press(*w->confirmationWindow(), row.key);
    EXPECT_EQ(files(), row.files);
    EXPECT_EQ(editState(*w), row.state);
  }
}

// Save as: the name sheet, its field holding the focus, then the overwrite question of a
// name that is taken.
TEST_F(Answers, TheSaveAsSheetAndItsOverwriteQuestion) {
  const Row rows[] = {
      {"Renamed", Key::Return, "Measured kept, Other kept, Renamed new", "window closed, no changes"},
      {"Renamed", Key::TabReturn, "Measured kept, Other kept, Renamed new",
       "window closed, no changes"},
      {"Renamed", Key::Escape, "Measured kept, Other kept", "window open, changes kept"},
      {"Renamed", Key::CloseBox, "Measured kept, Other kept", "window open, changes kept"},
      // The name is taken: the question's default replaces; dismissed, the sheet stays.
      {"Other", Key::Return, "Measured kept, Other written", "window closed, no changes"},
      {"Other", Key::Escape, "Measured kept, Other kept", "window open, changes kept, name sheet open"},
      {"Other", Key::CloseBox, "Measured kept, Other kept",
       "window open, changes kept, name sheet open"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.question) + " / " + vkr_test::nameOf(row.key));
    auto w = changedEditWindow();
    QTest::mouseClick(w->returnButton(), Qt::LeftButton);
    QTest::mouseClick(w->confirmationButton(EditProfileWindowController::kSaveAs),
                      Qt::LeftButton);
    ProfileSaveWindowController* sheet = w->saveSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());
    sheet->nameField()->setFocus();
    QTest::keyClicks(sheet->nameField(), QString::fromLatin1(row.question));
    if (std::string(row.question) == "Other") {
      auto pressed = vkr_test::pressWhenShown(
          [] { return vkr_test::shownWindow<QMessageBox>(); }, row.key);
      QTest::keyClick(sheet->nameField(), Qt::Key_Return);
      EXPECT_TRUE(*pressed);
    } else {
      vkr_test::press(*sheet, row.key);
    }
    EXPECT_EQ(files(), row.files);
    EXPECT_EQ(editState(*w), row.state);
  }
}

// The manual-entry window's question on leaving with typed values: "00010" saves (a new
// profile asks for its name), dismissing it is the alternate "00011": the window stays with
// what was typed; never the "03025" that drops it.
TEST_F(Answers, TheManualEntryLeaveQuestion) {
  const Row rows[] = {
      {"leave", Key::Return, "Measured kept, Other kept", "window open, changes kept, name sheet open"},
      {"leave", Key::Escape, "Measured kept, Other kept", "window open, changes kept"},
      {"leave", Key::CloseBox, "Measured kept, Other kept", "window open, changes kept"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(vkr_test::nameOf(row.key));
    auto shown = changedManualWindow();
    ManualModeWindowController& w = *shown;
    ASSERT_TRUE(w.isDirty());
    auto pressed =
        vkr_test::pressWhenShown([] { return vkr_test::shownWindow<QMessageBox>(); }, row.key);
    QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(*pressed);
    std::string state = w.window()->isVisible() ? "window open" : "window closed";
    state += w.isDirty() ? ", changes kept" : ", no changes";
    if (w.saveSheet() && w.saveSheet()->isVisible()) state += ", name sheet open";
    EXPECT_EQ(files(), row.files);
    EXPECT_EQ(state, row.state);
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(_dir / "lib")) ++count;
    EXPECT_EQ(count, 2u);
  }
}

// Ctrl+C, Ctrl+X and Ctrl+V on the focused text field of the edit window and of the manual-entry
// window's table editor act on that field and the clipboard.
TEST_F(Answers, TheClipboardKeysActOnTheFocusedField) {
  auto edit = changedEditWindow();
  QLineEdit* delta = edit->deltaField(views::Marker::CPM);
  const std::string deltaText = delta->text().toStdString();
  ASSERT_FALSE(deltaText.empty());
  EXPECT_EQ(vkr_test::pressClipboardKeys(*delta), vkr_test::clipboardKeysOutcome(deltaText));

  auto manual = changedManualWindow();
  QTableView& table = *manual->tableView();
  const QModelIndex cell = table.model()->index(kIso100Row, 2);
  doubleClick(table, cell);
  QLineEdit* editor = nullptr;
  for (QLineEdit* e : table.viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) editor = e;
  ASSERT_NE(editor, nullptr);
  const std::string cellText = editor->text().toStdString();
  ASSERT_FALSE(cellText.empty());
  EXPECT_EQ(vkr_test::pressClipboardKeys(*editor), vkr_test::clipboardKeysOutcome(cellText));
  QTest::keyClick(editor, Qt::Key_Escape);
  edit->window()->hide();
}

}  // namespace
