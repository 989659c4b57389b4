// koordel-batch against the window itself: the window, driven offscreen, makes its
// files from a list in one folder, koordel-batch from a copy of the list in another,
// and every file must be the same, byte for byte.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "catalogue.h"
#include "ui/FakeShell.h"
#include "ui/TestFiles.h"
#include "ui/FileNameEdit.h"
#include "ui/Main.h"

using koordel::ui::TfMain;
namespace bt = koordel::batchtest;

namespace {

const QString kBatch = QStringLiteral(KOORDEL_BATCH_PATH);
const QStringList kWorkingLists = {"Lorvek_vsp_In.txt", "Lorvek_vsp_Out.txt"};



QStringList filesIn(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The window in `dir` as its current directory, with the list chosen.
class Window {
 public:
  Window(const QString& dir, const QString& list) : old_(QDir::currentPath()) {
    QDir::setCurrent(dir);
    w_ = std::make_unique<TfMain>(shell_);
    w_->FileNameEdit1->setText(list);
  }
  ~Window() {
    w_.reset();
    QDir::setCurrent(old_);
  }
  TfMain& operator*() { return *w_; }
  TfMain* operator->() { return w_.get(); }
  // A press by the user, whether the button is enabled or not (a conversion straight
  // after choosing the file, say).
  void press(koordel::road::Action a) { w_->press(a); }
  const FakeShell& shell() const { return shell_; }

 private:
  QString old_;
  FakeShell shell_;
  std::unique_ptr<TfMain> w_;
};

struct Run {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

QString quoted(const QString& arg) { return "'" + QString(arg).replace("'", "'\\''") + "'"; }

// Runs koordel-batch commands in `dir` joined by pipes in a shell, the first reading
// the file `input` as standard input, or the file `piped` through a pipe.
Run pipeline(const QList<QStringList>& commands, const QString& dir, const QString& input = {},
             const QString& piped = {}) {
  QStringList stages;
  if (!piped.isEmpty()) stages << "cat " + quoted(piped);
  for (const QStringList& args : commands) {
    QString stage = quoted(kBatch);
    for (const QString& a : args) stage += " " + quoted(a);
    stages << stage;
  }
  // Every stage's exit code counts, not only the last one's.
  const QString script = "set -o pipefail; " + stages.join(" | ");
  QProcess p;
  p.setWorkingDirectory(dir);
  p.setStandardInputFile(input.isEmpty() ? QProcess::nullDevice() : input);
  p.start("bash", {"-c", script});
  p.waitForFinished(-1);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
          p.readAllStandardError()};
}

// The window's own test list, as its TEST button writes it.
QByteArray windowTestList() {
  QTemporaryDir dir;
  Window w(dir.path(), QString());
  w->Button8->click();
  return bytesOf(dir.filePath("TEST_CKChel.txt"));
}

void addLists() {
  QTest::addColumn<QByteArray>("list");
  QTest::addColumn<QString>("to");
  const bt::CatalogueKind joined{4, 0, false};
  const bt::CatalogueKind traps{10, 60, false};
  const bt::CatalogueKind cut{4, 0, true};
  const struct {
    const char* name;
    QByteArray list;
  } lists[] = {
      {"test list", windowTestList()},
      {"empty list", QByteArray()},
      {"catalogue", QByteArray::fromStdString(bt::catalogue(300, 1))},
      {"catalogue with joined lines", QByteArray::fromStdString(bt::catalogue(300, 2, joined))},
      // Large enough to be ordered in pieces.
      {"large catalogue", QByteArray::fromStdString(bt::catalogue(4000, 3, joined))},
      {"large catalogue cut by Ctrl-Z", QByteArray::fromStdString(bt::catalogue(4000, 4, cut))},
      // Where a piece might end is then often a line that joins the next one.
      {"large catalogue, lines joined across cuts", QByteArray::fromStdString(bt::catalogue(4000, 5, traps))},
  };
  for (const auto& l : lists)
    for (const char* to : {"msk", "city"})
      QTest::newRow(qPrintable(QStringLiteral("%1, to %2").arg(l.name, to))) << l.list << QString(to);
}

}  // namespace

class BatchAgainstWindow : public QObject {
  Q_OBJECT

