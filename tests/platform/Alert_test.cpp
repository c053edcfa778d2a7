/*
 * Checks how text ids become texts and how alerts reach whoever answers them. Both services are
 * reached through an installed instance, which is process-wide state, so the tests swap it with a
 * scoped helper that restores the former one. An alert request carries ids or a literal title,
 * goes to the installed alert and comes back as the index of a button. With no alert installed the
 * texts go to standard error, and with no string table an id stands for itself.
 */
#include "platform/Alert.h"
#include "platform/RecordingAlert.h"
#include "platform/Strings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <string>

namespace {

using platform::Alert;
using platform::AlertRequest;
using platform::RecordingAlert;
using platform::Strings;
using namespace std::chrono_literals;

constexpr auto kHang = 10s;  // only a hang waits this long

// An id that is not in the table comes back unchanged, so a missing text shows up as its number.
class TableStrings final : public Strings {
public:
  std::string text(std::string_view id) const override {
    auto it = _texts.find(std::string(id));
    return it == _texts.end() ? std::string(id) : it->second;
  }

private:
  std::map<std::string, std::string> _texts{
      {"20000", "Velmora"}, {"07027", "Two meters"}, {"OK", "OK"}};
};

// Installs an instance for one test and puts the former one back.
template <class Interface, class Instance>
class Installed {
public:
  // install() returns the instance it replaces, which is kept for the destructor. Declare the
  // instance before this object, so that it is destroyed later and the installed pointer never
  // dangles.
  explicit Installed(Instance* instance) : _former(Interface::install(instance)) {}
  ~Installed() { Interface::install(_former); }

private:
  decltype(Interface::install(nullptr)) _former;
};

TEST(Strings, WithoutAnInstalledTableEveryIdStandsForItself) {
  Installed<Strings, const Strings> none(nullptr);
  EXPECT_EQ(platform::localizedString("20000"), "20000");
}

TEST(Strings, LocalizedStringAsksTheInstalledTable) {
  TableStrings table;
  Installed<Strings, const Strings> installed(&table);
  EXPECT_EQ(platform::localizedString("07027"), "Two meters");
  EXPECT_EQ(platform::localizedString("99999"), "99999");
}

// The request is made on a second thread, as a worker would do it, and the test thread waits for
// it to be recorded. The alert is called directly, so nothing is installed.
TEST(Alert, RecordingAlertKeepsEveryRequestAndAnswersTheChosenButton) {
  RecordingAlert alert;
  alert.setAnswer(1);
  AlertRequest question;
  question.titleId = "20011";
  question.messageId = "10001";
  question.buttonIds = {"05002", "00011"};
  auto worker = std::async(std::launch::async, [&] { return alert.show(question); });
  ASSERT_TRUE(alert.waitForCount(1, kHang));
  // The wait has a limit, so a show() that never returns is reported here and get() is not
  // reached.
  ASSERT_EQ(worker.wait_for(kHang), std::future_status::ready);
  EXPECT_EQ(worker.get(), 1);
  const auto requests = alert.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].titleId, "20011");
  EXPECT_EQ(requests[0].messageId, "10001");
  EXPECT_EQ(requests[0].buttonIds, (std::vector<std::string>{"05002", "00011"}));
}

TEST(Alert, ShowAlertSendsTitleMessageAndButtonToTheInstalledAlert) {
  RecordingAlert alert;
  Installed<Alert, Alert> installed(&alert);
  EXPECT_EQ(platform::showAlert("20000", "07027", "OK"), 0);
  const auto requests = alert.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].titleId, "20000");
  EXPECT_EQ(requests[0].messageId, "07027");
  EXPECT_EQ(requests[0].buttonIds, std::vector<std::string>{"OK"});
  // A title given as an id leaves titleText unset; that field is for a literal title.
  EXPECT_FALSE(requests[0].titleText.has_value());
}

TEST(Alert, WithoutAnInstalledAlertTheTextsGoToTheConsole) {
  Installed<Alert, Alert> none(nullptr);
  TableStrings table;
  Installed<Strings, const Strings> installed(&table);
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::showAlert("20000", "07027"), 0);
  AlertRequest question;
  question.titleText = "MY_CAMERA";
  question.messageId = "10015";
  question.buttonIds = {"05002", "00011"};
  // Nobody can answer: the question counts as dismissed, its named alternate or no button.
  EXPECT_EQ(Alert::shared().show(question), platform::kDismissed);
  // The dismiss button is an index into buttonIds, so 1 stands for "00011".
  question.dismissButton = 1;
  EXPECT_EQ(Alert::shared().show(question), 1);
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_NE(console.find("Velmora: Two meters"), std::string::npos) << console;
  // The literal title is printed as given. "10015" is not in the table, so the id itself appears
  // as the message.
  EXPECT_NE(console.find("MY_CAMERA: 10015"), std::string::npos) << console;
}

}  // namespace
