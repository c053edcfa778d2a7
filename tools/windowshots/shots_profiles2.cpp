// The manual-entry window: a new profile with two ISO speeds typed in, so that the table shows
// checked rows, interpolated rows between them and the slider on the selected row.
#include "WindowShots.h"

#include "profiles/ManualModeWindowController.h"

#include <QTableView>

WINDOWSHOTS(profiles2) {
  ManualModeWindowController::Options options;
  options.libraryFolder = shots.workFolder() / "Profiles";
  options.beep = [] {};
  ManualModeWindowController manual(options);
  manual.loadWindow();
  manual.setEditMode(0);
  manual.showWindow();
  struct Typed {
    int row;
    int column;
    const char* value;
  };
  // ISO 100 and ISO 400: the centre, then DRM before CPM and DRP before CPP.
  const Typed typed[] = {{15, 1, "0.3"},  {15, 3, "-2.2"}, {15, 2, "-3.4"},
                         {15, 4, "2.1"},  {15, 5, "3.2"},  {21, 3, "-1.8"},
                         {21, 2, "-2.9"}, {21, 4, "1.7"},  {21, 5, "2.6"}};
  for (const Typed& t : typed) {
    manual.tableView()->selectRow(t.row);
    manual.setObjectValue(t.row, t.column, t.value);
  }
  manual.tableView()->selectRow(18);
  manual.tableView()->scrollTo(manual.tableModel()->index(12, 0), QAbstractItemView::PositionAtTop);
  shots.grab(manual.window(), "ManualModeWindow", true);
}
