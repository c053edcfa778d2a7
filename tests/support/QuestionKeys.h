// Answers a shown question (sheet, alert, dialog) as the user does: Return, Escape, the
// window's close box, or Tab then Return, each a real key or close event on the shown widget.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <string>

namespace vkr_test {

enum class Key { Return, Escape, CloseBox, TabReturn };

inline const char* nameOf(Key key) {
  switch (key) {
    case Key::Return:
      return "Return";
    case Key::Escape:
      return "Escape";
    case Key::CloseBox:
      return "close box";
    case Key::TabReturn:
      return "Tab, Return";
  }
  return "?";
}

// Presses the key on the window's focus widget (the window itself without one); the close box
// is the window system's close of the shown window.
inline void press(QWidget& window, Key key) {
  auto target = [&]() -> QWidget* {
    QWidget* focus = window.focusWidget();
    return focus && focus->isVisible() ? focus : &window;
  };
  switch (key) {
    case Key::Return:
      QTest::keyClick(target(), Qt::Key_Return);
      return;
    case Key::Escape:
      QTest::keyClick(target(), Qt::Key_Escape);
      return;
    case Key::CloseBox: {
      QCloseEvent close;
      QApplication::sendEvent(window.windowHandle(), &close);
      return;
    }
    case Key::TabReturn:
      QTest::keyClick(target(), Qt::Key_Tab);
      QTest::keyClick(target(), Qt::Key_Return);
      return;
  }
}

// For a question run in a modal loop of its own: once `find` answers a shown window, presses
// the key on it from inside that loop. Answers a flag that tells whether the key was pressed.
inline std::shared_ptr<bool> pressWhenShown(std::function<QWidget*()> find, Key key) {
  auto pressed = std::make_shared<bool>(false);
  auto* timer = new QTimer(qApp);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [timer, find, key, pressed, clock] {
    QWidget* shown = find();
    // Only a question that never shows gets this far: the test has failed already.
    if (!shown && clock->elapsed() < 20000) return;
    timer->stop();
    timer->deleteLater();
    if (!shown) return;
    *pressed = true;
    press(*shown, key);
  });
  timer->start(5);
  return pressed;
}

// Ctrl+C, Ctrl+X and Ctrl+V pressed on the field, the first two with its whole text selected:
// after each, the field's text and the clipboard's, as "text|clipboard" joined by "; ".
inline std::string pressClipboardKeys(QLineEdit& field) {
  QApplication::clipboard()->setText(QStringLiteral("earlier"));
  field.setFocus();
  field.selectAll();
  std::string out;
  for (Qt::Key key : {Qt::Key_C, Qt::Key_X, Qt::Key_V}) {
    QTest::keyClick(&field, key, Qt::ControlModifier);
    if (!out.empty()) out += "; ";
    out += field.text().toStdString() + "|" + QApplication::clipboard()->text().toStdString();
  }
  return out;
}

// What pressClipboardKeys answers for a field that showed `text`.
inline std::string clipboardKeysOutcome(const std::string& text) {
  return text + "|" + text + "; |" + text + "; " + text + "|" + text;
}

// The shown top-level widget of the type, or none.
template <typename Widget>
Widget* shownWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* typed = qobject_cast<Widget*>(w); typed && typed->isVisible()) return typed;
  return nullptr;
}

}  // namespace vkr_test
