// The window driven as a user would: controls by name, boxes replaced by a recorder.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "FakeShell.h"
#include "TestFiles.h"
#include "ui/FileNameEdit.h"
#include "ui/Main.h"
#include "ui/Pane.h"
#include "road/messages.h"
#include "road/pane_texts.h"

using koordel::road::Action;
using koordel::road::Side;
using koordel::ui::TfMain;

namespace {




const QByteArray kTestList =
    "4\r\n"
    "    pp1111 116392.604   -3861.314 218.761\r\n"
    "  vrt_1234 117656.262   -3933.068 217.119\r\n"
    "ctpp_321 117954.046   -3081.364 217.107\r\n"
    "     123 117374.396   -3271.661 217.114\r\n";

const QByteArray kOrdered =
    "     4\r\n"
    "  pp1111 116392.604   -3861.314 218.761\r\n"
    "vrt_1234 117656.262   -3933.068 217.119\r\n"
    "ctpp_321 117954.046   -3081.364 217.107\r\n"
    "     123 117374.396   -3271.661 217.114\r\n";

const QByteArray kConvertedToMsk =
    "4\r\n"
    "  pp1111    593182.380   2325776.490   218.761\r\n"
    "vrt_1234    594445.470   2325696.300   217.119\r\n"
    "ctpp_321    594748.920   2326545.950   217.107\r\n"
    "     123    594168.040   2326359.540   217.114\r\n";

const QByteArray kOrderedCsv =
    "4\r\n"
    "  pp1111;    116392.604;     -3861.314;   218.761\r\n"
    "vrt_1234;    117656.262;     -3933.068;   217.119\r\n"
    "ctpp_321;    117954.046;     -3081.364;   217.107\r\n"
    "     123;    117374.396;     -3271.661;   217.114\r\n";

const QByteArray kConvertedCsv =
    "4\r\n"
    "  pp1111;    593182.380;   2325776.490;   218.761\r\n"
    "vrt_1234;    594445.470;   2325696.300;   217.119\r\n"
    "ctpp_321;    594748.920;   2326545.950;   217.107\r\n"
    "     123;    594168.040;   2326359.540;   217.114\r\n";

const QByteArray kAkt =
    "\r\n\r\n"
    "      593182.380    2325776.490\r\n"
    "      594445.470    2325696.300\r\n"
    "      594748.920    2326545.950\r\n"
    "      594168.040    2326359.540\r\n";

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QString oldCwd_;
  std::unique_ptr<FakeShell> shell_;
  std::unique_ptr<TfMain> w_;

  QByteArray paneText(const QPlainTextEdit* memo) const {
    return QByteArray::fromStdString(*w_->model().pane(memo == w_->Memo1 ? Side::Left : Side::Right).bytes());
  }

  // What the widget itself shows, in the bytes a save would write.
  static QByteArray shownText(const QPlainTextEdit* memo) {
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text.toUtf8();
  }

  // The names of the enabled buttons among Button1..Button7, Button10..Button12.
  QStringList enabledButtons() const {
    QStringList on;
    for (QPushButton* b : {w_->Button1, w_->Button2, w_->Button3, w_->Button4, w_->Button5, w_->Button6,
                           w_->Button7, w_->Button10, w_->Button11, w_->Button12})
      if (b->isEnabled()) on << b->objectName();
    return on;
  }

  void chooseInDialog(const QString& path) {
    shell_->nextChoice = path;
    w_->FileNameEdit1->browseButton()->click();
  }

  // TEST, then the test list chosen and ordered.
  void orderTestList() {
    w_->Button8->click();
    chooseInDialog(QStringLiteral("TEST_CKChel.txt"));
    w_->Button2->click();
  }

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

