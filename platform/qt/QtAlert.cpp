#include "platform/qt/QtAlert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include <vector>

namespace platform {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QtAlert::QtAlert(const Strings& strings, MainThread& mainThread)
    : _strings(strings), _mainThread(mainThread) {}

int QtAlert::show(const AlertRequest& request) {
  int answer = 0;
  _mainThread.runAndWait([&] {
    QMessageBox box;
    box.setIcon(QMessageBox::NoIcon);
    const std::string title = request.titleText ? *request.titleText
                              : request.titleId.empty() ? std::string()
                                                        : _strings.text(request.titleId);
    box.setWindowTitle(qs(title));
    box.setText(qs(request.messageText ? *request.messageText : _strings.text(request.messageId)));
    std::vector<std::string> ids = request.buttonIds;
    if (ids.empty()) ids.push_back("OK");
    std::vector<QAbstractButton*> buttons;
    for (const std::string& id : ids) {
      buttons.push_back(box.addButton(qs(_strings.text(id)), QMessageBox::AcceptRole));
    }
    box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    // Escape answers the last button: the only one of a single-button alert, the alternate
    // (cancel) one of a question.
    box.setEscapeButton(buttons.back());
    box.exec();
    answer = static_cast<int>(ids.size()) - 1;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (box.clickedButton() == buttons[i]) answer = static_cast<int>(i);
    }
  });
  return answer;
}

}  // namespace platform
