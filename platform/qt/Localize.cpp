#include "platform/qt/Localize.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBox>
#include <QTreeWidget>
#include <QWidget>

namespace platform {

namespace {

class Walk {
public:
  explicit Walk(const Strings& strings) : _strings(strings) {}

  void widget(QWidget* w) {
    if (_seenWidgets.contains(w)) return;
    _seenWidgets.insert(w);
    if (!w->windowTitle().isEmpty()) w->setWindowTitle(text(w->windowTitle()));
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      button->setText(text(button->text()));
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      // Rich text and pictures are not IDs.
      if (label->textFormat() != Qt::RichText && !label->text().isEmpty())
        label->setText(text(label->text()));
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
      box->setTitle(text(box->title()));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) tabs->setTabText(i, text(tabs->tabText(i)));
    } else if (auto* pages = qobject_cast<QToolBox*>(w)) {
      for (int i = 0; i < pages->count(); ++i) pages->setItemText(i, text(pages->itemText(i)));
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      for (int i = 0; i < combo->count(); ++i) combo->setItemText(i, text(combo->itemText(i)));
    } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
      for (int i = 0; i < table->columnCount(); ++i) item(table->horizontalHeaderItem(i));
      for (int i = 0; i < table->rowCount(); ++i) item(table->verticalHeaderItem(i));
    } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
      if (QTreeWidgetItem* header = tree->headerItem()) {
        for (int i = 0; i < header->columnCount(); ++i) header->setText(i, text(header->text(i)));
      }
    }
    // A menu's title is the text of its menu action.
    if (auto* menu = qobject_cast<QMenu*>(w)) action(menu->menuAction());
    for (QAction* a : w->actions()) action(a);
    for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) widget(child);
  }

private:
  QString text(const QString& id) const {
    return id.isEmpty() ? id : QString::fromStdString(_strings.text(id.toStdString()));
  }

  void item(QTableWidgetItem* heading) {
    if (heading != nullptr) heading->setText(text(heading->text()));
  }

  // An action may be reached from several places (a menu, a tool bar, the menu it opens):
  // its text is replaced once only, as a text looked up twice could be taken for an ID.
  void action(QAction* a) {
    if (_seenActions.contains(a)) return;
    _seenActions.insert(a);
    if (!a->isSeparator()) a->setText(text(a->text()));
    if (QMenu* sub = a->menu()) widget(sub);
  }

  const Strings& _strings;
  QSet<QWidget*> _seenWidgets;
  QSet<QAction*> _seenActions;
};

}  // namespace

void localize(QWidget* root, const Strings& strings) {
  if (root != nullptr) Walk(strings).widget(root);
}

}  // namespace platform
