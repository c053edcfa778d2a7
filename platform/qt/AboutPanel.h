// The utilities' standard About panel: the program's icon and name with no version, and OK.
#pragma once

#include <QString>

class QMenuBar;
class QMessageBox;
class QWidget;

namespace platform {

// Object name of the panel, by which tests and window pictures find it.
inline constexpr const char* kAboutPanelName = "AboutPanel";

// Shows the panel for the running program (its application name, its icon "<name>.png" from
// the bundle) on the parent, window-modal, brought to the front; it deletes itself on closing.
// okButtonId: the message ID of the program's OK button title.
QMessageBox* showAboutPanel(QWidget* parent, const char* okButtonId);

// The program's menu: a menu named after the program with its item "About <name>", which
// shows the panel. Set into the window's layout.
QMenuBar* aboutMenuBar(QWidget* window, const char* okButtonId);

}  // namespace platform