  void opensWithOnlyTheFirstStepsUsable() {
    QCOMPARE(w_->windowTitle(), QStringLiteral("Koordel v 1.12"));
    QCOMPARE(w_->size(), QSize(724, 637));
    QCOMPARE(w_->minimumSize(), w_->maximumSize());
    QCOMPARE(enabledButtons(), QStringList());
    QVERIFY(w_->Button8->isEnabled());
    QVERIFY(w_->Button9->isEnabled());
    QVERIFY(w_->FileNameEdit1->isEnabled());
    QVERIFY(!w_->FileNameEdit2->isEnabled());
    QVERIFY(w_->Memo1->isReadOnly());
    QVERIFY(!w_->Memo2->isReadOnly());
    QCOMPARE(w_->Memo1->blockCount() - 1, 259);
    QCOMPARE(w_->Memo1->document()->findBlockByNumber(0).text(), QStringLiteral("                СПИСОК "));
    QCOMPARE(paneText(w_->Memo2), QByteArray("Порядок работы:\r\n\r\n- нажать на кнопку № 1,\r\n"
                                             "- нажимать на кнопки, которые нажимаются.\r\n"));
    QCOMPARE(w_->Button5->text(), QStringLiteral("Вычислить в MCK 74/2"));
    QCOMPARE(w_->Button3->geometry(), QRect(368, 48, 175, 19));
    QCOMPARE(w_->findChild<QLabel*>("Label1")->text().size(), 78);
    QCOMPARE(w_->FileNameEdit1->browseButton()->width(), 23);
  }

  void tabOrderFollowsTheTable() {
    const QStringList expected = {"FileNameEdit1", "Button1", "Button2", "Memo1",   "Memo2",    "Button3",
                                  "Button4",       "FileNameEdit2", "Button5", "Button6", "Button7", "Button8",
                                  "Button9",       "Button10", "Button11", "Button12"};
    QStringList seen;
    QWidget* at = w_->FileNameEdit1->edit();
    for (int i = 0; i < 500 && seen.size() < expected.size(); ++i, at = at->nextInFocusChain()) {
      QWidget* owner = at;
      while (owner && !expected.contains(owner->objectName())) owner = owner->parentWidget();
      if (owner && (seen.isEmpty() || seen.last() != owner->objectName())) seen << owner->objectName();
    }
    QCOMPARE(seen.mid(0, expected.size()), expected);
  }

  void changingTheFieldEnablesLoading() {
    QTest::keyClicks(w_->FileNameEdit1->edit(), QStringLiteral("a"));
    QCOMPARE(enabledButtons(), (QStringList{"Button1", "Button2"}));
    w_->Button1->setEnabled(false);
    w_->Button2->setEnabled(false);
    w_->FileNameEdit1->edit()->clear();
    // emptying the field counts as a change
    QCOMPARE(enabledButtons(), (QStringList{"Button1", "Button2"}));
  }

  void theDialogOffersTextFilesFirstAndFillsTheField() {
    chooseInDialog(QStringLiteral("/data/pts.txt"));
    QCOMPARE(shell_->filters.value(0), QStringLiteral("TXT file (Name X Y Z) (*.txt);;All File Types (*)"));
    QCOMPARE(w_->FileNameEdit1->Text(), QStringLiteral("/data/pts.txt"));
    QCOMPARE(w_->FileNameEdit1->FileName(), QStringLiteral("/data/pts.txt"));
    QCOMPARE(enabledButtons(), (QStringList{"Button1", "Button2"}));
    QCOMPARE(QDir::currentPath(), dir_->path());
  }

  void testWritesTheTestListAndSaysWhatToDo() {
    QVERIFY(writeBytes("TEST_CKChel.txt", "old content that is longer than the test list ..............................."));
    w_->Button8->click();
    QCOMPARE(bytesOf("TEST_CKChel.txt"), kTestList);
    QCOMPARE(kTestList.size(), 171);
    QCOMPARE(paneText(w_->Memo1), kTestList);
    QCOMPARE(shell_->messages,
             QStringList{"Нажмите кнопку № 1, в рабочей папке найдите и откройте файл TEST_CKChel.txt"});
    QCOMPARE(enabledButtons(), QStringList());
  }

  void loadingShowsTheFileAndWritesTheBackup() {
    QVERIFY(writeBytes("pts.txt", "a\nb\rc\r\nlast without end"));
    chooseInDialog("pts.txt");
    w_->Button1->click();
    QCOMPARE(paneText(w_->Memo1), QByteArray("a\r\nb\r\nc\r\nlast without end"));
    QCOMPARE(bytesOf("pts.txt.bak"), QByteArray("a\r\nb\r\nc\r\nlast without end"));
    // loading leaves the file alone
    QCOMPARE(bytesOf("pts.txt"), QByteArray("a\nb\rc\r\nlast without end"));
    QCOMPARE(enabledButtons(), (QStringList{"Button1", "Button2"}));
  }

