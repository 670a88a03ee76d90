// The start-up baseline: a Qt Widgets program that shows one empty window of the main window's
// size and caption scheme, and nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setFixedSize(608, 511);
  window.setWindowTitle(QStringLiteral("AirwaveConsole baseline"));
  window.show();
  return app.exec();
}
