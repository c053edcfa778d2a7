// The help command every window with a help button offers: the bundle's guide opened in the
// desktop's viewer, or the alert "10009" when the bundle holds none.
#pragma once

// Answers whether the guide was handed to the viewer.
bool showHelpDocument();