  void loadingAnEmptyFieldOnlyAsks() {
    w_->press(Action::Load);
    QCOMPARE(shell_->messages, QStringList{"Необходимо выбрать файл с точками"});
    QCOMPARE(w_->Memo1->blockCount() - 1, 259);
  }

  void loadingAMissingFileShowsTheErrorBoxAndEmptiesThePane() {
    chooseInDialog("missing.txt");
    w_->Button1->click();
    QCOMPARE(shell_->failures, QStringList{"Unable to open file \"missing.txt\""});
    QCOMPARE(QString::fromStdString(koordel::road::errorBoxText(shell_->failures.value(0).toStdString())),
             QStringLiteral("Unable to open file \"missing.txt\".\r\n\r\nPress OK to ignore and risk data "
                            "corruption.\r\nPress Cancel to kill the program."));
    QCOMPARE(paneText(w_->Memo1), QByteArray());
    QVERIFY(!QFile::exists("missing.txt.bak"));
    QCOMPARE(enabledButtons(), (QStringList{"Button1", "Button2"}));
  }

  void errorBoxAddsNoSecondFullStop() {
    QCOMPARE(QString::fromStdString(koordel::road::errorBoxText("Disk Full.")), QStringLiteral("Disk Full.\r\n\r\nPress OK to ignore and "
                                                                     "risk data corruption.\r\nPress Cancel to "
                                                                     "kill the program."));
  }

  void orderingRewritesTheChosenFileAndShowsTheCount() {
    orderTestList();
    QCOMPARE(shell_->failures, QStringList());
    QCOMPARE(bytesOf("Lorvek_vsp_In.txt"), kOrdered);
    QCOMPARE(bytesOf("TEST_CKChel.txt"), kOrdered);
    QCOMPARE(bytesOf("TEST_CKChel.txt.bak"), kTestList);
    QCOMPARE(paneText(w_->Memo1), kOrdered + "\r\n- Всего пунктов: 4\r\n");
    QCOMPARE(shownText(w_->Memo1), paneText(w_->Memo1));
    QCOMPARE(enabledButtons(), (QStringList{"Button1", "Button2", "Button3", "Button5", "Button10", "Button11"}));
    QVERIFY(!QFile::exists("ob.bak") && !QFile::exists("obv.txt"));
    QCOMPARE(QDir(w_->scratch().path().c_str()).entryList(QDir::Files), QStringList());
  }

  void orderingNeverTouchesTheUsersFilesNamedLikeScratchFiles() {
    for (const char* name : {"ob.bak", "obv.txt", "00.txt", "01.txt"}) QVERIFY(writeBytes(name, "mine"));
    orderTestList();
    w_->Button10->click();
    w_->Button11->click();
    for (const char* name : {"ob.bak", "obv.txt", "00.txt", "01.txt"}) QCOMPARE(bytesOf(name), QByteArray("mine"));
  }

  void theChainRunsAHandlerWhoseButtonIsDisabled() {
    QVERIFY(writeBytes("pts.txt", "1\r\nA 1 2 3\r\n"));
    w_->FileNameEdit1->setText("pts.txt");
    w_->Button1->setEnabled(false);
    w_->press(Action::Order);
    // loading ran inside ordering
    QCOMPARE(bytesOf("pts.txt.bak"), QByteArray("1\r\nA 1 2 3\r\n"));
    QCOMPARE(bytesOf("pts.txt"), QByteArray("     1\r\n       A      1.000       2.000   3.000\r\n"));
  }

  void aLineThatDoesNotReadKeepsTheCatalogue() {
    const QByteArray raw = "3\r\nA 1 2 3\r\nB 4 5\r\nC 7 8 9\r\n";
    QVERIFY(writeBytes("pts.txt", raw));
    w_->FileNameEdit1->setText("pts.txt");
    w_->Button2->click();
    QCOMPARE(shell_->failures, QStringList{"Invalid input"});
    // the catalogue survives whole
    QCOMPARE(bytesOf("pts.txt"), raw);
    QCOMPARE(bytesOf("pts.txt.bak"), raw);
    QCOMPARE(bytesOf("Lorvek_vsp_In.txt"), QByteArray("     3\r\n       A      1.000       2.000   3.000\r\n"));
    QCOMPARE(paneText(w_->Memo1),
             QByteArray("     3\r\n       A      1.000       2.000   3.000\r\n\r\n- Всего пунктов: 3\r\n"));
    QCOMPARE(enabledButtons(), (QStringList{"Button1", "Button2", "Button3", "Button5", "Button10", "Button11"}));
    QCOMPARE(QDir(w_->scratch().path().c_str()).entryList(QDir::Files), QStringList());
  }

