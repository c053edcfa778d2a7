/*
 * Returns false after the alert when the guide is absent, otherwise the desktop's answer to the
 * file's local URL.
 */
#include "app/HelpDocument.h"

#include "platform/Alert.h"
#include "platform/Bundle.h"

#include <QDesktopServices>
#include <QUrl>

bool showHelpDocument() {
  const auto guide = platform::Bundle::resource("Velmora_Guide.pdf");
  if (!guide) {
    platform::showAlert("20000", "10009", "OK");
    return false;
  }
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(guide->string())));
}
