/*
 * Drives the sheet for the five exposure levels through its real fields and buttons, against
 * preferences that belong to the fixture and outlive each sheet. A test opens a sheet, edits or
 * clicks, then compares three things: the texts shown, the code the dialog finished with, and what
 * reached the preferences. An edit is checked against its neighbours when it ends, while OK checks
 * all five levels together and alone writes them. Because the preferences stay, opening a second
 * sheet within a test shows what the first one left behind.
 */
#include "wizard/ExposureRangeSettingWindowController.h"

#include "QuestionKeys.h"
#include "WizardTesting.h"
#include "ui_ExposureRangeSettingWindow.h"

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

using Sheet = ExposureRangeSettingWindowController;

class ExposureRangeSheet : public ::testing::Test, public wizardtest::WizardFixture {
protected:
  // Replaces any earlier sheet with a new one on the same preferences. QDialog::open returns at
  // once, so the test can go on to click. The spy needs the window that loadWindow has made, and
  // it is renewed here, so its count covers this opening alone.
  Sheet& open() {
    _sheet = std::make_unique<Sheet>(&_preferences);
    _sheet->loadWindow();
    _sheet->window()->open();
    _finished = std::make_unique<QSignalSpy>(_sheet->window(), &QDialog::finished);
    return *_sheet;
  }
  QPushButton* button(const char* name) {
    auto* b = _sheet->window()->findChild<QPushButton*>(name);
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  // Falls back to the registered value for a key that was never written, so this alone cannot tell
  // a stored 245 from a default one.
  std::vector<double> stored() const {
    std::vector<double> out;
    for (const char* key : Sheet::kLevelKeys) out.push_back(_preferences.doubleForKey(key));
    return out;
  }
  // Looks into the persistent domain itself, where registered defaults do not appear, so it is
  // true only after a level has really been written.
  bool anyStored() const {
    const auto domain = _preferences.persistentDomainForName("Velmora");
    for (const char* key : Sheet::kLevelKeys)
      if (domain.count(key)) return true;
    return false;
  }
  QStringList shown() const {
    QStringList out;
    for (int i = 0; i < Sheet::kLevelCount; ++i)
      out << _sheet->field(static_cast<Sheet::Level>(i))->text();
    return out;
  }

  std::unique_ptr<Sheet> _sheet;
  std::unique_ptr<QSignalSpy> _finished;
};

}  // namespace

TEST_F(ExposureRangeSheet, OpensOnTheRegisteredLevelsAndOkStoresThemAsTheyStand) {
  open();
  EXPECT_EQ(shown(), (QStringList{"245", "230", "118", "35", "20"}));
  EXPECT_FALSE(anyStored());
  QTest::mouseClick(button("_kOKButton"), Qt::LeftButton);
  ASSERT_EQ(_finished->count(), 1);
  EXPECT_EQ(_finished->at(0).at(0).toInt(), 1);
  EXPECT_FALSE(_sheet->window()->isVisible());
  const auto domain = _preferences.persistentDomainForName("Velmora");
  for (std::size_t i = 0; i < Sheet::kLevelKeys.size(); ++i) {
    ASSERT_TRUE(domain.count(Sheet::kLevelKeys[i]));
    // An integer 245 would compare equal once read as a double, so the stored type needs a check
    // of its own.
    EXPECT_TRUE(domain.at(Sheet::kLevelKeys[i]).is_number_float()) << Sheet::kLevelKeys[i];
  }
  EXPECT_EQ(stored(), (std::vector<double>{245, 230, 118, 35, 20}));
}

