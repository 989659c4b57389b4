// Real faults, one row each: the message in the error box, the files on disk afterwards,
// the files the action had open released, and a window that still works after OK.
// Run as an unprivileged user (see run_unprivileged.sh), since root ignores permissions.
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "FakeShell.h"
#include "TestFiles.h"
#include "ui/FileNameEdit.h"
#include "ui/Main.h"
#include "ui/Pane.h"

using koordel::ui::TfMain;

namespace {



int openDescriptors() { return static_cast<int>(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size()); }

const QByteArray kRaw = "2\r\nA 1 2 3\r\nB 4 5 6\r\n";
const QByteArray kOrdered = "     2\r\n       A      1.000       2.000   3.000\r\n       B      4.000       5.000   6.000\r\n";

// A raw list of `points` points, about 40 bytes a line.
QByteArray bigList(int points) {
  QByteArray list = QByteArray::number(points) + "\r\n";
  for (int i = 0; i < points; ++i) list += "pt" + QByteArray::number(i) + " 116392.604 -3861.314 218.761\r\n";
  return list;
}

struct World {
  TfMain& w;
  FakeShell& shell;
  QString dir;  // the current directory of the row
};

struct Fault {
  const char* name;
  bool needsSmallFs;
  std::function<void(World&)> arrange;  // makes the fault; may press buttons that work
  QPushButton* TfMain::*button;          // the press that meets it
  QString message;                       // in the error box
  std::function<void(World&)> check;     // files and states afterwards
  std::function<void(World&)> mend;      // takes the fault away; the same press must then work
};

void chmodOrFail(const QString& path, QFileDevice::Permissions p) { QVERIFY(QFile::setPermissions(path, p)); }

const QFileDevice::Permissions kReadOnlyDir = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
const QFileDevice::Permissions kOpenDir = kReadOnlyDir | QFileDevice::WriteOwner;

std::vector<Fault> faults() {
  return {
      {"chosen file missing", false,
       [](World& x) { x.w.FileNameEdit1->setText("missing.txt"); }, &TfMain::Button1,
       "Unable to open file \"missing.txt\"",
       [](World& x) {
         QCOMPARE(QByteArray::fromStdString(*x.w.model().pane(koordel::road::Side::Left).bytes()), QByteArray());
         QVERIFY(!QFile::exists("missing.txt.bak"));
       },
       [](World&) { QVERIFY(writeBytes("missing.txt", kRaw)); }},

      {"output folder missing", false,
       [](World& x) {
         QVERIFY(writeBytes("pts.txt", kRaw));
         x.w.FileNameEdit1->setText("pts.txt");
         x.w.Button2->click();
         x.w.FileNameEdit1->setText("gone/pts.txt");
         x.w.Button10->setEnabled(true);
       },
       &TfMain::Button10, "Unable to create file \"gone/pts.txt.csv\"",
       [](World& x) {
         QVERIFY(!QDir("gone").exists());
         QVERIFY(!x.w.Button10->isEnabled());  // the states were set before the save
       },
       [](World&) { QVERIFY(QDir().mkdir("gone")); }},

      {"no right to read the chosen file", false,
       [](World& x) {
         QVERIFY(writeBytes("pts.txt", kRaw));
         chmodOrFail("pts.txt", QFileDevice::WriteOwner);
         x.w.FileNameEdit1->setText("pts.txt");
       },
       &TfMain::Button2, "Unable to open file \"pts.txt\"",
       [](World&) {
         QVERIFY(!QFile::exists("pts.txt.bak"));
         QVERIFY(!QFile::exists("Lorvek_vsp_In.txt"));
       },
       [](World&) { chmodOrFail("pts.txt", QFileDevice::ReadOwner | QFileDevice::WriteOwner); }},

      {"no right to create the backup copy", false,
       [](World& x) {
         QVERIFY(QDir().mkdir("ro"));
         QVERIFY(writeBytes("ro/pts.txt", kRaw));
         x.w.FileNameEdit1->setText("ro/pts.txt");
         // A conversion leaves Button2 disabled, which a failed loading must not change.
         x.w.Button5->setEnabled(true);
         x.w.Button5->click();
         QVERIFY(QFile::remove("ro/pts.txt.bak"));
         chmodOrFail("ro", kReadOnlyDir);
       },
       &TfMain::Button1, "Unable to create file \"ro/pts.txt.bak\"",
       [](World& x) {
         QCOMPARE(QByteArray::fromStdString(*x.w.model().pane(koordel::road::Side::Left).bytes()), kOrdered);  // loaded before the save
         QVERIFY(!x.w.Button2->isEnabled());
         QCOMPARE(bytesOf("ro/pts.txt"), kOrdered);
       },
       [](World&) { chmodOrFail("ro", kOpenDir); }},

      {"no right to create the working list", false,
       [](World& x) {
         QVERIFY(QDir().mkdir("in"));
         QVERIFY(writeBytes("in/pts.txt", kRaw));
         x.w.FileNameEdit1->setText(x.dir + "/in/pts.txt");
         chmodOrFail(x.dir, kReadOnlyDir);
       },
       &TfMain::Button2, "Unable to create file \"Lorvek_vsp_In.txt\"",
       [](World&) { QCOMPARE(bytesOf("in/pts.txt"), kRaw); },
       [](World& x) { chmodOrFail(x.dir, kOpenDir); }},

      {"a working list that cannot be deleted on EXIT", false,
       [](World&) {
         QVERIFY(writeBytes("Lorvek_vsp_In.txt", kOrdered));
         QVERIFY(writeBytes("Lorvek_vsp_Out.txt", "4\r\n"));
         chmodOrFail(".", kReadOnlyDir);
       },
       &TfMain::Button9, "Access denied",
       [](World& x) {
         QCOMPARE(x.shell.exitCodes, QList<int>());  // the program stays
         QCOMPARE(bytesOf("Lorvek_vsp_Out.txt"), QByteArray("4\r\n"));
       },
       [](World&) { chmodOrFail(".", kOpenDir); }},

      {"the disk fills up while ordering", true,
       [](World& x) {
         // Room for the backup copy and the copy of the catalogue, but not for the
         // ordered list, whose lines are longer than the raw ones.
         QVERIFY(QDir::setCurrent(qEnvironmentVariable("KOORDEL_SMALL_FS")));
         x.dir = QDir::currentPath();
         const QByteArray raw = bigList(8000);
         QVERIFY(writeBytes("pts.txt", raw));
         x.w.FileNameEdit1->setText("pts.txt");
         const qint64 room = 2 * raw.size() + 24 * 1024;
         QVERIFY(writeBytes("ballast", QByteArray(2 * 1024 * 1024 - raw.size() - room, 'x')));
       },
       &TfMain::Button2, "Disk Full",
       [](World&) {
         QCOMPARE(bytesOf("pts.txt"), bigList(8000));  // the catalogue is never lost
         const QStringList left = QDir().entryList(QDir::Files | QDir::Hidden);
         for (const QString& f : left) QVERIFY2(!f.contains("koordel"), qPrintable(f));  // no half-written file
       },
       [](World&) { QVERIFY(QFile::remove("ballast")); }},

      {"the disk fills up while saving an output", true,
       [](World& x) {
         QVERIFY(QDir::setCurrent(qEnvironmentVariable("KOORDEL_SMALL_FS")));
         x.dir = QDir::currentPath();
         QVERIFY(writeBytes("pts.txt", kRaw));
         x.w.FileNameEdit1->setText("pts.txt");
         x.w.Button2->click();
         QVERIFY(writeBytes("pts.txt.dxf", "old drawing"));
         QVERIFY(writeBytes("ballast", ""));
         // Fill the rest of the disk.
         QFile ballast("ballast");
         QVERIFY(ballast.open(QIODevice::Append));
         const QByteArray block(4096, 'x');
         while (ballast.write(block) == block.size() && ballast.flush()) {
         }
       },
       &TfMain::Button11, "Disk Full",
       [](World&) { QCOMPARE(bytesOf("pts.txt.dxf"), QByteArray("old drawing")); },
       [](World&) { QVERIFY(QFile::remove("ballast")); }},

      {"a name the file system rejects", false,
       [](World& x) {
         QVERIFY(writeBytes("pts.txt", kRaw));
         x.w.FileNameEdit1->setText("pts.txt");
         x.w.Button2->click();
         x.w.FileNameEdit1->setText(QString(300, QLatin1Char('n')));
       },
       &TfMain::Button10, "Unable to create file \"" + QString(300, QLatin1Char('n')) + ".csv\"",
       [](World&) { QCOMPARE(bytesOf("Lorvek_vsp_In.txt"), kOrdered); },
       [](World& x) { x.w.FileNameEdit1->setText("pts.txt"); }},

      {"too many open files", false,
       [](World& x) {
         QVERIFY(writeBytes("pts.txt", kRaw));
         x.w.FileNameEdit1->setText("pts.txt");
         rlimit limit{};
         getrlimit(RLIMIT_NOFILE, &limit);
         // The limit bounds descriptor numbers: at the lowest free one nothing opens.
         const int lowestFree = dup(0);
         close(lowestFree);
         limit.rlim_cur = static_cast<rlim_t>(lowestFree);
         QCOMPARE(setrlimit(RLIMIT_NOFILE, &limit), 0);
       },
       &TfMain::Button1, "Unable to open file \"pts.txt\"", [](World&) {},
       [](World&) {
         rlimit limit{};
         getrlimit(RLIMIT_NOFILE, &limit);
         limit.rlim_cur = limit.rlim_max;
         QCOMPARE(setrlimit(RLIMIT_NOFILE, &limit), 0);
       }},
  };
}

}  // namespace

