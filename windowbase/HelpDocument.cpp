/*
 * The guide is looked up on each call, and false means either that it was missing or that the
 * opener refused the URL.
 */
#include "windowbase/HelpDocument.h"

#include "platform/Alert.h"
#include "platform/Bundle.h"

#include <QDesktopServices>

bool showHelpDocument(const std::function<bool(const QUrl&)>& open) {
  const auto guide = platform::Bundle::resource("Velmora_Guide.pdf");
  if (!guide) {
    platform::showAlert("20000", "10009", "OK");
    return false;
  }
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(guide->string()));
  return open ? open(url) : QDesktopServices::openUrl(url);
}
