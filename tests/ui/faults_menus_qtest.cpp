// A pane's document that cannot be saved where the user chose: run as an unprivileged
// user (tests/run_unprivileged.sh), since root may write in any folder.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

#include "FakeShell.h"
#include "MenuDriving.h"
#include "TestFiles.h"
#include "model/messages.h"
#include "ui/FileNameEdit.h"
#include "ui/Main.h"

namespace msg = koordel::model::msg;

class MenuFaultsTest : public QObject {
  Q_OBJECT

 private slots:
  // A folder the user may not write in: the Russian message, no file, the old one kept.
  void aFolderNotWritableLeavesNoFile() {
    if (::geteuid() == 0) QSKIP("root writes in any folder");
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    FakeShell shell;
    QSettings().clear();
    {
      koordel::ui::TfMain w(shell);
      w.show();
      w.button("Button8")->click();
      shell.nextChoice = QStringLiteral("TEST_CKChel.txt");
      w.FileNameEdit1->browseButton()->click();
      w.button("Button2")->click();
      shell.messages.clear();
      // A folder that takes no new file, and a file its owner marked read-only.
      QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shut")));
      const QString kept = dir.filePath(QStringLiteral("old.svg"));
      QVERIFY(writeBytes(kept, "the user's drawing"));
      QVERIFY(QFile::setPermissions(kept, QFile::ReadOwner | QFile::ReadUser));
      QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("shut")),
                                    QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser));
      for (const QString& name : {QStringLiteral("shut/new.svg"), QStringLiteral("old.svg")}) {
        shell.nextSave = dir.filePath(name);
        QVERIFY(menus::choose(menus::openBy(w.Memo1, Qt::Key_F10, Qt::ShiftModifier),
                              QString::fromUtf8(msg::kMenuScheme)));
        QCOMPARE(shell.messages.value(shell.messages.size() - 1),
                 QString::fromStdString(msg::documentNotSaved(
                     shell.nextSave.toStdString(), "нет доступа к папке или файлу, или файл занят другой программой")));
      }
      QCOMPARE(QDir(dir.filePath(QStringLiteral("shut"))).entryList(QDir::Files | QDir::Hidden), QStringList());
      QCOMPARE(bytesOf(kept), QByteArray("the user's drawing"));
      QCOMPARE(shell.failures, QStringList());
      QFile::setPermissions(dir.filePath(QStringLiteral("shut")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QDir::setCurrent(old);
  }
};

QTEST_MAIN(MenuFaultsTest)
#include "faults_menus_qtest.moc"
