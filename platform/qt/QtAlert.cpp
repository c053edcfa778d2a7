#include "platform/qt/QtAlert.h"

#include "platform/qt/Dismissal.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include <cstdio>
#include <future>
#include <vector>

namespace platform {

namespace {

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

QtAlert::QtAlert(const Strings& strings, MainThread& mainThread)
    : _strings(strings), _mainThread(mainThread) {}

int QtAlert::show(const AlertRequest& request) {
  int answer = request.closedAnswer();
  try {
    _mainThread.runAndWait([&] { answer = run(request); });
  } catch (const std::future_error&) {
    // The program is ending and its event loop is gone: the alert counts as closed.
    std::fprintf(stderr, "alert not shown: %s\n", request.message(_strings).c_str());
  }
  return answer;
}

int QtAlert::run(const AlertRequest& request) const {
  QMessageBox box;
  box.setIcon(QMessageBox::NoIcon);
  box.setWindowTitle(qs(request.title(_strings)));
  box.setText(qs(request.message(_strings)));
  std::vector<QAbstractButton*> buttons;
  for (const std::string& text : request.buttons(_strings)) {
    buttons.push_back(box.addButton(qs(text), QMessageBox::AcceptRole));
  }
  box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
  // Escape and the close box answer what the request names, never a button by position.
  setDismissAnswer(box, request.closedAnswer());
  box.exec();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
  }
  return request.closedAnswer();
}

}  // namespace platform
