/*
 * Takes the profile wizard through its settings pages in simple (quick) and advanced mode, once in
 * the C locale and once with a decimal comma. Choices are made in the real widgets, and Next
 * carries them into the patch identifier, the read-only texts of the following page and the
 * preferences. Simple and advanced mode keep separate preference keys for their pop-ups and target
 * type. The tests open several wizards in turn on one set of preferences, so a later wizard starts
 * from what an earlier one stored.
 */
#include "wizard/SimpleProfileWindowController.h"

#include "WizardTesting.h"
#include "ui_SimpleProfileWindow.h"

#include "platform/qt/QtStrings.h"

#include "VKRLib_ExposureSteps.h"

#include <QRadioButton>
#include <QTest>

namespace {

using Wizard = SimpleProfileWindowController;

// The wizard whose folder choice ends at once, so that Next from step 3 shows what it took over.
class SettingsWizard : public Wizard {
public:
  using Wizard::Wizard;
  int targetsOpened = 0;

protected:
  // Counts the call instead of opening anything, so a test can see that Next got past the camera
  // settings.
  void openTarget() override { ++targetsOpened; }
};

// The parameter is true for the decimal-comma locale.
class SettingsPage : public ::testing::TestWithParam<bool>, public wizardtest::WizardFixture {
protected:
  // The mode is set before the window loads, since the pop-ups come up with the values of that
  // mode's preference keys.
  SettingsWizard& open(bool quick) {
    _wizard = std::make_unique<SettingsWizard>(&_preferences);
    _wizard->setOpenQuickMode(quick);
    _wizard->loadWindow();
    _wizard->showWindow();
    return *_wizard;
  }
  Ui::SimpleProfileWindow& ui() { return _wizard->ui(); }
  // One Next leads from the first page to step 3 in simple mode; advanced mode has one more page
  // between, so it takes two.
  void toCameraSettings() {
    ui()._nextOperationButton->click();
    if (!_wizard->quickMode()) ui()._nextOperationButton->click();
    ASSERT_EQ(_wizard->operatioMode(), 3);
  }
  void clickRadio(QAbstractButton* radio) {
    ASSERT_TRUE(radio->isEnabled());
    // A radio button reacts only on its indicator and text, so a click in the middle of a wide one
    // could miss. Six pixels from the left edge lands on the indicator.
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
  }
  // The text as the user's locale writes it.
  static QString local(const char* text) {
    // Follows the wizard's own view of the locale, so expected texts are written once, with a
    // point.
    return QString(text).replace('.', Wizard::localizeDecimalPoint() ? ',' : '.');
  }
  QLineEdit* cine(int field) { return _wizard->cineFields()[field]->lineEdit(); }