  void orderingWithAnEmptyFieldShowsBothMessages() {
    w_->press(Action::Order);
    QCOMPARE(shell_->messages, (QStringList{"Необходимо выбрать файл с точками", "Необходимо выбрать файл MCK742"}));
    QVERIFY(!QFile::exists("Lorvek_vsp_In.txt"));
  }

  void choosingTheWorkingListItselfIsRefused() {
    QVERIFY(writeBytes("Lorvek_vsp_In.txt", kTestList));
    w_->FileNameEdit1->setText("Lorvek_vsp_In.txt");
    w_->Button2->click();
    QCOMPARE(shell_->failures, QStringList());
    QCOMPARE(shell_->messages, QStringList{QString::fromUtf8(koordel::road::msg::kWorkingListChosen)});
    // nothing is written
    QCOMPARE(bytesOf("Lorvek_vsp_In.txt"), kTestList);
    QVERIFY(!QFile::exists("Lorvek_vsp_In.txt.bak"));
  }

  void conversionToMskProposesANameAndFillsTheRightPane() {
    orderTestList();
    w_->Button5->click();
    QCOMPARE(shell_->failures, QStringList());
    QCOMPARE(bytesOf("Lorvek_vsp_Out.txt"), kConvertedToMsk);
    QCOMPARE(paneText(w_->Memo2), kConvertedToMsk);
    QCOMPARE(w_->FileNameEdit2->Text(), QStringLiteral("TEST_CKChel.txt_MCK742.txt"));
    QCOMPARE(enabledButtons(), QStringList{"Button4"});
    QCOMPARE(bytesOf("TEST_CKChel.txt"), kOrdered);
    // the chain loaded the ordered file again, and kept the backup of the raw list
    QCOMPARE(bytesOf("TEST_CKChel.txt.bak"), kTestList);
  }

  void conversionAfterTheFieldWasEmptiedUsesTheOldWorkingList() {
    orderTestList();
    w_->FileNameEdit1->setText(QString());
    shell_->messages.clear();
    w_->press(Action::ToCity);
    QCOMPARE(shell_->messages, (QStringList{"Необходимо выбрать файл с точками", "Необходимо выбрать файл MCK742"}));
    QCOMPARE(w_->FileNameEdit2->Text(), QStringLiteral("_CKChel.txt"));
    QVERIFY(bytesOf("Lorvek_vsp_Out.txt").startsWith("4\r\n  pp1111   -344852.938  -2336756.928   218.761\r\n"));
    QCOMPARE(shell_->exitCodes, QList<int>());
  }

  void conversionWithoutAWorkingListEndsTheProgram() {
    w_->press(Action::ToMsk);
    QCOMPARE(shell_->messages.last(), QStringLiteral("В каталоге нет временного файла Lorvek_vsp_In.txt"));
    QCOMPARE(shell_->exitCodes, QList<int>{0});
    QCOMPARE(w_->FileNameEdit2->Text(), QStringLiteral("_MCK742.txt"));
    QVERIFY(!QFile::exists("Lorvek_vsp_Out.txt"));
  }

