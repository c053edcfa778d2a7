// The light-output field of the shot page: the end of an edit typed into the real field, in
// the C locale and in a decimal-comma one, and the value each shot shows when selected.
#include "ShotTesting.h"
#include "QuestionKeys.h"

#include "TestPhotos.h"
#include "platform/qt/QtStrings.h"

#include <QLineEdit>

#include <string>

namespace {

namespace fs = std::filesystem;

class LightOutputField : public ::testing::Test,
                         public wizardtest::ShotFixture<SimpleProfileWizard> {
protected:
  // A new wizard on step 4 with three shots, the first one selected.
  void openOnShots() {
    _wizard.reset();
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
      if (fs::exists(_dir.path() / name)) continue;
      vkr_test::ExifSpec exif;
      exif.iso(100).exposureTime(1, 125).fNumber(56, 10);
      ASSERT_TRUE(
          vkr_test::writeJpeg(_dir.path() / name, vkr_test::gradient(300, 200).view(), exif));
    }
    openSimpleOn(_dir.path());
    ASSERT_EQ(_wizard->operatioMode(), wizard::kImagesStep);
    click("a.jpg", false);
    ASSERT_TRUE(field()->isEnabled());
  }
  QLineEdit* field() { return _wizard->ui()._exifInfoLightOutCorrectValueText; }
  // Types the text over the field's own and ends the edit with Return.
  void type(const QString& text) {
    field()->selectAll();
    QTest::keyClick(field(), Qt::Key_Backspace);
    QTest::keyClicks(field(), text);
    QTest::keyClick(field(), Qt::Key_Return);
  }
  float stored(const char* name) { return strip().lightOutputValueFromFilename(QString(name)); }
};

TEST_F(LightOutputField, AValueWithinRangeIsShownAndStoredAndOneBeyondIsRefused) {
  struct Case {
    bool decimalComma;
    const char* typed;
    const char* shown;
    float storedAfter;
    bool refused;
  };
  // Each case starts with 1.5 stored on the selected shot.
  const Case cases[] = {
      {false, "2.5", "2.5", 2.5f, false},    {false, "9.9", "9.9", 9.9f, false},
      {false, "-9.9", "-9.9", -9.9f, false}, {false, "0", "0.0", 0.0f, false},
      {false, "12", "1.5", 1.5f, true},      {false, "-10", "1.5", 1.5f, true},
      {false, "10.0", "1.5", 1.5f, true},    {true, "2,5", "2,5", 2.5f, false},
      {true, "12", "1,5", 1.5f, true},
  };
  for (bool decimalComma : {false, true}) {
    // The field takes its decimal sign from the user's locale when the window is made.
    wizardtest::UserLocale locale(decimalComma);
    openOnShots();
    for (const Case& c : cases) {
      if (c.decimalComma != decimalComma) continue;
      SCOPED_TRACE(std::string(c.typed) + (c.decimalComma ? " (decimal comma)" : ""));
      type(c.decimalComma ? "1,5" : "1.5");
      ASSERT_FLOAT_EQ(stored("a.jpg"), 1.5f);
      const std::size_t alertsBefore = _alert.requests().size();
      type(c.typed);
      EXPECT_EQ(field()->text(), QString(c.shown));
      EXPECT_FLOAT_EQ(stored("a.jpg"), c.storedAfter);
      EXPECT_FLOAT_EQ(stored("b.jpg"), 0.0f);
      const auto alerts = _alert.requests();
      ASSERT_EQ(alerts.size(), alertsBefore + (c.refused ? 1 : 0));
      if (c.refused) {
        EXPECT_EQ(alerts.back().titleId, "20000");
        EXPECT_EQ(alerts.back().messageId, "10008");
        EXPECT_EQ(alerts.back().buttonIds, std::vector<std::string>{"OK"});
      }
    }
  }
}

TEST_F(LightOutputField, EachShotShowsItsOwnStoredValueWhenSelected) {
  openOnShots();
  type("-3.5");
  click("b.jpg", false);
  EXPECT_EQ(field()->text(), "0.0");
  type("1.2");
  click("a.jpg", false);
  EXPECT_EQ(field()->text(), "-3.5");
  EXPECT_FLOAT_EQ(stored("b.jpg"), 1.2f);
  EXPECT_TRUE(_alert.requests().empty());
}

TEST_F(LightOutputField, OnTheCornerStepTheFieldOnlyShowsTheShotsValue) {
  openOnShots();
  type("2.5");
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) click(name, true);
  _wizard->nextOperationAction();
  ASSERT_EQ(_wizard->operatioMode(), wizard::kCornersStep);
  click("a.jpg", false);
  EXPECT_TRUE(field()->isReadOnly());
  EXPECT_EQ(field()->text(), "2.5");
  wizardtest::endEditing(field(), "12");
  EXPECT_FLOAT_EQ(_wizard->record("a.jpg")->lightOutput(), 2.5f);
  EXPECT_FLOAT_EQ(stored("a.jpg"), 2.5f);
  // The gradient pictures carry no target: the search's own note is the only alert.
  for (const std::string& id : alertIds()) EXPECT_NE(id, "10008");
}

TEST(LightOutputFieldText, TheRefusalHasATextOfItsOwn) {
  platform::QtStrings strings;
  ASSERT_TRUE(strings.load(VELMORA_STRINGS_DIR "/Velmora.qm"));
  const std::string text = strings.text("10008");
  EXPECT_NE(text, "10008");
  EXPECT_NE(text.find("9.9"), std::string::npos);
}

}  // namespace

// Ctrl+C, Ctrl+X and Ctrl+V on the focused light-output field act on it and the clipboard.
TEST_F(LightOutputField, TheClipboardKeysActOnIt) {
  openOnShots();
  type("2.5");
  EXPECT_EQ(vkr_test::pressClipboardKeys(*field()), vkr_test::clipboardKeysOutcome("2.5"));
}