 private slots:
  void roadWritesTheWindowsFiles_data() { addLists(); }
  void roadWritesTheWindowsFiles() {
    QFETCH(QByteArray, list);
    QFETCH(QString, to);
    QTemporaryDir windowDir, batchDir;
    QVERIFY(writeBytes(windowDir.filePath("cat.txt"), list));
    QVERIFY(writeBytes(batchDir.filePath("cat.txt"), list));
    {
      Window w(windowDir.path(), "cat.txt");
      for (QPushButton* b : {w->Button2, w->Button10, w->Button11, to == "msk" ? w->Button5 : w->Button3,
                             w->Button4, w->Button12, w->Button6, w->Button7}) {
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        b->click();
      }
      QCOMPARE(w.shell().failures, QStringList());
    }
    const Run run = pipeline({{"road", "--to", to, "cat.txt"}}, batchDir.path());
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);

    // The same files, apart from the window's two working lists.
    QStringList expected = filesIn(windowDir.path());
    for (const QString& working : kWorkingLists) QVERIFY(expected.removeOne(working));
    QCOMPARE(filesIn(batchDir.path()), expected);
    for (const QString& name : expected)
      QVERIFY2(bytesOf(batchDir.filePath(name)) == bytesOf(windowDir.filePath(name)), qPrintable(name));
  }

  void filtersWriteTheWindowsFiles_data() { addLists(); }
  void filtersWriteTheWindowsFiles() {
    QFETCH(QByteArray, list);
    QFETCH(QString, to);
    const bool toMsk = to == "msk";
    const QString suffix = toMsk ? "_MCK742.txt" : "_CKChel.txt";
    QTemporaryDir ordering, converting, batchDir;
    QVERIFY(writeBytes(ordering.filePath("cat.txt"), list));
    QVERIFY(writeBytes(converting.filePath("cat.txt"), list));
    const QString raw = batchDir.filePath("cat.txt");
    QVERIFY(writeBytes(raw, list));
    {
      // Ordering, then the exports of the left pane.
      Window w(ordering.path(), "cat.txt");
      w->Button2->click();
      w->Button10->click();
      w->Button11->click();
      // A conversion straight after the file is chosen, then the right pane's outputs.
      Window v(converting.path(), "cat.txt");
      v.press(toMsk ? koordel::road::Action::ToMsk : koordel::road::Action::ToCity);
      for (QPushButton* b : {v->Button4, v->Button12, v->Button6, v->Button7}) b->click();
      QCOMPARE(w.shell().failures, QStringList());
      QCOMPARE(v.shell().failures, QStringList());
    }
    const QString output = converting.filePath("cat.txt" + suffix);
    const struct {
      const char* what;
      QList<QStringList> commands;
      QString input;  // a file as standard input
      QString piped;  // a file through a pipe
      QString windowFile;
    } cases[] = {
        {"order FILE", {{"order", raw}}, {}, {}, ordering.filePath("cat.txt")},
        {"order from a pipe", {{"order"}}, {}, raw, ordering.filePath("cat.txt")},
        {"order | export csv", {{"order", raw}, {"export", "--as", "csv"}}, {}, {}, ordering.filePath("cat.txt.csv")},
        {"order | export dxf", {{"order", "-"}, {"export", "--as=dxf"}}, raw, {}, ordering.filePath("cat.txt.dxf")},
        {"convert FILE", {{"convert", "--to", to, raw}}, {}, {}, output},
        {"convert < FILE", {{"convert", "--to", to}}, raw, {}, output},
        {"convert from a pipe", {{"convert", "--to=" + to}}, {}, raw, output},
        {"convert | export akt", {{"convert", "--to", to, raw}, {"export", "--as", "akt"}}, {}, {}, output + ".akt"},
        {"convert | export csv", {{"convert", "--to", to}, {"export", "--as", "csv", "-"}}, {}, raw, output + ".csv"},
        {"convert | export dxf", {{"convert", "--to", to, raw}, {"export", "--as", "dxf"}}, {}, {}, output + ".dxf"},
    };
    for (const auto& c : cases) {
      const Run run = pipeline(c.commands, batchDir.path(), c.input, c.piped);
      QVERIFY2(run.exitCode == 0 && run.err.isEmpty(), qPrintable(QString(c.what) + ": " + run.err));
      QVERIFY2(run.out == bytesOf(c.windowFile), c.what);
    }
    // Filters write nothing but their output.
    QCOMPARE(filesIn(batchDir.path()), QStringList{"cat.txt"});
    QCOMPARE(bytesOf(raw), list);
  }
};

QTEST_MAIN(BatchAgainstWindow)
#include "window_qtest.moc"
