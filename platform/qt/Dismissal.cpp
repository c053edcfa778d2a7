#include "platform/qt/Dismissal.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>

#include <cassert>

namespace platform {

namespace {

constexpr const char* kFilterName = "vkr-dismissal";

// Takes Escape and the close event before QDialog turns them into reject().
class DismissFilter final : public QObject {
public:
  DismissFilter(QDialog& dialog, int answer) : QObject(&dialog), _answer(answer) {
    setObjectName(QLatin1String(kFilterName));
  }

  void setAnswer(int answer) {
    _answer = answer;
    _button = nullptr;
  }
  void setButton(QAbstractButton* button) {
    _answer = kStaysOpen;
    _button = button;
  }
  int answer() const { return _answer; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::Close) return false;
    // The dialog itself (an object being torn down is no dialog any more).
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || dialog != parent()) return false;
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return false;
      dismiss(*dialog);
      return true;
    }
    if (!dialog->isVisible()) return false;
    // The dismissing button closes its window itself: that close hides it, nothing more.
    if (_dismissing) {
      event->accept();
      return true;
    }
    if (!dismiss(*dialog)) {
      event->ignore();
      return true;
    }
    // Still shown: the button's own close came while this one ran; this close hides it.
    event->accept();
    return true;
  }

private:
  // Answers whether the dialog is dismissed (false: it stays open).
  bool dismiss(QDialog& dialog) {
    if (_dismissing) return false;
    if (_button) {
      if (!_button->isEnabled() || !_button->isVisible()) return false;
      _dismissing = true;
      _button->click();
      _dismissing = false;
      return true;
    }
    if (_answer == kStaysOpen) return false;
    dialog.done(_answer);
    return true;
  }

  int _answer;
  bool _dismissing = false;
  QPointer<QAbstractButton> _button;
};

DismissFilter* filterOf(const QDialog& dialog) {
  return dialog.findChild<DismissFilter*>(QLatin1String(kFilterName), Qt::FindDirectChildrenOnly);
}

}  // namespace

void setDismissButton(QDialog& dialog, QAbstractButton* button) {
  setDismissAnswer(dialog, kStaysOpen);
  filterOf(dialog)->setButton(button);
}

void setDismissAnswer(QDialog& dialog, int answer) {
  if (DismissFilter* filter = filterOf(dialog)) {
    filter->setAnswer(answer);
    return;
  }
  dialog.installEventFilter(new DismissFilter(dialog, answer));
}

std::optional<int> dismissAnswer(const QDialog& dialog) {
  const DismissFilter* filter = filterOf(dialog);
  if (!filter) return std::nullopt;
  return filter->answer();
}

void wireAnswers(QDialog& dialog, std::initializer_list<std::pair<QAbstractButton*, int>> buttons,
                 int dismissed) {
  bool named = dismissed == kDismissed || dismissed == kStaysOpen;
  for (const auto& [button, code] : buttons) {
    // A button's code is never the one that means "dismissed".
    assert(code != kDismissed && code != kStaysOpen);
    named = named || code == dismissed;
    // The dialog is the connection's context: the call never outlives it.
    QDialog* target = &dialog;
    QObject::connect(button, &QAbstractButton::clicked, &dialog,
                     [target, code = code] { target->done(code); });
  }
  // The dismissal answer is one of the buttons, or none of them.
  assert(named);
  (void)named;
  setDismissAnswer(dialog, dismissed);
}

}  // namespace platform
