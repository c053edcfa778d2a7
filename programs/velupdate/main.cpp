// Velupdate: installs the new release of the suite that Velmora offered. Every start is one
// update run; the task Velmora writes into Velupdate's domain is not read.
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/MainThread.h"
#include "platform/Strings.h"
#include "platform/qt/QtAlert.h"
#include "platform/qt/QtMainThread.h"
#include "platform/qt/QtStrings.h"
#include "suite/TestHooks.h"
#include "updater/MainController.h"
#include "updater/TrustedKeys.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

std::string downloadsFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/Downloads");
  return folder.toStdString();
}

std::vector<updater::PublicKey> trustedKeys() {
  auto keys = updater::builtInTrustedKeys();
#ifdef VELUPDATE_TEST_KEY_ENV
  // Test builds only: a throw-away key of the end-to-end test, from the file it names.
  if (const char* file = std::getenv("VELUPDATE_TEST_TRUSTED_KEY")) {
    std::ifstream in(file);
    const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& key : updater::publicKeysFromPem(pem)) keys.push_back(key);
  }
#endif
  return keys;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Velupdate");
  platform::QtMainThread mainThread;
  platform::MainThread::install(&mainThread);
  platform::QtStrings strings;
  if (const auto table = platform::Bundle::resource("Velupdate.qm"))
    strings.load(QString::fromStdString(table->string()));
  platform::Strings::install(&strings);
  platform::QtAlert shownAlert(strings, mainThread);
  suite::AlertNotedForTests alert(shownAlert);
  platform::Alert::install(&alert);

  updater::MainController::Options options;
  options.run.ownBundle = platform::Bundle::mainFolder();
  options.download.downloadDirectory = downloadsFolder();
  options.download.trustedKeys = trustedKeys();
  updater::MainController controller(std::move(options));
  controller.window()->show();
  const int status = app.exec();
  platform::Alert::install(nullptr);
  platform::Strings::install(nullptr);
  platform::MainThread::install(nullptr);
  return status;
}
