/*
 * Builds a window whose titles, menus, tabs, items and headers hold text IDs, runs
 * platform::localize over it once with a table kept in memory, and reads the texts back. Some IDs
 * map to texts that are IDs themselves, so replacing the same text twice would show. The tree has
 * to be complete before the call, because localize is handed only the window and reaches
 * everything else from there.
 */
#include "platform/qt/Localize.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// "A" has the text "B", which is itself an ID: a text replaced twice would show "C".
class TableStrings final : public platform::Strings {
public:
  std::string text(std::string_view id) const override {
    auto it = _texts.find(std::string(id));
    // An ID without an entry comes back as itself, which is why the label "99999" must read the
    // same afterwards.
    return it == _texts.end() ? std::string(id) : it->second;
  }

private:
  std::map<std::string, std::string> _texts{
      {"A", "B"},          {"B", "C"},           {"20000", "Velmora"},
      {"OK", "Okay"},      {"01150", "Profile"}, {"01151", "Edit"},
      {"01152", "Option"}, {"01153", "Help"},    {"10009", "No guide"}};
};

TEST(Localize, ReplacesEveryIdOfAWindowOnceAndLeavesOtherTextsAlone) {
  QMainWindow window;
  window.setWindowTitle("20000");
  QMenu* profile = window.menuBar()->addMenu("01150");
  QAction* shared = profile->addAction("A");
  profile->addSeparator();
  QMenu* option = profile->addMenu("01152");
  QAction* inSub = option->addAction("OK");
  // The same action sits in a menu and in the tool bar, so a walk over both can meet it twice; it
  // must still end as "B".
  window.addToolBar("01153")->addAction(shared);

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  auto* button = new QPushButton("OK");
  auto* label = new QLabel("A");
  // The label's whole text is no key of the table, so the ID between the tags must stay as it is.
  auto* rich = new QLabel("<b>20000</b>");
  rich->setTextFormat(Qt::RichText);
  auto* unknown = new QLabel("99999");
  auto* group = new QGroupBox("20000");
  auto* tabs = new QTabWidget;
  tabs->addTab(new QWidget, "10009");
  tabs->addTab(new QWidget, "01151");
  auto* combo = new QComboBox;
  combo->addItems({"01150", "OK"});
  auto* table = new QTableWidget(1, 2);
  table->setHorizontalHeaderItem(0, new QTableWidgetItem("01150"));
  table->setHorizontalHeaderItem(1, new QTableWidgetItem("01151"));
  table->setVerticalHeaderItem(0, new QTableWidgetItem("A"));
  auto* tree = new QTreeWidget;
  tree->setHeaderLabels({"01152", "01153"});
  // A child of the group box and not of the central widget, so localize has to descend into nested
  // widgets to find it.
  auto* inGroup = new QPushButton("10009", group);
  for (QWidget* w : std::initializer_list<QWidget*>{button, label, rich, unknown, group, tabs,
                                                    combo, table, tree}) {
    layout->addWidget(w);
  }
  // Joins the widgets to the window's tree, which also owns them from here on; without this
  // localize would not reach them.
  window.setCentralWidget(central);

  platform::localize(&window, TableStrings());

  EXPECT_EQ(window.windowTitle(), "Velmora");
  EXPECT_EQ(profile->title(), "Profile");
  EXPECT_EQ(shared->text(), "B");
  EXPECT_EQ(option->title(), "Option");
  EXPECT_EQ(inSub->text(), "Okay");
  EXPECT_EQ(button->text(), "Okay");
  EXPECT_EQ(label->text(), "B");
  EXPECT_EQ(rich->text(), "<b>20000</b>");
  EXPECT_EQ(unknown->text(), "99999");
  EXPECT_EQ(group->title(), "Velmora");
  EXPECT_EQ(inGroup->text(), "No guide");
  EXPECT_EQ(tabs->tabText(0), "No guide");
  EXPECT_EQ(tabs->tabText(1), "Edit");
  EXPECT_EQ(combo->itemText(0), "Profile");
  EXPECT_EQ(combo->itemText(1), "Okay");
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Profile");
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Edit");
  EXPECT_EQ(table->verticalHeaderItem(0)->text(), "B");
  EXPECT_EQ(tree->headerItem()->text(0), "Option");
  EXPECT_EQ(tree->headerItem()->text(1), "Help");
}

}  // namespace
