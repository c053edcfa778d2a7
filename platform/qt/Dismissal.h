// How every sheet, alert and dialog of the programs ends when the user dismisses it, by the
// Escape key or the window's close box, instead of pressing one of its buttons.
//
// Qt's own dismissal ends a dialog as QDialog::Rejected, which is 0: the code that the button
// conventions of the programs give to Cancel on some sheets but to "replace" or "overwrite" on
// others. A dialog wired here never takes that road: Escape and the close box end it with the
// answer it names, either the code of the button that stands for dismissing (Cancel, Stop), or
// kDismissed, which no button has, or it stays open.
#pragma once

#include "platform/Alert.h"

#include <initializer_list>
#include <optional>
#include <utility>

class QAbstractButton;
class QDialog;

namespace platform {

// The return codes of the sheets that end with OK or Cancel.
inline constexpr int kOkCode = 1;
inline constexpr int kCancelCode = 0;

// Escape and the close box do nothing: the dialog ends only through its buttons.
inline constexpr int kStaysOpen = -2;
static_assert(kStaysOpen != kDismissed);

// From now on Escape and the close box end `dialog` with `answer`: a button's code, kDismissed,
// or kStaysOpen. Calling it again replaces the answer.
void setDismissAnswer(QDialog& dialog, int answer);

// From now on Escape and the close box press `button`, the one that stands for dismissing the
// dialog (its Cancel), as the user would; while it is disabled or hidden the dialog stays open.
void setDismissButton(QDialog& dialog, QAbstractButton* button);

// The dismissal answer set for `dialog`; nullopt when none was set (Qt's own reject() then).
std::optional<int> dismissAnswer(const QDialog& dialog);

// Each button ends `dialog` with its code when clicked, and Escape and the close box end it
// with `dismissed` (one of the codes, kDismissed or kStaysOpen).
void wireAnswers(QDialog& dialog, std::initializer_list<std::pair<QAbstractButton*, int>> buttons,
                 int dismissed);

}  // namespace platform
