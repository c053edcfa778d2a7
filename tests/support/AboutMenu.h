// The utilities' About panel reached as a user reaches it: a click on the program's menu in
// the window's menu bar, a click on its About item.
#pragma once

#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "platform/qt/AboutPanel.h"

namespace vkr_test {

// The panel shown, none when the menu or the panel did not show.
inline QMessageBox* openAboutPanel(QWidget& window) {
  auto* bar = window.findChild<QMenuBar*>();
  if (!bar || bar->actions().isEmpty()) return nullptr;
  QAction* programMenu = bar->actions().front();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(programMenu).center());
  QMenu* menu = programMenu->menu();
  if (!menu || !QTest::qWaitFor([&] { return menu->isVisible(); }, 10000)) return nullptr;
  QAction* about = menu->actions().value(0);
  if (!about) return nullptr;
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(about).center());
  QMessageBox* panel = nullptr;
  QTest::qWaitFor(
      [&] {
        panel = window.findChild<QMessageBox*>(platform::kAboutPanelName);
        return panel && panel->isVisible();
      },
      10000);
  return panel;
}

// Opens the panel so, checks that it shows the program's name as title and text with no
// version, and the one button titled ok, and closes it with Escape.
inline void checkAboutPanel(QWidget& window, const std::string& name, const std::string& ok) {
  QMessageBox* panel = openAboutPanel(window);
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->text().toStdString(), name);
  EXPECT_EQ(panel->windowTitle().toStdString(), name);
  EXPECT_TRUE(panel->informativeText().isEmpty());
  ASSERT_EQ(panel->buttons().size(), 1);
  EXPECT_EQ(panel->buttons().front()->text().toStdString(), ok);
  QPointer<QMessageBox> shown(panel);
  QTest::keyClick(panel, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 10000));
}

}  // namespace vkr_test
