// A window that runs out of memory, in a process of its own: the rows of other tests
// would leave free room in the heap that a limit of the address space does not see.
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <memory>

#include "FakeShell.h"
#include "TestFiles.h"
#include "engine/memory.h"
#include "model/messages.h"
#include "ui/FileNameEdit.h"
#include "ui/Main.h"

using koordel::ui::TfMain;

namespace {

// The bytes of address space the process has taken, as RLIMIT_AS counts them.
std::int64_t addressSpace() {
  QFile status("/proc/self/statm");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  return status.readAll().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

// A raw list of `points` points, about 40 bytes a line.
QByteArray bigList(int points) {
  QByteArray list = QByteArray::number(points) + "\r\n";
  for (int i = 0; i < points; ++i) list += "pt" + QByteArray::number(i) + " 116392.604 -3861.314 218.761\r\n";
  return list;
}

}  // namespace

class MemoryTest : public QObject {
  Q_OBJECT

 private slots:
  void runningOutOfMemoryIsSaidAndTouchesNothing() {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator ends the program where it runs out, before the window
    // can tell anything.
    QSKIP("an address-space limit ends a sanitized program in its allocator");
#endif
    // Under a limit of the address space, as prlimit --as sets it, an ordering that does
    // not fit stops with a message in words the user reads, not the error box; the
    // catalogue is not changed, and once there is room the same press goes through.
    QTemporaryDir dir;
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    FakeShell shell;
    auto w = std::make_unique<TfMain>(shell);
    const QByteArray raw = bigList(300000);
    QVERIFY(writeBytes("pts.txt", raw));
    w->FileNameEdit1->setText("pts.txt");

    // As the program does: large blocks come from the system, not from free room that
    // the rows before left in the heap.
    koordel::engine::returnLargeBlocksToTheSystem();
    koordel::engine::returnFreedMemory();
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_AS, &before), 0);
    rlimit tight = before;
    tight.rlim_cur = static_cast<rlim_t>(addressSpace() + (std::int64_t{8} << 20));
    QCOMPARE(setrlimit(RLIMIT_AS, &tight), 0);
    w->button("Button2")->click();
    QCOMPARE(setrlimit(RLIMIT_AS, &before), 0);

    QCOMPARE(shell.failures, QStringList());
    QCOMPARE(shell.messages, QStringList{QString::fromUtf8(koordel::model::msg::kOutOfMemory)});
    QCOMPARE(bytesOf("pts.txt"), raw);
    // the backup that loading writes, if it got so far, is the whole catalogue
    if (QFile::exists("pts.txt.bak")) QCOMPARE(bytesOf("pts.txt.bak"), raw);
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden).filter(".tmp"), QStringList());

    shell.messages.clear();
    w->button("Button2")->click();
    QCOMPARE(shell.failures, QStringList());
    QCOMPARE(shell.messages, QStringList());
    const QByteArray ordered = bytesOf("pts.txt");
    QVERIFY(ordered != raw);
    QCOMPARE(ordered.left(ordered.indexOf("\r\n")).trimmed(), QByteArray("300000"));
    QCOMPARE(bytesOf("pts.txt.bak"), raw);
    w.reset();
    QDir::setCurrent(oldCwd);
  }
};

QTEST_MAIN(MemoryTest)
#include "memory_qtest.moc"
