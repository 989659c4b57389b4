// Real faults, one row each: the message in the error box, the files on disk afterwards,
// the files the action had open released, and a window that still works after OK.
// Run as an unprivileged user (see run_unprivileged.sh), since root ignores permissions.
// Then the presses that others' files must not turn against them (hard links, private
// catalogues), and a second window started in the same folder.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "FakeShell.h"
#include "TestFiles.h"
#include "files/lock.h"
#include "model/local_files.h"
#include "model/messages.h"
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

// What run_unprivileged.sh prepares as root, each named by an environment variable: a
// small file system that fills up; a folder of the user's holding root's backup copy
// pts.txt.bak (0644); a sticky world-writable folder of root's in which a third user
// planted the link pts.txt.bak to the user's victim.txt beside the folder.
constexpr const char* kSmallFs = "KOORDEL_SMALL_FS";
constexpr const char* kForeignDir = "KOORDEL_FOREIGN_DIR";
constexpr const char* kPlantedDir = "KOORDEL_PLANTED_DIR";

QString prepared(const char* what) { return qEnvironmentVariable(what); }

mode_t modeOf(const QString& path) {
  struct stat st{};
  return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

ino_t inodeOf(const QString& path) {
  struct stat st{};
  return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_ino : 0;
}

// The message of a file that a pane takes no bytes of, though it opens.
QString notAFile(const QString& name) {
  return "Unable to open file \"" + name + "\": это не файл с точками, а устройство, канал или сокет";
}

struct Fault {
  const char* name;
  const char* needs;  // what run_unprivileged.sh prepares, or nullptr
  std::function<void(World&)> arrange;  // makes the fault; may press buttons that work
  const char* button;             // the press that meets it
  QString message;                       // in the error box
  std::function<void(World&)> check;     // files and states afterwards
  std::function<void(World&)> mend;      // takes the fault away; the same press must then work
};

void chmodOrFail(const QString& path, QFileDevice::Permissions p) { QVERIFY(QFile::setPermissions(path, p)); }

const QFileDevice::Permissions kReadOnlyDir = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
const QFileDevice::Permissions kOpenDir = kReadOnlyDir | QFileDevice::WriteOwner;
const QFileDevice::Permissions kReadOnly =
    QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
const QFileDevice::Permissions kWritable = kReadOnly | QFileDevice::WriteOwner | QFileDevice::WriteUser;

std::vector<Fault> faults() {
  return {
      {"chosen file missing", nullptr,
       [](World& x) { x.w.FileNameEdit1->setText("missing.txt"); }, "Button1",
       "Unable to open file \"missing.txt\"",
       [](World& x) {
         QCOMPARE(QByteArray::fromStdString(*x.w.model().pane(koordel::model::Side::Left).bytes()), QByteArray());
         QVERIFY(!QFile::exists("missing.txt.bak"));
       },
       [](World&) { QVERIFY(writeBytes("missing.txt", kRaw)); }},

      {"output folder missing", nullptr,
       [](World& x) {
         QVERIFY(writeBytes("pts.txt", kRaw));
         x.w.FileNameEdit1->setText("pts.txt");
         x.w.button("Button2")->click();
         x.w.FileNameEdit1->setText("gone/pts.txt");
         x.w.button("Button10")->setEnabled(true);
       },
       "Button10", "Unable to create file \"gone/pts.txt.csv\"",
       [](World& x) {
         QVERIFY(!QDir("gone").exists());
         QVERIFY(!x.w.button("Button10")->isEnabled());  // the states were set before the save
       },
       [](World&) { QVERIFY(QDir().mkdir("gone")); }},

      {"no right to read the chosen file", nullptr,
       [](World& x) {
         QVERIFY(writeBytes("pts.txt", kRaw));
         chmodOrFail("pts.txt", QFileDevice::WriteOwner);
         x.w.FileNameEdit1->setText("pts.txt");
       },
       "Button2", "Unable to open file \"pts.txt\"",
       [](World&) {
         QVERIFY(!QFile::exists("pts.txt.bak"));
         QVERIFY(!QFile::exists("Lorvek_vsp_In.txt"));
       },
       [](World&) { chmodOrFail("pts.txt", QFileDevice::ReadOwner | QFileDevice::WriteOwner); }},

      {"no right to create the backup copy", nullptr,
       [](World& x) {
         QVERIFY(QDir().mkdir("ro"));
         QVERIFY(writeBytes("ro/pts.txt", kRaw));
         x.w.FileNameEdit1->setText("ro/pts.txt");
         // A conversion leaves Button2 disabled, which a failed loading must not change.
         x.w.button("Button5")->setEnabled(true);
         x.w.button("Button5")->click();
         QVERIFY(QFile::remove("ro/pts.txt.bak"));
         chmodOrFail("ro", kReadOnlyDir);
       },
       "Button1", "Unable to create file \"ro/pts.txt.bak\"",
       [](World& x) {
         QCOMPARE(QByteArray::fromStdString(*x.w.model().pane(koordel::model::Side::Left).bytes()), kOrdered);  // loaded before the save
         QVERIFY(!x.w.button("Button2")->isEnabled());
         QCOMPARE(bytesOf("ro/pts.txt"), kOrdered);
       },
       [](World&) { chmodOrFail("ro", kOpenDir); }},

      {"no right to create the working list", nullptr,
       [](World& x) {
         QVERIFY(QDir().mkdir("in"));
         QVERIFY(writeBytes("in/pts.txt", kRaw));
         x.w.FileNameEdit1->setText(x.dir + "/in/pts.txt");
         chmodOrFail(x.dir, kReadOnlyDir);
       },
       "Button2", "Unable to create file \"Lorvek_vsp_In.txt\"",
       [](World&) { QCOMPARE(bytesOf("in/pts.txt"), kRaw); },
       [](World& x) { chmodOrFail(x.dir, kOpenDir); }},

      {"a working list that cannot be deleted on EXIT", nullptr,
       [](World&) {
         QVERIFY(writeBytes("Lorvek_vsp_In.txt", kOrdered));
         QVERIFY(writeBytes("Lorvek_vsp_Out.txt", "4\r\n"));
         chmodOrFail(".", kReadOnlyDir);
       },
       "Button9", "Access denied",
       [](World& x) {
         QCOMPARE(x.shell.exitCodes, QList<int>());  // the program stays
         QCOMPARE(bytesOf("Lorvek_vsp_Out.txt"), QByteArray("4\r\n"));
       },
       [](World&) { chmodOrFail(".", kOpenDir); }},

      {"the disk fills up while ordering", kSmallFs,
       [](World& x) {
         // Room for the backup copy and the copy of the catalogue, but not for the
         // ordered list, whose lines are longer than the raw ones.
         QVERIFY(QDir::setCurrent(prepared(kSmallFs)));
         x.dir = QDir::currentPath();
         const QByteArray raw = bigList(8000);
         QVERIFY(writeBytes("pts.txt", raw));
         x.w.FileNameEdit1->setText("pts.txt");
         const qint64 room = 2 * raw.size() + 24 * 1024;
         QVERIFY(writeBytes("ballast", QByteArray(2 * 1024 * 1024 - raw.size() - room, 'x')));
       },
       "Button2", "Disk Full",
       [](World&) {
         QCOMPARE(bytesOf("pts.txt"), bigList(8000));  // the catalogue is never lost
         const QStringList left = QDir().entryList(QDir::Files | QDir::Hidden);
         for (const QString& f : left) QVERIFY2(!f.contains("koordel"), qPrintable(f));  // no half-written file
       },
       [](World&) { QVERIFY(QFile::remove("ballast")); }},

      {"the disk fills up while saving an output", kSmallFs,
       [](World& x) {
         QVERIFY(QDir::setCurrent(prepared(kSmallFs)));
         x.dir = QDir::currentPath();
         QVERIFY(writeBytes("pts.txt", kRaw));
         x.w.FileNameEdit1->setText("pts.txt");
         x.w.button("Button2")->click();
         QVERIFY(writeBytes("pts.txt.dxf", "old drawing"));
         QVERIFY(writeBytes("ballast", ""));
         // Fill the rest of the disk.
         QFile ballast("ballast");
         QVERIFY(ballast.open(QIODevice::Append));
         const QByteArray block(4096, 'x');
         while (ballast.write(block) == block.size() && ballast.flush()) {
         }
       },
       "Button11", "Disk Full",
       [](World&) { QCOMPARE(bytesOf("pts.txt.dxf"), QByteArray("old drawing")); },
       [](World&) { QVERIFY(QFile::remove("ballast")); }},

      {"a name the file system rejects", nullptr,
       [](World& x) {
         QVERIFY(writeBytes("pts.txt", kRaw));
         x.w.FileNameEdit1->setText("pts.txt");
         x.w.button("Button2")->click();
         x.w.FileNameEdit1->setText(QString(300, QLatin1Char('n')));
       },
       "Button10", "Unable to create file \"" + QString(300, QLatin1Char('n')) + ".csv\"",
       [](World&) { QCOMPARE(bytesOf("Lorvek_vsp_In.txt"), kOrdered); },
       [](World& x) { x.w.FileNameEdit1->setText("pts.txt"); }},

      {"too many open files", nullptr,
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
       "Button1", "Unable to open file \"pts.txt\"", [](World&) {},
       [](World&) {
         rlimit limit{};
         getrlimit(RLIMIT_NOFILE, &limit);
         limit.rlim_cur = limit.rlim_max;
         QCOMPARE(setrlimit(RLIMIT_NOFILE, &limit), 0);
       }},

      // ---- Write protection: the folder allows a rename, the file says no.
      {"a read-only catalogue", nullptr,
       [](World& x) {
         QVERIFY(writeBytes("pts.txt", kRaw));
         chmodOrFail("pts.txt", kReadOnly);
         x.w.FileNameEdit1->setText("pts.txt");
       },
       "Button2", "Unable to create file \"pts.txt\"",
       [](World&) {
         QCOMPARE(bytesOf("pts.txt"), kRaw);
         QCOMPARE(modeOf("pts.txt"), mode_t{0444});
         QCOMPARE(bytesOf("Lorvek_vsp_In.txt"), kOrdered);  // ordered up to the save
       },
       [](World&) { chmodOrFail("pts.txt", kWritable); }},

      {"a read-only backup copy", nullptr,
       [](World& x) {
         QVERIFY(writeBytes("pts.txt", kRaw));
         QVERIFY(writeBytes("pts.txt.bak", "old backup"));
         chmodOrFail("pts.txt.bak", kReadOnly);
         x.w.FileNameEdit1->setText("pts.txt");
       },
       "Button1", "Unable to create file \"pts.txt.bak\"",
       [](World&) {
         QCOMPARE(bytesOf("pts.txt.bak"), QByteArray("old backup"));
         QCOMPARE(modeOf("pts.txt.bak"), mode_t{0444});
       },
       [](World&) { chmodOrFail("pts.txt.bak", kWritable); }},

      {"a read-only output", nullptr,
       [](World& x) {
         QVERIFY(writeBytes("pts.txt", kRaw));
         x.w.FileNameEdit1->setText("pts.txt");
         x.w.button("Button2")->click();
         QVERIFY(writeBytes("pts.txt.csv", "old csv"));
         chmodOrFail("pts.txt.csv", kReadOnly);
       },
       "Button10", "Unable to create file \"pts.txt.csv\"",
       [](World&) { QCOMPARE(bytesOf("pts.txt.csv"), QByteArray("old csv")); },
       [](World&) { chmodOrFail("pts.txt.csv", kWritable); }},

      {"a read-only working list", nullptr,
       [](World& x) {
         QVERIFY(writeBytes("pts.txt", kRaw));
         QVERIFY(writeBytes("Lorvek_vsp_In.txt", "old list"));
         chmodOrFail("Lorvek_vsp_In.txt", kReadOnly);
         x.w.FileNameEdit1->setText("pts.txt");
       },
       "Button2", "Unable to create file \"Lorvek_vsp_In.txt\"",
       [](World&) {
         QCOMPARE(bytesOf("Lorvek_vsp_In.txt"), QByteArray("old list"));
         QCOMPARE(bytesOf("pts.txt"), kRaw);
       },
       [](World&) { chmodOrFail("Lorvek_vsp_In.txt", kWritable); }},

      {"another user's backup copy, not writable", kForeignDir,
       [](World& x) {
         QVERIFY(QDir::setCurrent(prepared(kForeignDir)));
         x.dir = QDir::currentPath();
         QVERIFY(writeBytes("pts.txt", kRaw));
         x.w.FileNameEdit1->setText("pts.txt");
       },
       "Button1", "Unable to create file \"pts.txt.bak\"",
       [](World&) { QCOMPARE(bytesOf("pts.txt.bak"), QByteArray("root's backup\r\n")); },
       [](World&) { QVERIFY(QFile::remove("pts.txt.bak")); }},  // the folder is the user's

      // ---- A link that another user planted in a shared folder, named like an output.
      {"a link planted in a shared folder", kPlantedDir,
       [](World& x) {
         QVERIFY(QDir::setCurrent(prepared(kPlantedDir)));
         x.dir = QDir::currentPath();
         QVERIFY(writeBytes("pts.txt", kRaw));
         x.w.FileNameEdit1->setText("pts.txt");
       },
       "Button1", "Access denied",
       [](World&) {
         QCOMPARE(bytesOf("../victim.txt"), QByteArray("victim\r\n"));
         QVERIFY(QFileInfo("pts.txt.bak").isSymLink());
       },
       [](World& x) {
         QVERIFY(writeBytes("mine.txt", kRaw));
         x.w.FileNameEdit1->setText("mine.txt");
       }},

      // ---- Files that are no catalogues.
      {"a folder as the chosen file", nullptr,
       [](World& x) {
         QVERIFY(QDir().mkdir("d"));
         x.w.FileNameEdit1->setText("d");
       },
       "Button1", "Unable to open file \"d\"",
       [](World& x) {
         QCOMPARE(QByteArray::fromStdString(*x.w.model().pane(koordel::model::Side::Left).bytes()), QByteArray());
         QVERIFY(!QFile::exists("d.bak"));
       },
       [](World&) {
         QVERIFY(QDir().rmdir("d"));
         QVERIFY(writeBytes("d", kRaw));
       }},

      {"a FIFO as the chosen file", nullptr,
       [](World& x) {
         QCOMPARE(::mkfifo("fifo", 0644), 0);
         x.w.FileNameEdit1->setText("fifo");
       },
       "Button2", notAFile("fifo"),
       [](World&) {
         QVERIFY(!QFile::exists("fifo.bak"));
         QVERIFY(!QFile::exists("Lorvek_vsp_In.txt"));
       },
       [](World&) {
         QVERIFY(QFile::remove("fifo"));
         QVERIFY(writeBytes("fifo", kRaw));
       }},

      // Nothing would read what is written into it, or its reader would get a file
      // that the window may yet leave unfinished.
      {"a FIFO as an output", nullptr,
       [](World& x) {
         QVERIFY(writeBytes("pts.txt", kRaw));
         x.w.FileNameEdit1->setText("pts.txt");
         x.w.button("Button2")->click();
         QCOMPARE(::mkfifo("pts.txt.csv", 0644), 0);
       },
       "Button10",
       "Unable to create file \"pts.txt.csv\": это не обычный файл, а канал, сокет или диск",
       [](World&) {
         struct stat st{};
         QVERIFY(::lstat("pts.txt.csv", &st) == 0 && S_ISFIFO(st.st_mode));
       },
       [](World&) { QVERIFY(QFile::remove("pts.txt.csv")); }},

      {"an endless device as the chosen file", nullptr,
       [](World& x) { x.w.FileNameEdit1->setText("/dev/zero"); }, "Button2", notAFile("/dev/zero"),
       [](World&) { QVERIFY(!QFile::exists("Lorvek_vsp_In.txt")); },
       [](World& x) {
         QVERIFY(writeBytes("pts.txt", kRaw));
         x.w.FileNameEdit1->setText("pts.txt");
       }},

      {"a catalogue larger than the window holds", nullptr,
       [](World& x) {
         // Sparse: two gigabytes that take no room on the disk.
         QFile big("big.txt");
         QVERIFY(big.open(QIODevice::WriteOnly));
         QVERIFY(big.resize(qint64{2} << 30));
         x.w.FileNameEdit1->setText("big.txt");
       },
       "Button1",
       "Unable to open file \"big.txt\": файл больше 1 ГиБ, столько окно не вмещает; такой каталог обработает "
       "koordel-batch",
       [](World& x) {
         QCOMPARE(QByteArray::fromStdString(*x.w.model().pane(koordel::model::Side::Left).bytes()), QByteArray());
         QVERIFY(!QFile::exists("big.txt.bak"));
       },
       [](World&) { QVERIFY(writeBytes("big.txt", kRaw)); }},

      // ---- A folder that takes no new file: the output is written in place, and a full
      // disk leaves it as it was rather than short.
      {"the disk fills up while an output is written in place", kSmallFs,
       [](World& x) {
         const QString ro = prepared(kSmallFs) + "/ro";
         QVERIFY(QDir().mkdir(ro));
         // Long enough that its CSV takes more blocks than the old one holds.
         QVERIFY(writeBytes(ro + "/pts.txt", bigList(200)));
         QVERIFY(writeBytes(ro + "/pts.txt.bak", ""));
         QVERIFY(writeBytes(ro + "/pts.txt.csv", "old csv"));
         chmodOrFail(ro, kReadOnlyDir);
         x.w.FileNameEdit1->setText(ro + "/pts.txt");
         x.w.button("Button2")->click();
         QCOMPARE(x.shell.failures, QStringList());
         QFile ballast(prepared(kSmallFs) + "/ballast");
         QVERIFY(ballast.open(QIODevice::WriteOnly));
         const QByteArray block(4096, 'x');
         while (ballast.write(block) == block.size() && ballast.flush()) {
         }
       },
       "Button10", "Disk Full",
       [](World&) {
         const QString ro = prepared(kSmallFs) + "/ro";
         QCOMPARE(bytesOf(ro + "/pts.txt.csv"), QByteArray("old csv"));
         QCOMPARE(QDir(ro).entryList(QDir::Files | QDir::Hidden).size(), 3);
       },
       [](World&) { QVERIFY(QFile::remove(prepared(kSmallFs) + "/ballast")); }},
  };
}


// Presses that must go through without harm to files that others set up: each row
// arranges, presses its buttons (no error box may show) and checks the files.
struct Guard {
  const char* name;
  std::function<void(World&)> arrange;
  std::vector<const char*> presses;
  std::function<void(World&)> check;
};

// Every file of a road of pts.txt to MSK 74-2, the working lists included.
const QStringList kRoadFiles = {"pts.txt.bak",        "Lorvek_vsp_In.txt",      "Lorvek_vsp_Out.txt",
                                "pts.txt.csv",        "pts.txt.dxf",            "pts.txt_MCK742.txt",
                                "pts.txt_MCK742.txt.akt", "pts.txt_MCK742.txt.csv", "pts.txt_MCK742.txt.dxf"};
const std::vector<const char*> kWholeRoad = {"Button2",  "Button10", "Button11",
                                                        "Button5",  "Button4",  "Button12",
                                                        "Button6",  "Button7"};

std::vector<Guard> guards() {
  return {
      {"a working list that is another name of a catalogue",
       [](World& x) {
         QVERIFY(writeBytes("pts.txt", kRaw));
         QVERIFY(writeBytes("other.txt", "another catalogue"));
         QCOMPARE(::link("other.txt", "Lorvek_vsp_In.txt"), 0);
         x.w.FileNameEdit1->setText("pts.txt");
       },
       {"Button2"},
       [](World&) {
         QCOMPARE(bytesOf("other.txt"), QByteArray("another catalogue"));
         QCOMPARE(bytesOf("Lorvek_vsp_In.txt"), kOrdered);
         QVERIFY(inodeOf("Lorvek_vsp_In.txt") != inodeOf("other.txt"));
       }},

      {"a converted working list that is another name of a file",
       [](World& x) {
         QVERIFY(writeBytes("pts.txt", kRaw));
         QVERIFY(writeBytes("other.txt", "another list"));
         QCOMPARE(::link("other.txt", "Lorvek_vsp_Out.txt"), 0);
         x.w.FileNameEdit1->setText("pts.txt");
       },
       {"Button2", "Button5"},
       [](World&) {
         QCOMPARE(bytesOf("other.txt"), QByteArray("another list"));
         QVERIFY(bytesOf("Lorvek_vsp_Out.txt").startsWith("2\r\n"));
       }},

      {"an output that is another name of a file",
       [](World& x) {
         QVERIFY(writeBytes("pts.txt", kRaw));
         QVERIFY(writeBytes("kept.csv", "kept"));
         QCOMPARE(::link("kept.csv", "pts.txt.csv"), 0);
         x.w.FileNameEdit1->setText("pts.txt");
       },
       {"Button2", "Button10"},
       [](World&) {
         QCOMPARE(bytesOf("kept.csv"), QByteArray("kept"));
         QVERIFY(bytesOf("pts.txt.csv").startsWith("2\r\n"));
       }},

      {"a private catalogue",
       [](World& x) {
         QVERIFY(writeBytes("pts.txt", kRaw));
         chmodOrFail("pts.txt", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
         x.w.FileNameEdit1->setText("pts.txt");
       },
       kWholeRoad,
       [](World&) {
         for (const QString& f : kRoadFiles) QVERIFY2(modeOf(f) == 0600, qPrintable(f));
         QCOMPARE(modeOf("pts.txt"), mode_t{0600});
       }},

      {"a catalogue that its group may read",
       [](World& x) {
         QVERIFY(writeBytes("pts.txt", kRaw));
         chmodOrFail("pts.txt", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
         x.w.FileNameEdit1->setText("pts.txt");
       },
       kWholeRoad,
       [](World&) {
         for (const QString& f : kRoadFiles) QVERIFY2((modeOf(f) & 0077) == 0040, qPrintable(f));
       }},
  };
}

// The helper side of the second-window test: a child process that starts a window's
// hold on the current folder and keeps it until it is killed.
pid_t windowInAnotherProcess() {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    const koordel::model::WindowStart start = koordel::model::startWindow();
    const char state = start.refusal.empty() && start.lock.held() ? 'H' : 'N';
    if (::write(ready[1], &state, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char state = '?';
  if (::read(ready[0], &state, 1) != 1) state = '?';
  ::close(ready[0]);
  if (state != 'H') {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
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
    if (fault.needs && qEnvironmentVariableIsEmpty(fault.needs))
      QSKIP(qPrintable(QString("needs %1, which run_unprivileged.sh prepares as root").arg(fault.needs)));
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
    QPushButton* button = w->button(fault.button);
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

  void guard_data() {
    QTest::addColumn<int>("row");
    const auto table = guards();
    for (std::size_t i = 0; i < table.size(); ++i) QTest::newRow(table[i].name) << static_cast<int>(i);
  }

  void guard() {
    QFETCH(int, row);
    const Guard guard = guards()[static_cast<std::size_t>(row)];
    QTemporaryDir dir;
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    FakeShell shell;
    auto w = std::make_unique<TfMain>(shell);
    World world{*w, shell, dir.path()};
    guard.arrange(world);
    if (QTest::currentTestFailed()) return;
    for (const char* press : guard.presses) {
      QPushButton* button = w->button(press);
      button->setEnabled(true);
      button->click();
      QCOMPARE(shell.failures, QStringList());
    }
    guard.check(world);
    w.reset();
    QDir::setCurrent(oldCwd);
  }

  // Two windows in one folder would write each other's working lists: the second says
  // so before it is built, and touches nothing.
  void aSecondWindowInTheSameFolderSaysSoAndTouchesNothing() {
    QTemporaryDir dir;
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(writeBytes("Lorvek_vsp_In.txt", kOrdered));  // the first window's
    const pid_t first = windowInAnotherProcess();
    QVERIFY(first > 0);
    const QStringList before = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    {
      const koordel::model::WindowStart second = koordel::model::startWindow();
      char cwd[4096];
      QVERIFY(::getcwd(cwd, sizeof cwd));
      QCOMPARE(QString::fromStdString(second.refusal),
               QString::fromStdString(koordel::model::msg::folderInUse(cwd)));
      QVERIFY(!second.lock.held());
    }
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QCOMPARE(bytesOf("Lorvek_vsp_In.txt"), kOrdered);

    // Once the first window is gone, however it ended, a new one starts.
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    {
      const koordel::model::WindowStart again = koordel::model::startWindow();
      QCOMPARE(QString::fromStdString(again.refusal), QString());
      QVERIFY(again.lock.held());
    }
    QVERIFY(!QFile::exists(koordel::model::kWorkingListsLock));  // its lock file goes with it
    QDir::setCurrent(oldCwd);
  }

  // A folder whose file system keeps no locks (a network folder without its lock
  // service): the lock file itself tells who holds the folder. The second window is
  // refused all the same, and one killed by kill -9 is taken over.
  void withoutLocksASecondWindowIsRefusedAndAKilledOneTakenOver() {
    QTemporaryDir dir;
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    koordel::pretendFileSystemWithoutLocks(true);
    QVERIFY(writeBytes("Lorvek_vsp_In.txt", kOrdered));  // the first window's
    const pid_t first = windowInAnotherProcess();
    QVERIFY(first > 0);
    const QStringList before = folderNow();
    {
      const koordel::model::WindowStart second = koordel::model::startWindow();
      QCOMPARE(QString::fromStdString(second.refusal), QString::fromStdString(koordel::model::msg::folderInUse(here())));
      QVERIFY(!second.lock.held());
    }
    QCOMPARE(folderNow(), before);  // the second window touched nothing
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    QVERIFY(QFile::exists(koordel::model::kWorkingListsLock));  // kill -9 leaves it
    {
      const koordel::model::WindowStart again = koordel::model::startWindow();
      QCOMPARE(QString::fromStdString(again.refusal), QString());
      QVERIFY(again.lock.held());
    }
    QVERIFY(!QFile::exists(koordel::model::kWorkingListsLock));
    QCOMPARE(bytesOf("Lorvek_vsp_In.txt"), kOrdered);
    koordel::pretendFileSystemWithoutLocks(false);
    QDir::setCurrent(oldCwd);
  }

  // Another computer's window holds the folder: this one cannot ask whether it still
  // runs, so it is respected, and the user is told where it runs.
  void withoutLocksAWindowOfAnotherComputerIsRespected() {
    QTemporaryDir dir;
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    koordel::pretendFileSystemWithoutLocks(true);
    QVERIFY(writeBytes(koordel::model::kWorkingListsLock, QByteArray::number(::getpid()) + " survey-laptop 12345\n"));
    const QStringList before = folderNow();
    {
      const koordel::model::WindowStart start = koordel::model::startWindow();
      QCOMPARE(QString::fromStdString(start.refusal),
               QString::fromStdString(koordel::model::msg::folderInUseOnHost(here(), "survey-laptop")));
      QVERIFY(!start.lock.held());
    }
    QCOMPARE(folderNow(), before);
    koordel::pretendFileSystemWithoutLocks(false);
    QDir::setCurrent(oldCwd);
  }

  // No locks, and no lock file either (its name taken by a folder): the window says so
  // before it touches a file, and then starts as every window does.
  void aFolderThatCannotBeTakenIsSaidSoBeforeAFileIsTouched() {
    QTemporaryDir dir;
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    koordel::pretendFileSystemWithoutLocks(true);
    QVERIFY(QDir().mkdir(koordel::model::kWorkingListsLock));
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const QString leftover = ".pts.txt.koordel-" + QString::number(ended) + "-abcdef";  // of a run that has ended
    QVERIFY(writeBytes(leftover, "half a catalogue"));
    QStringList warnings;
    bool leftoverWhenWarned = false;
    {
      const koordel::model::WindowStart start = koordel::model::startWindow([&](const std::string& warning) {
        warnings << QString::fromStdString(warning);
        leftoverWhenWarned = QFile::exists(leftover);
      });
      QCOMPARE(warnings, QStringList{QString::fromStdString(koordel::model::msg::folderNotTaken(here()))});
      QVERIFY(leftoverWhenWarned);
      QCOMPARE(QString::fromStdString(start.refusal), QString());
    }
    QVERIFY(!QFile::exists(leftover));
    // Where the folder is taken, nothing is said.
    QVERIFY(QDir().rmdir(koordel::model::kWorkingListsLock));
    koordel::pretendFileSystemWithoutLocks(false);
    warnings.clear();
    {
      const koordel::model::WindowStart start =
          koordel::model::startWindow([&](const std::string& warning) { warnings << QString::fromStdString(warning); });
      QVERIFY(start.lock.held());
    }
    QCOMPARE(warnings, QStringList());
    QDir::setCurrent(oldCwd);
  }

 private:
  static std::string here() {
    char cwd[4096];
    return ::getcwd(cwd, sizeof cwd) ? cwd : "";
  }
  // Every name in the current folder, hidden ones too, with its bytes.
  static QStringList folderNow() {
    QStringList seen;
    for (const QString& name : QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
      seen << name + "=" + QString::fromLatin1(bytesOf(name).toHex());
    return seen;
  }
};

QTEST_MAIN(FaultTest)
#include "faults_qtest.moc"
