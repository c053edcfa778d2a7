/*
 * Looks up two X atoms once, at construction, then compares the native events Qt receives with
 * them. A client message that carries both atoms and names the watched window's X id runs the
 * callback. The filter answers false on every path, so Qt's own handling still follows. Without an
 * X connection, or if either atom is 0, no filter is installed and the callback never runs.
 */
#include "app/CloseBoxWatch.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace app {

namespace {

xcb_intern_atom_cookie_t askAtom(xcb_connection_t* connection, const char* name) {
  // The 1 asks for existing atoms only: an unknown name yields 0 instead of being created.
  return xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
}

std::uint32_t atomOf(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : 0;
}

}  // namespace

CloseBoxWatch::CloseBoxWatch(QWidget& window, std::function<void()> closed)
    : _window(&window), _closed(std::move(closed)) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  // Both asked before either answer is awaited: one round trip to the server at start.
  const auto protocols = askAtom(x11->connection(), "WM_PROTOCOLS");
  const auto deleteWindow = askAtom(x11->connection(), "WM_DELETE_WINDOW");
  _protocols = atomOf(x11->connection(), protocols);
  _deleteWindow = atomOf(x11->connection(), deleteWindow);
  if (_protocols && _deleteWindow) QCoreApplication::instance()->installNativeEventFilter(this);
}

CloseBoxWatch::~CloseBoxWatch() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CloseBoxWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !_window) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks an event sent by another client: 161 & 0x7f gives 33, XCB_CLIENT_MESSAGE.
  if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = static_cast<const xcb_client_message_event_t*>(message);
  // WA_WState_Created is tested before winId(), which would otherwise create the native window
  // from inside the filter.
  if (client->format != 32 || client->type != _protocols ||
      client->data.data32[0] != _deleteWindow || !_window->testAttribute(Qt::WA_WState_Created) ||
      client->window != static_cast<xcb_window_t>(_window->winId()))
    return false;
  // Qt goes on with it as before: a window that no sheet blocks gets its close event.
  if (_closed) _closed();
  return false;
}

}  // namespace app