TEST_F(ExposureRangeSheet, AnEditIsCheckedAgainstItsNeighboursWhenItEnds) {
  struct Case {
    Sheet::Level level;
    const char* typed;
    const char* alert;  // "" accepted
    const char* shows;
    float value;  // the accepted value afterwards
  };
  // 08003 answers a value out of range and 08004 one out of order; either way the old level
  // returns. Equal neighbours pass: a centre of 230 stands beside DRP 230, but 231 is refused. An
  // empty field counts as 0, which is fine for CPM, the lowest level, but not for CPP, which must
  // not fall below 230.
  const Case cases[] = {
      {Sheet::kCPP, "300", "08003", "245", 245}, {Sheet::kCPP, "100", "08004", "245", 245},
      {Sheet::kCPM, "40", "08004", "20", 20},    {Sheet::kCPM, "", "", "0", 0},
      {Sheet::kCPP, "", "08004", "245", 245},    {Sheet::kDRP, "231", "", "231", 231},
      {Sheet::kCenter, "230", "", "230", 230},   {Sheet::kCenter, "231", "08004", "118", 118},
      {Sheet::kDRM, "19", "08004", "35", 35},    {Sheet::kCPP, "255", "", "255", 255},
      {Sheet::kDRM, "20", "", "20", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Sheet::kLevelKeys[c.level]) + " " + c.typed);
    open();
    // The recorder keeps its requests from case to case, so each case counts from where the last
    // one ended.
    const std::size_t before = _alert.requests().size();
    wizardtest::endEditing(_sheet->field(c.level), c.typed);
    const auto requests = _alert.requests();
    if (*c.alert) {
      ASSERT_EQ(requests.size(), before + 1);
      EXPECT_EQ(requests.back().messageId, c.alert);
      EXPECT_EQ(requests.back().titleId, "20000");
      EXPECT_EQ(requests.back().buttonIds, std::vector<std::string>{"00010"});
    } else {
      EXPECT_EQ(requests.size(), before);
    }
    EXPECT_EQ(_sheet->field(c.level)->text(), c.shows);
    EXPECT_EQ(_sheet->value(c.level), c.value);
    EXPECT_FALSE(anyStored()) << "nothing is stored before OK";
  }
}

TEST_F(ExposureRangeSheet, FieldsTakeDigitsOnly) {
  open();
  QLineEdit* cpp = _sheet->field(Sheet::kCPP);
  cpp->clear();
  cpp->setFocus();
  // Only 2, 4 and 5 get through; letter, minus sign, comma and point are dropped as they are
  // typed.
  QTest::keyClicks(cpp, "2a-4,.5");
  EXPECT_EQ(cpp->text(), "245");
}

TEST_F(ExposureRangeSheet, OkChecksTheOrderOfAllFiveAsTyped) {
  open();
  // setText does not emit editingFinished, so the passing states are not judged. Ending an edit
  // with 128 in CPP while DRP still holds 230 would be refused.
  for (int i = 0; i < Sheet::kLevelCount; ++i)
    _sheet->field(static_cast<Sheet::Level>(i))->setText("128");
  QTest::mouseClick(button("_kOKButton"), Qt::LeftButton);
  EXPECT_EQ(_finished->count(), 1) << "equal neighbours stand in order";
  EXPECT_EQ(stored(), (std::vector<double>(5, 128.0)));

  struct Case {
    QStringList texts;  // CPP, DRP, centre, DRM, CPM
    const char* alert;
  };
  // Each row breaks one rule: 256 is over the limit of 255, 240 is below its neighbour 245, 120 is
  // above the centre's 118, and 36 is above DRM's 35.
  const Case refused[] = {
      {{"256", "230", "118", "35", "20"}, "08003"},
      {{"240", "245", "118", "35", "20"}, "08004"},
      {{"245", "230", "118", "120", "20"}, "08004"},
      {{"245", "230", "118", "35", "36"}, "08004"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.texts.join(' ').toStdString());
    open();
    for (int i = 0; i < Sheet::kLevelCount; ++i)
      _sheet->field(static_cast<Sheet::Level>(i))->setText(c.texts[i]);
    QTest::mouseClick(button("_kOKButton"), Qt::LeftButton);
    EXPECT_EQ(lastAlert(), c.alert);
    EXPECT_EQ(_finished->count(), 0) << "the sheet stays open";
    // A refused OK leaves the texts as typed, unlike a refused edit, which puts the old level
    // back. The preferences still hold the 128s of the first part.
    EXPECT_EQ(shown(), c.texts);
    EXPECT_EQ(stored(), (std::vector<double>(5, 128.0)));
  }
}

