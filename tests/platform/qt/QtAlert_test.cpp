/*
 * Drives QtAlert with real message boxes and checks which number show returns for a click, a key
 * press or a close. Mostly a worker thread calls show and waits while the main thread runs an
 * event loop; a watcher there catches the box's Show event, has its texts noted and closes it, and
 * the worker then posts the end of the outer loop. Other tests call show directly, on the main
 * thread or with a main thread that discards its work.
 */
#include "platform/qt/QtAlert.h"
#include "platform/qt/QtMainThread.h"
#include "platform/qt/QtStrings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <string>
#include <vector>

namespace {

using platform::AlertRequest;
using platform::QtAlert;
using platform::QtMainThread;
using platform::QtStrings;
using MainThreadType = platform::QtMainThread;

constexpr int kHangMs = 10000;  // only a hang waits this long

// Copied out of the box while it is up, so the tests can compare after show has returned.
struct Shown {
  std::string title;
  std::string text;
  std::vector<std::string> buttons;
  std::string defaultButton;
  bool onMainThread = false;
};

// Calls back with every message box as it is shown; the callback runs inside the box's
// own modal loop.
class BoxWatcher final : public QObject {
public:
  explicit BoxWatcher(std::function<void(QMessageBox&)> onShown) : _onShown(std::move(onShown)) {
    // A filter on the application sees the events of objects in the main thread, so a box is
    // caught although the test never gets a pointer to it from show.
    qApp->installEventFilter(this);
  }
  ~BoxWatcher() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* box = qobject_cast<QMessageBox*>(watched)) {
        QPointer<QMessageBox> guarded(box);
        // The zero timer puts the callback off until the box's own loop runs, so that a click made
        // there ends that loop. With the box as context the timer is cancelled if the box is
        // destroyed first.
        QTimer::singleShot(0, box, [this, guarded] {
          if (guarded) _onShown(*guarded);
        });
      }
    }
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void(QMessageBox&)> _onShown;
};

// Shows the request from a worker thread and, once the message box is up, notes what it
// shows and lets `answer` close it. Answers the worker's result, or -2 on a hang.
int showFromWorker(QtAlert& alert, MainThreadType& main, const AlertRequest& request, Shown& shown,
                   const std::function<void(QMessageBox&)>& answer) {
  BoxWatcher watcher([&](QMessageBox& box) {
    shown.title = box.windowTitle().toStdString();
    shown.text = box.text().toStdString();
    for (QAbstractButton* b : box.buttons()) shown.buttons.push_back(b->text().toStdString());
    if (box.defaultButton() != nullptr)
      shown.defaultButton = box.defaultButton()->text().toStdString();
    shown.onMainThread = main.isMainThread();
    answer(box);
  });
  QEventLoop loop;
  QTimer::singleShot(kHangMs, &loop, [&] { loop.exit(1); });
  int result = -2;
  std::thread worker([&] {
    result = alert.show(request);
    // Posted after result is set, so when the outer loop ends with 0 the worker already has its
    // answer.
    main.post([&] { loop.exit(0); });
  });
  // The main thread has to run its loop while the worker waits in show; joining the worker first
  // would leave nobody to run the box.
  const bool finished = loop.exec() == 0;
  if (!finished) {
    // Let the worker go so the test can end: close whatever box is still up.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
  }
  worker.join();
  return finished ? result : -2;
}

class QtAlertTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(strings.load(QStringLiteral(VELMORA_STRINGS_DIR "/Velmora.qm")));
  }
  QtStrings strings;
  QtMainThread main;
  // Takes the two members above, so it must stay declared after them: members are built in this
  // order and destroyed in reverse.
  QtAlert alert{strings, main};
};

TEST_F(QtAlertTest, AWorkersAlertIsShownOnTheMainThreadWithTheTextsOfItsIds) {
  AlertRequest request;
  request.titleId = "20000";
  request.messageId = "07027";
  request.buttonIds = {"OK"};
  Shown shown;
  const int answer = showFromWorker(alert, main, request, shown,
                                    [](QMessageBox& box) { box.buttons().front()->click(); });
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(shown.onMainThread);
  EXPECT_EQ(shown.title, strings.text("20000"));
  EXPECT_EQ(shown.text, strings.text("07027"));
  // An ID that was not found would come back as itself and pass the comparison above, "07027"
  // against "07027"; this line rules that out.
  EXPECT_NE(shown.text, "07027");
  EXPECT_EQ(shown.buttons, std::vector<std::string>{strings.text("OK")});
}

