// Edit ▸ Cut, Copy and Paste: they act on the text field that has the keyboard focus, in
// whichever window it is, as the field's own keys do.
#pragma once

class QWidget;

namespace platform {

enum class EditCommand { Cut, Copy, Paste };

// The text field the commands act on: the focus widget when it takes text (a line edit, an
// editable combo box's field, a spin box's field, a text edit), else none.
QWidget* focusedTextField();

// Runs the command on focusedTextField(); answers whether there was one.
bool runEditCommand(EditCommand command);

}  // namespace platform
