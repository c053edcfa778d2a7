// The yardstick of Velmora's start-up: a bare Qt Widgets program that shows an empty main
// window with the same title and size as Velmora's main window, and nothing else.
#include <QApplication>
#include <QMainWindow>

// bench_bare_window <title>
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Velmora"));
  window.resize(900, 560);
  window.show();
  return app.exec();
}