class FaultTest : public QObject {
  Q_OBJECT

 private slots:
  void fault_data() {
    QTest::addColumn<int>("row");
    const auto table = faults();
    for (std::size_t i = 0; i < table.size(); ++i) QTest::newRow(table[i].name) << static_cast<int>(i);
  }

  void fault() {
    QFETCH(int, row);
    const Fault fault = faults()[static_cast<std::size_t>(row)];
    if (fault.needsSmallFs && qEnvironmentVariableIsEmpty("KOORDEL_SMALL_FS"))
      QSKIP("needs the small file system that run_unprivileged.sh mounts as root");
    if (geteuid() == 0) QSKIP("root ignores file permissions: run through run_unprivileged.sh");

    QTemporaryDir dir;
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    FakeShell shell;
    auto w = std::make_unique<TfMain>(shell);
    World world{*w, shell, dir.path()};
    fault.arrange(world);
    if (QTest::currentTestFailed()) return;

    const int before = openDescriptors();
    QPushButton* button = w.get()->*fault.button;
    button->setEnabled(true);
    button->click();
    QCOMPARE(shell.failures, QStringList{fault.message});
    QCOMPARE(openDescriptors(), before);  // what the action had open is released
    fault.check(world);

    // After OK the window goes on: with the fault mended the same press works.
    fault.mend(world);
    shell.failures.clear();
    button->setEnabled(true);
    button->click();
    QCOMPARE(shell.failures, QStringList());

    w.reset();
    QDir(world.dir).removeRecursively();
    QDir::setCurrent(oldCwd);
  }
};

QTEST_MAIN(FaultTest)
#include "faults_qtest.moc"