  // Declared before the wizard, so the locale is in force before a window is made and is given up
  // only after the window has gone.
  wizardtest::UserLocale _locale{GetParam()};
  std::unique_ptr<SettingsWizard> _wizard;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Locales, SettingsPage, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DecimalComma" : "C"; });

// local() asks the wizard which sign to use, so if the comma locale failed to take effect the
// other tests would quietly run twice with a point. This one would fail.
TEST_P(SettingsPage, TheLocaleIsTheOneTheTestAsksFor) {
  EXPECT_EQ(Wizard::localizeDecimalPoint(), GetParam());
}

TEST_P(SettingsPage, PopUpIndicesMapOntoTheEngineSteps) {
  struct Case {
    int shutterIndex, shutterStep;
    const char* shutterTitle;
    int apertureIndex, apertureStep;
    const char* apertureTitle;
    int tenths;
  };
  // Pop-ups go in whole stops and the engine in thirds. A shutter index is tripled: 18 becomes 54.
  // Apertures follow the same rule up to index 2, which gives 6; the later rows are one less than
  // triple, so 3 gives 8, 7 gives 20 and 16 gives 47.
  const Case cases[] = {{18, 54, "125", 7, 20, "5.6", 0},
                        {0, 0, "30m", 3, 8, "1.4", 9},
                        {27, 81, "64000", 2, 6, "1.0", 5},
                        {11, 33, "1s", 16, 47, "128", 1},
                        {12, 36, "2", 0, 0, "0.5", 3}};
  // 27 and 16 are the last indices that have a step; one beyond gives -1.
  EXPECT_EQ(Wizard::ShutterSpeed(28), -1);
  EXPECT_EQ(Wizard::ApertureValue(17), -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shutterTitle);
    SettingsWizard& w = open(false);
    toCameraSettings();
    ASSERT_EQ(ui()._ilShutterSpeedPB->count(), Wizard::kShutterItems);
    ASSERT_EQ(ui()._ilApertureValuePB->count(), Wizard::kApertureItems);
    EXPECT_EQ(Wizard::ShutterSpeed(c.shutterIndex), c.shutterStep);
    EXPECT_EQ(Wizard::ApertureValue(c.apertureIndex), c.apertureStep);
    // The shutter is set on the IL side and the aperture and tenths on the RL side, so a mix-up of
    // the two sides would show in the identifier.
    ui()._ilShutterSpeedPB->setCurrentIndex(c.shutterIndex);
    ui()._rlApertureValuePB->setCurrentIndex(c.apertureIndex);
    ui()._rl10ValuePB->setCurrentIndex(c.tenths);
    EXPECT_EQ(ui()._ilShutterSpeedPB->currentText(), c.shutterTitle);
    EXPECT_EQ(ui()._rlApertureValuePB->currentText(), local(c.apertureTitle));
    ui()._nextOperationButton->click();
    EXPECT_EQ(w.targetsOpened, 1);
    const VKRLib_BrivantPatchIdentifier& id = w.patchIdentifier();
    EXPECT_EQ(id.GetILShutterSpeed(), c.shutterStep);
    EXPECT_EQ(id.GetRLApertureValue(), c.apertureStep);
    EXPECT_EQ(id.GetRL10Value(), c.tenths);
    EXPECT_EQ(id.GetISOSpeed(), 100);
    // meterIndices() keeps the pop-up index, 18 in the first row, where the identifier holds the
    // engine step 54.
    EXPECT_EQ(w.meterIndices()[0], c.shutterIndex);
    EXPECT_EQ(w.meterIndices()[4], c.apertureIndex);
    EXPECT_EQ(ui()._ilShutterSpeedTF->text(), c.shutterTitle);
    EXPECT_EQ(ui()._rlApertureValueTF->text(), local(c.apertureTitle));
  }
}

TEST_P(SettingsPage, PopUpsStartAtTheRegisteredOrStoredIndicesAndNextStoresThem) {
  for (bool quick : {true, false}) {
    SCOPED_TRACE(quick);
    const std::string prefix = quick ? "SimplePatch" : "AdvancePatch";
    // Without a stored value the pop-ups fall back to the registered indices, which show as 100
    // and 125.
    _preferences.removeObjectForKey(prefix + "ISO");
    _preferences.removeObjectForKey(prefix + "RLShutterSpeed");
    open(quick);
    EXPECT_EQ(ui()._isoSpeedPB->currentText(), "100");
    EXPECT_EQ(ui()._ilShutterSpeedPB->currentText(), "125");
    EXPECT_EQ(ui()._rlApertureValuePB->currentText(), local("5.6"));
    EXPECT_EQ(ui()._il10ValuePB->currentIndex(), 0);

    // The preference holds an index into the ISO table, not a speed: entry 21 is ISO 400, and
    // iso() returns the 400.
    _preferences.setObject(prefix + "ISO", 21);
    _preferences.setObject(prefix + "RLShutterSpeed", 999);
    SettingsWizard& w = open(quick);
    EXPECT_EQ(ui()._isoSpeedPB->currentText(), "400");
    EXPECT_EQ(ui()._rlShutterSpeedPB->currentIndex(), 0) << "beyond the items: the first";
    EXPECT_EQ(w.iso(), 400);
    toCameraSettings();
    ui()._il10ValuePB->setCurrentIndex(4);
    ui()._nextOperationButton->click();
    EXPECT_EQ(_preferences.integerForKey(prefix + "ISO"), 21);
    // Next stores what the pop-up shows, so the unusable 999 is replaced by 0.
    EXPECT_EQ(_preferences.integerForKey(prefix + "RLShutterSpeed"), 0);
    EXPECT_EQ(_preferences.integerForKey(prefix + "IL10"), 4);
    // Never touched here, yet written by Next: 7 is the index of the 5.6 shown at the start.
    EXPECT_EQ(_preferences.integerForKey(prefix + "ILApertureValue"), 7);
  }
}

TEST_P(SettingsPage, CineFieldsReadTheInterfaceFileLocaleFreeAndShowTheUsersDecimalSign) {
  SettingsWizard& w = open(false);
  // The interface file's "24.000" is 24 frames a second in every locale.
  EXPECT_EQ(w.storedCineValues(), (std::array<double, 4>{24, 180, 24, 180}));
  EXPECT_EQ(cine(0)->text(), local("24.000"));
  EXPECT_EQ(_wizard->cineFields()[1]->itemText(0), local("45.000"));
  toCameraSettings();
  clickRadio(ui()._cineModeCINE);
  EXPECT_EQ(ui()._operationTabView_ExpIl->currentIndex(), 1);
  EXPECT_EQ(ui()._navigateText->text(), "03059");

  struct Case {
    int field;
    const char* typed;
    const char* shows;
  };
  // A frame rate must be above 0, and an angle above 0 and at most 360. A refused or empty text
  // falls back to the stored value, not to the text before it: 360.001 typed after an accepted 360
  // shows 180.000.
  const Case cases[] = {{0, "0", "24.000"},    {0, "99999.999", "99999.999"},
                        {0, "25", "25.000"},   {2, "23.5", "23.500"},
                        {1, "360", "360.000"}, {1, "360.001", "180.000"},
                        {3, "0.001", "0.001"}, {3, "", "180.000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.field << " " << c.typed);
    wizardtest::endEditing(cine(c.field), local(c.typed));
    EXPECT_EQ(cine(c.field)->text(), local(c.shows));
  }
  EXPECT_EQ(w.storedCineValues(), (std::array<double, 4>{24, 180, 24, 180}))
      << "the end of an edit keeps the stored values";

  // Enter takes a typed value over; Next puts it back where a field is out of range.
  cine(0)->setText(local("30"));
  // Sends the signal without a key event, so only the handler for Enter runs.
  QMetaObject::invokeMethod(cine(0), "returnPressed");
  EXPECT_EQ(w.storedCineValues()[0], 30.0);
  // Next treats the two rates apart: 0 is out of range, so field 0 returns to the 30 that Enter
  // stored, while 25.5 is valid and is taken over.
  cine(0)->setText("0");
  cine(2)->setText(local("25.5"));
  ui()._nextOperationButton->click();
  EXPECT_EQ(cine(0)->text(), local("30.000"));
  EXPECT_EQ(cine(2)->text(), local("25.500"));
  const VKRLib_BrivantPatchIdentifier& id = w.patchIdentifier();
  EXPECT_EQ(id.GetPhotoMode(), 1);
  EXPECT_EQ(id.GetILFrameRate(), 30.0);
  EXPECT_EQ(id.GetRLFrameRate(), 25.5);
  EXPECT_EQ(id.GetILOpenAngle(), 180.0);
  EXPECT_EQ(ui()._ilFrameRateValueTF->text(), local("30.000"));
  // Cine mode is 2 in the preferences but 1 as the identifier's photo mode.
  EXPECT_EQ(_preferences.integerForKey("CINEMode"), 2);
}

TEST_P(SettingsPage, SimpleModeKeepsContinuousLightAndTheNormalRange) {
  // The expanded range is stored beforehand to show that simple mode uses 1 regardless. It also
  // leaves the stored 2 alone, since the advanced wizard further down still starts with it.
  _preferences.setObject("ExposureRangeMode", 2);
  SettingsWizard& simple = open(true);
  EXPECT_EQ(simple.exposureRangeMode(), 1);
  EXPECT_FALSE(ui()._exposureRangeModeNormal->isEnabled());
  EXPECT_FALSE(ui()._exposureRangeModeExpansion->isEnabled());
  EXPECT_TRUE(ui()._exposureRangeModeNormal->isChecked());
  EXPECT_EQ(simple.lightSource(), 0);
  toCameraSettings();
  ui()._nextOperationButton->click();
  EXPECT_EQ(simple.patchIdentifier().GetSourceLight(), 0);
  EXPECT_TRUE(ui()._clipingPointPLevetText->isReadOnly());

  SettingsWizard& advanced = open(false);
  EXPECT_EQ(advanced.exposureRangeMode(), 2);
  EXPECT_TRUE(ui()._exposureRangeModeExpansion->isChecked());
  EXPECT_FALSE(ui()._exposureRangeModeNormal->isChecked());
  EXPECT_EQ(advanced.lightSource(), 1);
  // The level texts can be edited with the expanded range but are read-only in simple mode.
  EXPECT_FALSE(ui()._clipingPointPLevetText->isReadOnly());
  EXPECT_FALSE(ui()._compensationLevetText->isReadOnly());
  ui()._nextOperationButton->click();
  clickRadio(ui()._lightSourcFlashRadioButton);
  EXPECT_FALSE(ui()._lightSourcAmbientRadioButton->isChecked());
  EXPECT_EQ(ui()._selectedLightingText->text(), "00107");
  EXPECT_EQ(_preferences.integerForKey("AdvanceLightSource"), 2);
  ui()._nextOperationButton->click();
  clickRadio(ui()._exposureRangeModeNormal);
  EXPECT_EQ(_preferences.integerForKey("ExposureRangeMode"), 1);
  ui()._nextOperationButton->click();
  // Flash is 2 as a setting and 1 in the identifier, one less, just as continuous light is 0
  // there.
  EXPECT_EQ(advanced.patchIdentifier().GetSourceLight(), 1);
}

TEST_P(SettingsPage, TargetTypeIsRestoredPerModeAndEachChoiceShowsItsTexts) {
  struct Stored {
    int value, target;
  };
  // 4 and 0 are not offered as targets and fall back to 1; 6, 3 and 2 are restored as stored. The
  // buttons for the chart variants are enabled only with target 3.
  for (Stored s : {Stored{4, 1}, Stored{0, 1}, Stored{6, 6}, Stored{3, 3}, Stored{2, 2}}) {
    SCOPED_TRACE(s.value);
    _preferences.setObject("AdvanceTargetPatch", s.value);
    SettingsWizard& w = open(false);
    EXPECT_EQ(w.target(), s.target);
    EXPECT_TRUE(ui()._targetColorProfile2RadioButton->isChecked() == (s.target == 6));
    EXPECT_TRUE(ui()._targetProfile1RadioButton->isChecked() == (s.target == 1));
    EXPECT_EQ(ui()._targetColorProfilePassportRB->isEnabled(), s.target == 3);
  }
  _preferences.setObject("SimpleTargetPatch", 2);
  SettingsWizard& w = open(true);
  EXPECT_EQ(w.target(), 2);
  // No string table is installed in this test, so labels show the text's number itself.
  EXPECT_EQ(ui()._selectedTargetText->text(), "00103");
  clickRadio(ui()._targetColorProfileRadioButton);
  EXPECT_EQ(w.target(), 3);
  EXPECT_FALSE(ui()._targetProfile2RadioButton->isChecked());
  EXPECT_EQ(_preferences.integerForKey("SimpleTargetPatch"), 3);
  // Still the 2 left by the last row of the loop: a choice in simple mode does not reach the
  // advanced key.
  EXPECT_EQ(_preferences.integerForKey("AdvanceTargetPatch"), 2);
  EXPECT_EQ(ui()._selectedTargetText2->text(), "00163");
  struct Variant {
    QAbstractButton* radio;
    int value;
    const char* text;
  };
  // The first variant is already chosen when the chart is picked, so it comes last here and each
  // click makes a real change.
  for (Variant v : {Variant{ui()._targetColorProfileClassicRB, 2, "00164"},
                    Variant{ui()._targetColorProfileMiniRB, 3, "00165"},
                    Variant{ui()._targetColorProfilePassportRB, 1, "00163"}}) {
    SCOPED_TRACE(v.text);
    clickRadio(v.radio);
    EXPECT_EQ(w.colorChecker(), v.value);
    EXPECT_EQ(ui()._selectedTargetText2->text(), v.text);
    // Adding up the checked states shows that choosing one variant releases the other two.
    int on = 0;
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(ui()._targetColorProfilePassportRB),
                               static_cast<QAbstractButton*>(ui()._targetColorProfileClassicRB),
                               static_cast<QAbstractButton*>(ui()._targetColorProfileMiniRB)})
      on += b->isChecked();
    EXPECT_EQ(on, 1);
  }
  clickRadio(ui()._targetProfile1RadioButton);
  EXPECT_FALSE(ui()._targetColorProfileRadioButton->isChecked());
  EXPECT_FALSE(ui()._targetColorProfileMiniRB->isEnabled());
  EXPECT_EQ(ui()._selectedTargetText->text(), "00102");
}

