/*
 * Tests a set of shared helpers: name and ASCII checks, path conversion, stored print settings,
 * and running a block on the main thread. The print tests install temporary preferences, save
 * settings as JSON and read them back, with the shared object as the fallback for missing or
 * unreadable data. The dispatch tests install a Qt main thread and compare a call made on it with
 * one made from a worker. Both fixtures put the former global object back when a test ends.
 */
#include "VKRUtilities.h"

#include "TempDir.h"

#include "VKRLib_String.h"
#include "platform/Preferences.h"
#include "platform/qt/QtMainThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QPrinter>
#include <QThread>

#include <atomic>
#include <future>
#include <string>
#include <thread>

namespace {

TEST(VKRUtilities, ProfileNameCheckFollowsTheLibraryRule) {
  struct Case {
    QString name;
    bool accepted;
  };
  // The reserved name is matched without regard to case, but only as the whole text. Length is
  // limited to 31 characters: 31 letters pass and 32 fail.
  const Case cases[] = {
      {QString(), true},
      {QStringLiteral("Camera A 100"), true},
      {QStringLiteral("camera_default"), false},
      {QStringLiteral("Camera_Default"), false},
      {QStringLiteral("CAMERA_DEFAULT"), false},
      {QStringLiteral("CAMERA_DEFAULT.PPF"), true},  // only the whole text is compared
      {QStringLiteral(" CAMERA_DEFAULT"), true},
      {QString(31, u'a'), true},
      {QString(32, u'a'), false},
      {QStringLiteral("a;b"), true},
      {QStringLiteral(".hidden"), true},
      {QStringLiteral("tab\there"), true},  // control characters are left to the sheets
      {QString::fromUtf8("caf\xC3\xA9"), false},
      {QString::fromUtf8("\xC2\xA5"
                         "100"),
       false},                                     // yen sign
      {QString::fromUtf8("\xEF\xBC\xA1"), false},  // full-width letter
      // A NUL would end the file name early, so the profile would be saved under another.
      {QStringLiteral("Camera") + QChar(u'\0') + QStringLiteral("B"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(VKRUtilities::profileNameCheck(c.name), c.accepted);
  }
  // Each forbidden character stands between two letters that are accepted elsewhere, so a refusal
  // can only be due to that character.
  for (QChar forbidden : QStringLiteral("\\/:*?\"<>|,")) {
    SCOPED_TRACE(QString(forbidden).toStdString());
    EXPECT_FALSE(
        VKRUtilities::profileNameCheck(QStringLiteral("a") + forbidden + QStringLiteral("b")));
  }
}

TEST(VKRUtilities, CheckAsciiAcceptsOnlyPrintableAsciiAndDel) {
  struct Case {
    QString text;
    bool accepted;
  };
  // The accepted range runs from the blank, 0x20, to 0x7F inclusive, with 0x1F just outside it.
  // The last text is a single character beyond 16 bits, which a QString holds as two units.
  const Case cases[] = {
      {QString(), true},
      {QStringLiteral(" !\"#$%&'()*+,-./0123456789:;<=>?@AZ[\\]^_`az{|}~"), true},
      {QString(QChar(0x7F)), true},
      {QStringLiteral("a\tb"), false},
      {QStringLiteral("a\nb"), false},
      {QString(QChar(0x1F)), false},
      {QString::fromUtf8("\xEF\xBC\xA1"), false},  // full-width letter: two bytes in Shift_JIS
      {QString::fromUtf8("\xEF\xBD\xB1"), false},  // half-width katakana: one byte above 0x7F
      {QString::fromUtf8("\xC2\xA5"), false},      // yen sign
      {QString::fromUtf8("\xC3\xA9"), false},      // not in Shift_JIS at all
      {QString::fromUtf8("\xF0\x9F\x93\xB7"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(VKRUtilities::checkAscii(c.text), c.accepted);
  }
}

TEST(VKRUtilities, PathSpecHoldsTheUtf8Path) {
  VKRLib_PathSpecA spec;
  VKRUtilities::islYPathSpec(&spec, QString::fromUtf8("/home/m\xC3\xBCller/Profiles/A.PPF"));
  EXPECT_STREQ(spec.m_strFilePath.m_buff, "/home/m\xC3\xBCller/Profiles/A.PPF");
  // A null spec must be tolerated; the test passes if the call simply returns.
  VKRUtilities::islYPathSpec(nullptr, QStringLiteral("/x"));
}

// Velmora's own preferences in a temporary home, installed as the program's for one test.
class PrintInfoTest : public ::testing::Test {
protected:
  // install returns the object that was active before. It must be put back in TearDown, because
  // _preferences is destroyed with the fixture and the global pointer would outlive it.
  void SetUp() override { _former = platform::Preferences::install(&_preferences); }
  void TearDown() override { platform::Preferences::install(_former); }

  QJsonObject storedForm() const {
    const auto data = _preferences.dataForKey(VKRUtilities::kPrintInfoKey);
    // EXPECT is used because ASSERT cannot appear in a function that returns a value; the check
    // below then avoids reading an empty optional.
    EXPECT_TRUE(data.has_value());
    if (!data) return {};
    return QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data->data()),
                                              static_cast<qsizetype>(data->size())))
        .object();
  }

  // Declared before _preferences so that the temporary home is in place when the preferences are
  // constructed, and is removed only after they are gone.
  vkr_test::TempXdgHome _home;
  platform::Preferences _preferences{"com.example.velmora-common-test"};
  platform::Preferences* _former = nullptr;
};

VKRPrintInfo letterLandscape() {
  VKRPrintInfo info;
  // The margins are left, top, right and bottom in points. The bottom one has a fraction, so
  // storage that rounded to whole points would be noticed.
  info.pageLayout = QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                                QMarginsF(42.0, 51.0, 42.0, 51.5), QPageLayout::Point);
  // Not 1, so that the tests can tell whether the scaling was saved, reset or carried over.
  info.scalingFactor = 1.37;
  info.horizontalPagination = VKRPrintInfo::Pagination::Fit;
  info.verticalPagination = VKRPrintInfo::Pagination::Fit;
  info.horizontallyCentered = false;
  info.verticallyCentered = true;
  info.allPages = false;
  info.firstPage = 1;
  info.lastPage = 1;
  return info;
}

TEST_F(PrintInfoTest, WithoutStoredSettingsTheSharedObjectIsUsed) {
  const auto shared = VKRPrintInfo::sharedPrintInfo();
  // Compares pointers: the very same shared object must come back, not an equal copy.
  EXPECT_EQ(VKRUtilities::vkrPrintInfo(), shared);
  EXPECT_EQ(shared->scalingFactor, 1.0);
}

TEST_F(PrintInfoTest, StoredSettingsReadBackEqualWithScalingOne) {
  const VKRPrintInfo saved = letterLandscape();
  ASSERT_TRUE(VKRUtilities::saveVKRPrintInfo(saved));
  EXPECT_EQ(saved.scalingFactor, 1.37);  // the caller's object is left alone

  // Scaling is already reset in the stored form, not only when it is read.
  EXPECT_EQ(storedForm().value(QStringLiteral("scalingFactor")).toDouble(), 1.0);
  EXPECT_EQ(storedForm()
                .value(QStringLiteral("paper"))
                .toObject()
                .value(QStringLiteral("key"))
                .toString(),
            QStringLiteral("Letter"));

  const auto read = VKRUtilities::vkrPrintInfo();
  ASSERT_NE(read, nullptr);
  EXPECT_NE(read, VKRPrintInfo::sharedPrintInfo());
  // Scaling is the one field allowed to differ after the round trip: 1.37 goes in and 1.0 comes
  // out.
  VKRPrintInfo expected = saved;
  expected.scalingFactor = 1.0;
  EXPECT_EQ(*read, expected);
  EXPECT_EQ(read->paperName(), QStringLiteral("Letter"));
  // Each read is a new object.
  EXPECT_NE(VKRUtilities::vkrPrintInfo(), read);
}

TEST_F(PrintInfoTest, CustomPaperAndMillimetreMarginsRoundTrip) {
  VKRPrintInfo saved;
  // ExactMatch keeps Qt from replacing the custom size with a standard paper of nearly the same
  // size. The four margins all differ, so a swapped pair would show up.
  saved.pageLayout = QPageLayout(QPageSize(QSizeF(123.4, 210.0), QPageSize::Millimeter,
                                           QStringLiteral("Strip"), QPageSize::ExactMatch),
                                 QPageLayout::Portrait, QMarginsF(3.3, 4.4, 5.5, 6.6),
                                 QPageLayout::Millimeter, QMarginsF(1.0, 1.0, 1.0, 1.0));
  saved.pageLayout.setMode(QPageLayout::FullPageMode);
  saved.printerName = QStringLiteral("Office");
  ASSERT_TRUE(VKRUtilities::saveVKRPrintInfo(saved));
  // Full equality works here without adjusting the scaling, since it was never changed from its
  // default.
  EXPECT_EQ(*VKRUtilities::vkrPrintInfo(), saved);
}

TEST_F(PrintInfoTest, UnreadableStoredSettingsFallBackToTheSharedObject) {
  // A valid form is saved first, and the damaged variants are copies of it with one field changed,
  // so each fallback has a single cause.
  ASSERT_TRUE(VKRUtilities::saveVKRPrintInfo(letterLandscape()));
  QJsonObject form = storedForm();
  const auto store = [this](const QByteArray& bytes) {
    ASSERT_TRUE(_preferences.setData(VKRUtilities::kPrintInfoKey,
                                     platform::Preferences::Data(bytes.begin(), bytes.end())));
  };
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  QJsonObject badPaper = form;
  badPaper[QStringLiteral("paper")] =
      QJsonObject{{QStringLiteral("key"), QStringLiteral("NoSuchPaper")}};
  QJsonObject badMargins = form;
  badMargins[QStringLiteral("margins")] = QJsonArray{1.0, -2.0, 3.0, 4.0};
  QJsonObject tooWide = form;
  // Letter in landscape is 792 points wide, so left and right margins of 500 each, 1000 in total,
  // leave no room for the page.
  tooWide[QStringLiteral("margins")] = QJsonArray{500.0, 0.0, 500.0, 0.0};
  QJsonObject otherVersion = form;
  otherVersion[QStringLiteral("format")] = 2;
  QJsonObject missing = form;
  missing.remove(QStringLiteral("orientation"));
  const Case cases[] = {
      {"not JSON", QByteArray("\x04\x0bstreamtyped", 13)},
      {"empty", QByteArray()},
      {"unknown paper", QJsonDocument(badPaper).toJson()},
      {"negative margin", QJsonDocument(badMargins).toJson()},
      {"margins wider than the paper", QJsonDocument(tooWide).toJson()},
      {"other form version", QJsonDocument(otherVersion).toJson()},
      {"field missing", QJsonDocument(missing).toJson()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store(c.bytes);
    // Each row overwrites the stored bytes, and a failed read must give the shared object itself,
    // not a partly filled one.
    EXPECT_EQ(VKRUtilities::vkrPrintInfo(), VKRPrintInfo::sharedPrintInfo());
  }
  // Here the key exists but holds a string, so the value has the wrong type before any parsing
  // starts.
  ASSERT_TRUE(_preferences.setObject(VKRUtilities::kPrintInfoKey, "a string, not data"));
  EXPECT_EQ(VKRUtilities::vkrPrintInfo(), VKRPrintInfo::sharedPrintInfo());
}

TEST(VKRPrintInfo, PrinterTakesAndGivesBackThePageSettings) {
  const VKRPrintInfo info = letterLandscape();
  QPrinter printer(QPrinter::HighResolution);
  // PDF output lets the test run on a machine with no printer installed.
  printer.setOutputFormat(QPrinter::PdfFormat);
  ASSERT_TRUE(info.applyTo(printer));
  // Follows from allPages being false in the settings; the range is pages 1 to 1.
  EXPECT_EQ(printer.printRange(), QPrinter::PageRange);

  VKRPrintInfo back;  // defaults everywhere else
  back.scalingFactor = 1.0;
  back.updateFromPrinter(printer);
  // Only the page layout and range travel through the printer. Scaling stays at 1.0 although the
  // source had 1.37, and pagination stays at Clip although the source had Fit.
  EXPECT_EQ(back.pageLayout, info.pageLayout);
  EXPECT_FALSE(back.allPages);
  EXPECT_EQ(back.lastPage, 1);
  EXPECT_EQ(back.scalingFactor, 1.0);
  EXPECT_EQ(back.horizontalPagination, VKRPrintInfo::Pagination::Clip);
}

// The Qt main thread installed for one test.
class DispatchTest : public ::testing::Test {
protected:
  // The fixture is built on the thread that runs the test, so that thread plays the main thread in
  // the tests below.
  void SetUp() override { _former = platform::MainThread::install(&_mainThread); }
  void TearDown() override { platform::MainThread::install(_former); }

  platform::QtMainThread _mainThread;
  platform::MainThread* _former = nullptr;
};

TEST_F(DispatchTest, OnTheMainThreadTheBlockHasRunWhenTheCallReturns) {
  bool ran = false;
  // No events are processed between the call and the check, so a block that was merely queued
  // would leave ran false.
  VKRUtilities::dispatch_main_thread([&ran] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST_F(DispatchTest, FromAWorkerTheCallReturnsFirstAndTheBlockRunsOnTheMainThread) {
  std::atomic<bool> ran{false};
  // Needs no atomic of its own: the block writes it before setting ran, and the test reads it only
  // after seeing ran true.
  std::thread::id ranOn;
  const std::thread::id mainId = std::this_thread::get_id();
  // The main thread waits for the worker without running its event loop, so the block can
  // only have run by then if the call ran it on the worker.
  std::future<bool> ranWhenReturned = std::async(std::launch::async, [&] {
    // The block holds references to locals of the test, so it has to run before the test function
    // returns.
    VKRUtilities::dispatch_main_thread([&] {
      ranOn = std::this_thread::get_id();
      ran = true;
    });
    return ran.load();
  });
  ASSERT_EQ(ranWhenReturned.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_FALSE(ranWhenReturned.get());
  // The worker is finished, yet the block is still waiting because this thread has not processed
  // events.
  EXPECT_FALSE(ran);

  // Processing events is what lets the queued block run; the deadline makes a block that never
  // arrives a failure after 30 seconds instead of an endless loop.
  const QDeadlineTimer deadline(30000);
  while (!ran && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(ran);
  EXPECT_EQ(ranOn, mainId);
}

}  // namespace
