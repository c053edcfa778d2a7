// Window frames kept in the preferences: an array of four reals (x, y, width, height) under a
// key ending in "WinFrame", in the desktop's coordinates of the window's outer frame (y down,
// as Qt gives them). Written when a window closes, read when it opens.
#pragma once

#include "platform/Preferences.h"

#include <string>

class QWidget;

namespace app {

void storeWindowFrame(platform::Preferences& preferences, const std::string& key,
                      const QWidget& window);
// Gives the window the stored frame when the key holds four numbers of a usable size;
// answers whether it did. Anything else leaves the window as it is.
bool retrieveWindowFrame(const platform::Preferences& preferences, const std::string& key,
                         QWidget& window);

}  // namespace app