TEST_F(QtAlertTest, AnswersTheIndexOfThePressedButtonAndTakesLiteralTexts) {
  AlertRequest request;
  request.titleText = "MY_CAMERA";
  request.messageText = "Replace?";
  request.buttonIds = {"99901", "99902"};
  Shown shown;
  const int answer = showFromWorker(alert, main, request, shown, [](QMessageBox& box) {
    for (QAbstractButton* b : box.buttons()) {
      // Picked by text, so the expected 1 is the place of "99902" in buttonIds, whatever order the
      // box lists its buttons in.
      if (b->text() == QStringLiteral("99902")) b->click();
    }
  });
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(shown.title, "MY_CAMERA");
  EXPECT_EQ(shown.text, "Replace?");
  EXPECT_EQ(shown.defaultButton, "99901");  // ids without a text show as themselves
}

// Escape and the close box answer the button the request names, or no button at all; never
// one by its position.
TEST_F(QtAlertTest, EscapeAndTheCloseBoxAnswerTheNamedDismissalOnly) {
  struct Case {
    const char* what;
    std::vector<std::string> buttons;
    std::optional<int> dismissButton;
    int expected;
  };
  // A lone button answers 0 although the request names no dismissal; with three buttons and
  // dismissButton 1 the answer is 1; with two and none named it is kDismissed, not an index.
  const Case cases[] = {
      {"one button", {"OK"}, std::nullopt, 0},
      {"question naming its alternate", {"00010", "00011", "03025"}, 1, 1},
      {"question naming none", {"05002", "00011"}, std::nullopt, platform::kDismissed},
  };
  const std::pair<const char*, std::function<void(QMessageBox&)>> dismissals[] = {
      {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }},
      {"close box", [](QMessageBox& box) { box.close(); }},
  };
  for (const Case& c : cases) {
    for (const auto& [how, dismiss] : dismissals) {
      SCOPED_TRACE(std::string(c.what) + " / " + how);
      AlertRequest request;
      request.messageId = "10009";
      request.buttonIds = c.buttons;
      request.dismissButton = c.dismissButton;
      // Needs to be new for each run, since showFromWorker appends to its button list.
      Shown shown;
      EXPECT_EQ(showFromWorker(alert, main, request, shown, dismiss), c.expected);
    }
  }
}

TEST_F(QtAlertTest, ReturnAnswersTheDefaultButton) {
  AlertRequest request;
  request.messageId = "10009";
  request.buttonIds = {"00010", "00011", "03025"};
  // Differs from the expected 0, so the test tells Return apart from a dismissal, which would
  // answer 1.
  request.dismissButton = 1;
  Shown shown;
  EXPECT_EQ(showFromWorker(alert, main, request, shown,
                           [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }),
            0);
}

TEST_F(QtAlertTest, OnTheMainThreadTheAlertIsShownInPlace) {
  AlertRequest request;
  request.messageId = "10009";
  bool shown = false;
  BoxWatcher watcher([&](QMessageBox& box) {
    shown = true;
    // This click comes from inside show, which blocks the thread until the box closes. The request
    // lists no buttons, yet the box has one, and it answers 0.
    box.buttons().front()->click();
  });
  EXPECT_EQ(alert.show(request), 0);
  EXPECT_TRUE(shown);
}

// A main thread whose event loop is gone: it drops what it is handed.
class GoneMainThread final : public platform::MainThread {
public:
  bool isMainThread() const override { return false; }

protected:
  // The block is destroyed without being run, and show has to return all the same.
  void enqueue(Block block) override { block = nullptr; }
};

TEST_F(QtAlertTest, AnAlertThatCannotBeShownCountsAsClosedAndIsTold) {
  GoneMainThread gone;
  QtAlert ending(strings, gone);
  AlertRequest request;
  request.messageId = "07027";
  request.buttonIds = {"05002", "00011"};
  request.dismissButton = 1;
  testing::internal::CaptureStderr();
  // No box was up, so the 1 comes from dismissButton; the message goes to stderr as its looked-up
  // text, not as the ID.
  EXPECT_EQ(ending.show(request), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(strings.text("07027")), std::string::npos);
}

}  // namespace