TEST_P(SettingsPage, ChartTextsCarryTheRegisteredSign) {
  platform::QtStrings strings;
  ASSERT_TRUE(strings.load(VELMORA_STRINGS_DIR "/Velmora.qm"));
  // The table is a local object installed for the whole program, so the former one has to be put
  // back before this test returns.
  const platform::Strings* former = platform::Strings::install(&strings);
  _preferences.setObject("SimpleTargetPatch", 3);
  open(true);
  const QString registered(QChar(0x00AE));
  EXPECT_EQ(ui()._selectedTargetText->text(),
            "BRIVANT Colour Chart" + registered + " with grey and colour patches");
  EXPECT_TRUE(ui()._targetColorProfileRadioButton->text().contains(registered));
  // The plain (R) must have been replaced by the single character U+00AE, not left standing beside
  // it.
  EXPECT_FALSE(ui()._targetColorProfileRadioButton->text().contains("(R)"));
  EXPECT_EQ(_wizard->window()->windowTitle(), "Make a profile: simple mode");
  EXPECT_EQ(ui()._operationButton3->text(), "2. Camera");
  platform::Strings::install(former);
}

TEST_P(SettingsPage, PopUpItemsAreTheEngineTablesInOrder) {
  open(false);
  for (QComboBox* popUp : {ui()._ilShutterSpeedPB, ui()._rlShutterSpeedPB}) {
    ASSERT_EQ(popUp->count(), Wizard::kShutterItems);
    for (int k = 0; k < popUp->count(); ++k)
      EXPECT_EQ(popUp->itemText(k),
                local(VKRLib_ExposureTable::ShutterText(Wizard::ShutterSpeed(k))))
          << k;
  }
  for (QComboBox* popUp : {ui()._ilApertureValuePB, ui()._rlApertureValuePB}) {
    ASSERT_EQ(popUp->count(), Wizard::kApertureItems);
    for (int k = 0; k < popUp->count(); ++k)
      EXPECT_EQ(popUp->itemText(k),
                local(VKRLib_ExposureTable::ApertureText(Wizard::ApertureValue(k))))
          << k;
  }
  ASSERT_EQ(ui()._isoSpeedPB->count(), VKRLIB_ISO_SPEED_COUNT);
  // Entry k of the table must be item k, because the stored ISO preference is just this index.
  for (int k = 0; k < VKRLIB_ISO_SPEED_COUNT; ++k)
    EXPECT_EQ(ui()._isoSpeedPB->itemText(k).toInt(), G_tIsoSpeedRangeListBuffer[k].iso) << k;
  for (QComboBox* popUp : {ui()._il10ValuePB, ui()._rl10ValuePB}) {
    ASSERT_EQ(popUp->count(), 10);
    // The index is the number of tenths itself, which is why the tenths need no mapping to engine
    // steps.
    for (int k = 0; k < 10; ++k) EXPECT_EQ(popUp->itemText(k), QString::number(k));
  }
}