TEST_F(ExposureRangeSheet, DefaultShowsTheFactoryLevelsAndCancelStoresNothing) {
  // Only the two outer levels are stored; the middle three come from the registered values.
  _preferences.update([](platform::Preferences::Dictionary& d) {
    d["ClipingPointPSettings"] = 250.0;
    d["ClipingPointMSettings"] = 5.0;
  });
  open();
  EXPECT_EQ(shown(), (QStringList{"250", "230", "118", "35", "5"}));
  QTest::mouseClick(button("_kDefaultSettingButton"), Qt::LeftButton);
  // The default button fills the fields with the factory levels, not the stored 250 and 5, and
  // changes the fields alone: after Cancel the stored pair is still there.
  EXPECT_EQ(shown(), (QStringList{"245", "230", "118", "35", "20"}));
  QTest::mouseClick(button("_kReturnButton"), Qt::LeftButton);
  ASSERT_EQ(_finished->count(), 1);
  EXPECT_EQ(_finished->at(0).at(0).toInt(), 0);
  EXPECT_EQ(stored(), (std::vector<double>{250, 230, 118, 35, 5}));
}

TEST_F(ExposureRangeSheet, StoredLevelsShowTheirIntegerPart) {
  _preferences.setObject("CompensationSettings", 118.9);
  open();
  EXPECT_EQ(_sheet->field(Sheet::kCenter)->text(), "118");
  // The text is cut, not rounded, so 118.9 shows as 118, while the level itself keeps its fraction
  // as long as nobody edits the field.
  EXPECT_EQ(_sheet->value(Sheet::kCenter), 118.9f);
}

TEST_F(ExposureRangeSheet, KeepsItsFrameBetweenOpenings) {
  open();
  _sheet->window()->resize(500, 320);
  QTest::mouseClick(button("_kReturnButton"), Qt::LeftButton);
  const auto frame = _preferences.arrayForKey(Sheet::kFrameKey);
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->size(), 4u);
  // The third of the four numbers is the width.
  EXPECT_EQ((*frame)[2].get<double>(), 500);
  open();
  EXPECT_EQ(_sheet->window()->size(), QSize(500, 320));
}

// With 240 typed into the focused CPP field: Return, and Tab then Return, end the edit and
// are OK (the default), which stores it; Escape and the close box are Cancel and store nothing.
TEST_F(ExposureRangeSheet, EveryKeyThatEndsTheSheet) {
  using vkr_test::Key;
  struct Row {
    Key key;
    int code;
    bool stores;
  } rows[] = {{Key::Return, 1, true},
              {Key::TabReturn, 1, true},
              {Key::Escape, 0, false},
              {Key::CloseBox, 0, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(vkr_test::nameOf(row.key));
    // The Return rows store 240, which would make anyStored() true for the Escape and close box
    // rows.
    for (const char* key : Sheet::kLevelKeys) _preferences.removeObjectForKey(key);
    open();
    QLineEdit* cpp = _sheet->field(Sheet::kCPP);
    _sheet->window()->activateWindow();
    cpp->setFocus();
    // With the old text selected, the typed digits replace 245 instead of being added to it.
    cpp->selectAll();
    QTest::keyClicks(cpp, "240");
    vkr_test::press(*_sheet->window(), row.key);
    ASSERT_EQ(_finished->count(), 1);
    EXPECT_EQ(_finished->at(0).at(0).toInt(), row.code);
    EXPECT_FALSE(_sheet->window()->isVisible());
    EXPECT_EQ(anyStored(), row.stores);
    if (row.stores) EXPECT_EQ(stored(), (std::vector<double>{240, 230, 118, 35, 20}));
    _sheet.reset();
  }
}
