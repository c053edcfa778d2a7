// The splash window: borderless, of the size its interface file gives, centred on the main
// screen and floating above the other windows. It shows at start for a few seconds and again
// during the wait of a normal quit.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class SplashWindow;
}

namespace app {

class SplashWindow : public QWidget {
public:
  SplashWindow();
  ~SplashWindow() override;

  // The top-left corner that centres a window of this size on a screen of that size; with
  // no screen, (-width/2, -height/2).
  static QPoint centredOrigin(std::optional<QSize> screen, QSize window);
  // Centres the window on the primary screen, shows it and brings it to the front. The splash
  // takes no keys: where the platform hands them to it all the same, they go back to the
  // key window given, while that is shown.
  void bringToFront(QWidget* keyWindow = nullptr);

protected:
  void changeEvent(QEvent* event) override;

private:
  std::unique_ptr<Ui::SplashWindow> _ui;
  QPointer<QWidget> _keyWindow;
};

}  // namespace app
