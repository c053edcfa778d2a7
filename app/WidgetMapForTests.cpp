/*
 * Keeps a text map of the visible widgets in a file. A repeating timer calls refresh(), which has
 * describe() walk down from each top-level window and writes the file when the text has changed.
 * Menus and thumbnail strips go through helpers of their own that append to the same string.
 */
#include "app/WidgetMapForTests.h"

#include "platform/AtomicFile.h"
#include "views/TargetThumbnailObject.h"
#include "views/ThumbnailView.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QLineEdit>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>

namespace app {

namespace {

QString rectText(const QRect& r) {
  return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The entries of a menu bar or a shown menu, by the object name of their action (a menu's
// entry in the bar by the menu's name).
void describeMenu(QWidget* widget, QString& out) {
  auto geometry = [&](QAction* action) -> QRect {
    if (auto* bar = qobject_cast<QMenuBar*>(widget)) return bar->actionGeometry(action);
    if (auto* menu = qobject_cast<QMenu*>(widget)) return menu->actionGeometry(action);
    return {};
  };
  for (QAction* action : widget->actions()) {
    QString name = action->objectName();
    // The suffix keeps this entry apart from the line the menu itself gets while it is shown. An
    // unnamed action that opens a submenu inside a shown menu gets it too.
    if (name.isEmpty() && action->menu()) name = action->menu()->objectName() + "@bar";
    const QRect r = geometry(action);
    if (name.isEmpty() || r.isEmpty() || !action->isVisible()) continue;
    out += name + ' ' + rectText(QRect(widget->mapToGlobal(r.topLeft()), r.size())) + ' ' +
           (action->isEnabled() ? "on" : "off") + '\n';
  }
}

// The shots of a thumbnail strip by file name: "<strip>@<file>" its check box, checked or
// unchecked, and "<strip>@<file>.picture" its picture. The strip counts y upwards.
void describeShots(const ThumbnailView& strip, QString& out) {
  if (!strip.targetArray()) return;
  auto global = [&](const QRectF& r) {
    // Flips y to Qt's downward direction: in a strip 100 high, a box at y 10 and 20 high has its
    // top at 100 - 10 - 20 = 70. Fractions then round outwards to whole pixels.
    const QRect qt = QRectF(r.x(), strip.height() - r.y() - r.height(), r.width(), r.height())
                         .toAlignedRect();
    return rectText(QRect(strip.mapToGlobal(qt.topLeft()), qt.size()));
  };
  for (const auto& item : *strip.targetArray()) {
    const NSThumbDisps& d = item->thumbnailDisps();
    // A shot with an empty check box rectangle gets no picture line either.
    if (d.checkBoxRect().isEmpty()) continue;
    const QString name = strip.objectName() + '@' + QFileInfo(item->targetFilePath()).fileName();
    out += name + ' ' + global(d.checkBoxRect()) + ' ' +
           (item->checked() ? "checked" : "unchecked") + '\n';
    out += name + ".picture " + global(d.imageRect()) + '\n';
  }
}

void describe(QWidget* widget, QString& out) {
  if (!widget->isVisible()) return;
  // Comes before the name test, so a menu bar without an object name still has its entries listed.
  if (qobject_cast<QMenuBar*>(widget) || qobject_cast<QMenu*>(widget)) describeMenu(widget, out);
  if (!widget->objectName().isEmpty()) {
    const QString where = rectText(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
    out += widget->objectName() + ' ' + where + ' ' + (widget->isEnabled() ? "on" : "off") + '\n';
    // What a hand typing into a field looks at: that the field has the keyboard, and its text.
    if (widget->hasFocus()) out += widget->objectName() + ".focus " + where + '\n';
    if (auto* field = qobject_cast<QLineEdit*>(widget))
      out += widget->objectName() + ".text " + where + ' ' + field->text() + '\n';
    if (auto* strip = qobject_cast<ThumbnailView*>(widget)) describeShots(*strip, out);
    if (auto* list = qobject_cast<QAbstractItemView*>(widget); list && list->model()) {
      const QAbstractItemModel* model = list->model();
      // Becomes -1 for a model without columns, which keeps the loop below from running.
      const int last = model->columnCount() - 1;
      for (int row = 0; last >= 0 && row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, last);
        const QRect cell = list->visualRect(index);
        if (cell.isEmpty()) continue;
        // Item rectangles are relative to the viewport, not to the list widget with its frame and
        // headers. simplified() turns line breaks in the text into spaces, so a row stays on one
        // line.
        out += widget->objectName() + '#' + QString::number(row) + ' ' +
               rectText(QRect(list->viewport()->mapToGlobal(cell.topLeft()), cell.size())) + ' ' +
               index.data().toString().simplified() + '\n';
      }
    }
  }
  // Runs for unnamed widgets too, so named ones inside them are found. Child windows are left out
  // because topLevelWidgets() already supplies them and they would appear twice.
  for (QObject* child : widget->children())
    if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) describe(w, out);
}

}  // namespace

WidgetMapForTests::WidgetMapForTests(std::filesystem::path file, QObject* parent)
    : QObject(parent), _file(std::move(file)), _timer(new QTimer(this)) {
  // The first map comes one interval after construction, once the event loop runs.
  connect(_timer, &QTimer::timeout, this, &WidgetMapForTests::refresh);
  _timer->start(kRefreshMilliseconds);
}

QString WidgetMapForTests::describeShownWindows() {
  QString out;
  for (QWidget* window : QApplication::topLevelWidgets()) describe(window, out);
  return out;
}

void WidgetMapForTests::refresh() {
  const QString now = describeShownWindows();
  // Since _last starts empty, no file is written until some window adds a line to the map.
  if (now == _last) return;
  _last = now;
  platform::writeFileAtomically(_file, now.toStdString());
}

}  // namespace app
