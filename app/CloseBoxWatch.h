// Sees a window manager's close box on a window that a sheet blocks.
//
// While a window-modal sheet runs, Qt drops the close request of the window it blocks: the
// close box of the main window would do nothing, and the program would run on although the
// user closed it. The request is seen here, under X, before Qt drops it. Elsewhere (another
// platform, the offscreen one) nothing is seen.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace app {

class CloseBoxWatch : public QAbstractNativeEventFilter {
public:
  // closed runs on the main thread, from inside the event's delivery, for each close request
  // of the window.
  CloseBoxWatch(QWidget& window, std::function<void()> closed);
  ~CloseBoxWatch() override;
  CloseBoxWatch(const CloseBoxWatch&) = delete;
  CloseBoxWatch& operator=(const CloseBoxWatch&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
  QPointer<QWidget> _window;
  std::function<void()> _closed;
  std::uint32_t _protocols = 0;
  std::uint32_t _deleteWindow = 0;
};

}  // namespace app
