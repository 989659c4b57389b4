// The window as the program starts it: the file of the command line in the top field,
// and the status line of a window that works in a folder of its own.
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <memory>
#include <string>

#include "FakeShell.h"
#include "TestFiles.h"
#include "road/messages.h"
#include "ui/FileNameEdit.h"
#include "ui/Main.h"

using koordel::road::Action;
using koordel::road::Side;
using koordel::ui::TfMain;

class StartTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QString oldCwd_;
  std::unique_ptr<FakeShell> shell_;
  std::unique_ptr<TfMain> w_;

  QLabel* statusLine() const { return w_->findChild<QLabel*>(QStringLiteral("Label3")); }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir_->path());
    shell_ = std::make_unique<FakeShell>();
    w_ = std::make_unique<TfMain>(*shell_);
  }

  void cleanup() {
    w_.reset();
    QDir::setCurrent(oldCwd_);
    dir_.reset();
  }

  // "koordel FILE", as a file manager's "Open with" starts it: the road starts there.
  void theFileOfTheCommandLineIsInTheTopFieldAsIfTyped_data() {
    QTest::addColumn<QByteArray>("name");  // the bytes of the file's name
    QTest::addColumn<QString>("shown");    // the field's text
    QTest::newRow("a Latin name") << QByteArray("pts.txt") << "pts.txt";
    QTest::newRow("a UTF-8 name") << QByteArray("Съёмка.txt") << "Съёмка.txt";
    // a catalogue copied from a Windows machine
    QTest::newRow("a Windows-1251 name") << QByteArray("\xD2\xEE\xF7\xEA\xE8.txt") << "Точки.txt";
  }

  void theFileOfTheCommandLineIsInTheTopFieldAsIfTyped() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    const std::string bytes = dir_->path().toStdString() + "/" + name.toStdString();
    std::ofstream(bytes, std::ios::binary) << "1\r\np 1 2 3\r\n";
    w_->typeChosenName(bytes);
    QCOMPARE(w_->FileNameEdit1->Text(), dir_->path() + "/" + shown);
    QCOMPARE(w_->model().fileName(Side::Left), bytes);
    // the change event ran
    QVERIFY(w_->Button1->isEnabled());
    QVERIFY(w_->Button2->isEnabled());
    QVERIFY(!w_->Button3->isEnabled());
    w_->Button1->click();
    QCOMPARE(shell_->failures, QStringList());
    QCOMPARE(*w_->model().pane(Side::Left).bytes(), std::string("1\r\np 1 2 3\r\n"));
  }

  void theStatusLineSaysWhereTheWindowWorks() {
    QLabel* line = statusLine();
    QVERIFY(line);
    const QString own = line->text();
    QVERIFY(!own.isEmpty());
    const std::string status = koordel::road::msg::workFolder("/home/surveyor/Koordel");
    w_->showStatus(status);
    QCOMPARE(line->text(), QString::fromStdString(status));
    QCOMPARE(line->geometry(), QRect(2, 616, 582, 15));
    QCOMPARE(line->accessibleName(), QString::fromStdString(status));
  }

  // A folder deep down keeps its beginning and its end in sight; the tip shows it whole.
  void aLongFolderLosesItsMiddleNotItsEnd() {
    std::string folder = "/home/surveyor";
    for (int i = 0; i < 12; ++i) folder += "/Объект_" + std::to_string(i);
    folder += "/Koordel";
    const std::string status = koordel::road::msg::workFolder(folder);
    w_->showStatus(status);
    QLabel* line = statusLine();
    const QString text = line->text();
    QVERIFY(text.startsWith(QStringLiteral("Рабочая папка: /home")));
    QVERIFY(text.endsWith(QStringLiteral("/Koordel")));
    QVERIFY(text.contains(QChar(0x2026)));
    QVERIFY(QFontMetrics(line->font()).horizontalAdvance(text) <= line->width());
    QCOMPARE(line->toolTip(), QString::fromStdString(status));
    QCOMPARE(line->accessibleName(), QString::fromStdString(status));
  }
};

QTEST_MAIN(StartTest)
#include "start_qtest.moc"