  void theWholeRoadLeavesEveryFileAndState() {
    orderTestList();

    w_->Button10->click();
    QCOMPARE(bytesOf("TEST_CKChel.txt.csv"), kOrderedCsv);
    QCOMPARE(paneText(w_->Memo1), kOrderedCsv);
    QCOMPARE(shell_->messages.last(), QStringLiteral("См. в файле TEST_CKChel.txt.csv"));
    QCOMPARE(enabledButtons(), (QStringList{"Button3", "Button5", "Button11"}));

    w_->Button11->click();
    const QByteArray dxf = bytesOf("TEST_CKChel.txt.dxf");
    QCOMPARE(dxf.size(), 1839);
    QCOMPARE(dxf.count('\n'), 274);
    // the pane shows the list again
    QCOMPARE(paneText(w_->Memo1), kOrdered);
    QCOMPARE(shell_->messages.last(), QStringLiteral("См. в файле TEST_CKChel.txt.dxf"));
    QCOMPARE(enabledButtons(), (QStringList{"Button3", "Button5"}));

    w_->Button5->click();
    QCOMPARE(enabledButtons(), QStringList{"Button4"});

    QCOMPARE(shownText(w_->Memo2), kConvertedToMsk);
    w_->Memo2->appendPlainText("typed by the user");
    const QByteArray edited = paneText(w_->Memo2);
    QCOMPARE(edited, kConvertedToMsk + "\r\ntyped by the user");
    w_->Button4->click();
    QCOMPARE(bytesOf("TEST_CKChel.txt_MCK742.txt"), edited);
    QCOMPARE(shell_->messages.last(), QStringLiteral("См. в файле TEST_CKChel.txt_MCK742.txt"));
    QCOMPARE(enabledButtons(), (QStringList{"Button6", "Button7", "Button12"}));

    w_->Button12->click();
    QCOMPARE(bytesOf("TEST_CKChel.txt_MCK742.txt.akt"), kAkt);
    QCOMPARE(kAkt.size(), 136);
    QCOMPARE(paneText(w_->Memo2), kAkt);
    QCOMPARE(enabledButtons(), (QStringList{"Button6", "Button7"}));

    w_->Button6->click();
    QCOMPARE(bytesOf("TEST_CKChel.txt_MCK742.txt.csv"), kConvertedCsv);
    QCOMPARE(enabledButtons(), QStringList{"Button7"});

    w_->Button7->click();
    const QByteArray rightDxf = bytesOf("TEST_CKChel.txt_MCK742.txt.dxf");
    QVERIFY(rightDxf.contains("  10\r\n 2325776.490\r\n  20\r\n 593182.380\r\n"));
    QCOMPARE(paneText(w_->Memo2), kConvertedToMsk);
    QCOMPARE(enabledButtons(), QStringList());
    QCOMPARE(shell_->failures, QStringList());
    QCOMPARE(QDir(w_->scratch().path().c_str()).entryList(QDir::Files), QStringList());
  }

  void anExportIntoAMissingFolderFailsAfterSettingTheStates() {
    // The chosen file's folder is gone by the time of the export.
    QVERIFY(QDir().mkpath("sub"));
    QVERIFY(writeBytes("sub/pts.txt", kTestList));
    chooseInDialog("sub/pts.txt");
    w_->Button5->setEnabled(true);
    w_->Button5->click();
    QVERIFY(QDir("sub").removeRecursively());
    w_->Button12->setEnabled(true);
    const qsizetype said = shell_->messages.size();
    w_->Button12->click();
    QCOMPARE(shell_->failures, QStringList{"Unable to create file \"sub/pts.txt_MCK742.txt.akt\""});
    // states were set before the save
    QCOMPARE(enabledButtons(), (QStringList{"Button6", "Button7"}));
    QCOMPARE(paneText(w_->Memo2), kAkt);
    QCOMPARE(QDir(w_->scratch().path().c_str()).entryList(QDir::Files), QStringList());
    QCOMPARE(shell_->messages.size(), said);  // no "См. в файле"
    w_->Button6->click();  // the window still works after OK
    QCOMPARE(shell_->failures.size(), 2);
  }

  void exitRemovesTheWorkingListsOnly() {
    orderTestList();
    w_->Button5->click();
    QVERIFY(writeBytes("00.txt", "mine"));
    w_->Button9->click();
    QCOMPARE(shell_->exitCodes, QList<int>{0});
    QVERIFY(!QFile::exists("Lorvek_vsp_In.txt"));
    QVERIFY(!QFile::exists("Lorvek_vsp_Out.txt"));
    QCOMPARE(bytesOf("00.txt"), QByteArray("mine"));
    QVERIFY(QFile::exists("TEST_CKChel.txt"));
  }

  void exitWithoutWorkingListsEndsAtOnce() {
    w_->Button9->click();
    QCOMPARE(shell_->exitCodes, QList<int>{0});
    QCOMPARE(shell_->failures, QStringList());
  }

  void exitLeavesADirectoryNamedLikeAWorkingList() {
    QDir().mkpath("Lorvek_vsp_Out.txt/inside");
    w_->Button9->click();
    QCOMPARE(shell_->exitCodes, QList<int>{0});
    QCOMPARE(shell_->failures, QStringList());
    QVERIFY(QDir("Lorvek_vsp_Out.txt/inside").exists());
  }
};

QTEST_MAIN(WindowTest)
#include "window_qtest.moc"
