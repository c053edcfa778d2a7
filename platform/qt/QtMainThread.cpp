#include "platform/qt/QtMainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

namespace platform {

QtMainThread::QtMainThread() {
  if (QCoreApplication::instance() == nullptr)
    throw std::logic_error("QtMainThread needs the application object");
}

bool QtMainThread::isMainThread() const {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void QtMainThread::enqueue(Block block) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;  // the program is ending: the block is dropped unrun
  // A queued invocation on the application object runs in the main event loop. Should the
  // application go away first, Qt destroys the functor unrun, which ends any runAndWait.
  QMetaObject::invokeMethod(
      app,
      [block = std::move(block)] {
        try {
          block();
        } catch (const std::exception& e) {
          std::fprintf(stderr, "main thread: a posted block failed: %s\n", e.what());
        } catch (...) {
          std::fprintf(stderr, "main thread: a posted block failed\n");
        }
      },
      Qt::QueuedConnection);
}

}  // namespace platform
