// The window's road on a large catalogue, offscreen: how long each button takes, boxes
// replaced by a recorder. `window_bench [POINTS] [--model]` (100000 points by default),
// run with QT_QPA_PLATFORM=offscreen; it works in a temporary folder. At the end it
// prints the peak resident memory of the whole run. With --model the same presses go
// to the window's model alone, without a widget: what the window adds is the
// difference between the two runs.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "points.h"
#include "model/headless_user.h"
#include "model/local_files.h"
#include "model/messages.h"
#include "model/window.h"
#include "ui/FileNameEdit.h"
#include "engine/engine.h"
#include "engine/memory.h"
#include "ui/Main.h"
#include "ui/Shell.h"

namespace {

using koordel::model::Action;
using koordel::model::Conversion;
using koordel::model::Format;
using koordel::model::Side;

class QuietShell : public koordel::ui::Shell {
 public:
  // The run goes on after a press that ran out of memory (under prlimit --as, say), and
  // says so.
  void message(const QString& text) override {
    if (text == QString::fromUtf8(koordel::model::msg::kOutOfMemory)) std::printf("  message: %s\n", qPrintable(text));
  }
  bool failure(const QString& message) override {
    failures << message;
    return true;
  }
  QString chooseFile(QWidget*, const QString&) override { return {}; }
  SaveChoice chooseSaveFile(QWidget*, const QString&, const QString&, const QStringList&) override { return {}; }
  void endProgram(int) override {}
  QStringList failures;
};


// The road as the README tells it, with the button each step presses.
struct Step {
  const char* name;
  Action action;
};
constexpr Step kRoad[] = {{"Button1", Action::load()},     {"Button2", Action::order()},    {"Button10", Action::save(Format::Csv, Side::Left)},
                          {"Button11", Action::save(Format::Dxf, Side::Left)}, {"Button5", Action::convert(Conversion::ToMsk)},    {"Button4", Action::save(Format::Txt, Side::Right)},
                          {"Button12", Action::save(Format::Akt, Side::Right)},     {"Button6", Action::save(Format::Csv, Side::Right)}, {"Button7", Action::save(Format::Dxf, Side::Right)}};

// The peak resident memory of the run so far, catalogue and all: what the user's
// machine has to have free.
long peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// What the run holds between presses: the resident memory now.
long residentMiB() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (::sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

void timeRoad(const std::function<void(Action)>& press) {
  for (const Step& step : kRoad) {
    QElapsedTimer t;
    t.start();
    press(step.action);
    const long long ms = t.elapsed();
    std::printf("  %-9s %6lld ms   peak so far %4ld MiB   held %4ld MiB\n", step.name, ms, peakMiB(), residentMiB());
    std::fflush(stdout);
  }
}

// The catalogue goes to its file a block of lines at a time, the bytes rawList() makes:
// the run holds no copy of it, so that the peak is the window's.
bool writeCatalogue(const char* name, std::size_t points) {
  std::FILE* f = std::fopen(name, "wb");
  if (!f) return false;
  koordel::bench::PointMaker maker;
  std::string block = std::to_string(points) + "\n";
  bool ok = true;
  for (std::size_t i = 0; i < points && ok; ++i) {
    koordel::bench::appendRawLine(block, maker.next());
    if (block.size() >= (1 << 16)) {
      ok = std::fwrite(block.data(), 1, block.size(), f) == block.size();
      block.clear();
    }
  }
  if (ok) ok = std::fwrite(block.data(), 1, block.size(), f) == block.size();
  return std::fclose(f) == 0 && ok;
}

void printPeak() { std::printf("  peak RSS  %6ld MiB\n", peakMiB()); }

}  // namespace

int main(int argc, char** argv) {
  koordel::engine::returnLargeBlocksToTheSystem();  // as the program itself does
  QApplication app(argc, argv);
  int points = 100000;
  bool modelOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--model") == 0)
      modelOnly = true;
    else
      points = std::atoi(argv[i]);
  }
  QTemporaryDir dir;
  QDir::setCurrent(dir.path());
  if (!writeCatalogue("big.txt", static_cast<std::size_t>(points))) return 1;
  std::printf("%d points, %s\n", points, modelOnly ? "the model alone" : "the window");

  if (modelOnly) {
    koordel::model::LocalFiles files;
    koordel::model::HeadlessUser user;
    koordel::engine::BlockEngine engine;  // as the window's
    koordel::model::Window model(files, user, engine);
    // Where the window keeps its large panes.
    model.keepLargePanesIn([&files](std::string_view name) { return files.scratch(name); });
    model.setChosenName("big.txt");
    timeRoad([&](Action a) {
      model.press(a);
      // What a window would look at: waits for a text still in the making.
      (void)model.pane(koordel::model::Side::Left).bytes()->size();
      (void)model.pane(koordel::model::Side::Right).bytes()->size();
    });
    printPeak();
    if (!user.failures.empty()) {
      std::printf("failure: %s\n", user.failures.front().c_str());
      return 1;
    }
    return 0;
  }

  QuietShell shell;
  koordel::ui::TfMain w(shell);
  w.show();
  w.FileNameEdit1->setText("big.txt");
  timeRoad([&](Action a) {
    w.button(a)->click();
    QApplication::processEvents();
  });
  printPeak();
  std::fflush(stdout);
  if (!shell.failures.isEmpty()) {
    std::printf("failure: %s\n", qPrintable(shell.failures.first()));
    return 1;
  }
  return 0;
}
