// The window's road on a large catalogue, offscreen: how long each button takes, boxes
// replaced by a recorder. `window_bench [POINTS]` (100000 by default), run with
// QT_QPA_PLATFORM=offscreen; it works in a temporary folder.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "points.h"
#include "ui/FileNameEdit.h"
#include "ui/Main.h"
#include "ui/Shell.h"

namespace {

class QuietShell : public koordel::ui::Shell {
 public:
  void message(const QString&) override {}
  bool failure(const QString& message) override {
    failures << message;
    return true;
  }
  QString chooseFile(QWidget*, const QString&) override { return {}; }
  void endProgram(int) override {}
  QStringList failures;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int points = argc > 1 ? std::atoi(argv[1]) : 100000;
  QTemporaryDir dir;
  QDir::setCurrent(dir.path());
  {
    QFile f("big.txt");
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(QByteArray::fromStdString(koordel::bench::rawList(koordel::bench::makePoints(static_cast<std::size_t>(points)))));
  }
  QuietShell shell;
  koordel::ui::TfMain w(shell);
  w.show();
  w.FileNameEdit1->setText("big.txt");
  std::printf("%d points\n", points);
  const std::pair<const char*, QPushButton*> road[] = {
      {"Button1", w.Button1},  {"Button2", w.Button2},   {"Button10", w.Button10}, {"Button11", w.Button11},
      {"Button5", w.Button5},  {"Button4", w.Button4},   {"Button12", w.Button12}, {"Button6", w.Button6},
      {"Button7", w.Button7}};
  for (const auto& [name, button] : road) {
    QElapsedTimer t;
    t.start();
    button->click();
    QApplication::processEvents();
    std::printf("  %-9s %6lld ms\n", name, static_cast<long long>(t.elapsed()));
  }
  if (!shell.failures.isEmpty()) {
    std::printf("failure: %s\n", qPrintable(shell.failures.first()));
    return 1;
  }
  return 0;
}
