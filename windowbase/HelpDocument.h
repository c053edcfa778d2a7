// The help command every window with a help button offers: the bundle's guide opened in the
// desktop's viewer, or the alert "10009" when the bundle holds none.
#pragma once

#include <QUrl>

#include <functional>

// Answers whether the guide was handed to the viewer. The opener stands in for the
// desktop's viewer (tests); none opens through QDesktopServices.
bool showHelpDocument(const std::function<bool(const QUrl&)>& open = {});
