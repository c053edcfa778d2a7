// For the end-to-end tests, which drive the built program from outside with the pointer: while
// the program runs, a file holds where every named widget of its shown windows is on the
// screen, and every row of every list. Made only when a test build is told a file
// (suite::testWidgetMap); a release build never makes one.
//
// One line per widget, "<objectName> <x> <y> <width> <height> on|off" in global coordinates
// (off: disabled); one per list row, "<objectName>#<row> <x> <y> <width> <height> <text of the
// row's last column>"; one per entry of the menu bar ("<menu's objectName>@bar ...") and of a
// shown menu ("<action's objectName> ... on|off"); and two per shot of a thumbnail strip,
// "<strip>@<file name> ... checked|unchecked" (its check box) and "<strip>@<file name>.picture".
// A widget that has the keyboard has a second line, "<objectName>.focus ...", and a text field
// one more, "<objectName>.text ... <its text>".
// The file is replaced whole at each refresh, so a reader never sees half a map.
#pragma once

#include <QObject>
#include <QString>

#include <filesystem>

class QTimer;

namespace app {

class WidgetMapForTests : public QObject {
public:
  // How often the map is written anew.
  static constexpr int kRefreshMilliseconds = 150;

  explicit WidgetMapForTests(std::filesystem::path file, QObject* parent = nullptr);
  // The map of the windows shown now.
  static QString describeShownWindows();

private:
  void refresh();
  std::filesystem::path _file;
  QString _last;
  QTimer* _timer;
};

}  // namespace app
