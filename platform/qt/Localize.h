// Interface files carry message IDs in place of texts. Once a window's interface is loaded,
// one walk replaces every ID by its text.
#pragma once

#include "platform/Strings.h"

class QWidget;

namespace platform {

// Replaces, in the widget and all widgets and actions below it, the window title, the texts
// of buttons, labels, group boxes, tabs, tool-box pages, combo-box items, menus and their
// items, and the column and row headings of table and tree widgets, each taken as a message
// ID. An ID without a text stays as it is.
void localize(QWidget* root, const Strings& strings = Strings::shared());

}  // namespace platform
