// The window driven as a user would: controls by name, boxes replaced by a recorder.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FakeShell.h"
#include "TestFiles.h"
#include "ui/Boxes.h"
#include "ui/FileNameEdit.h"
#include "ui/Main.h"
#include "ui/Pane.h"
#include "ui/PaneEdit.h"
#include "model/messages.h"
#include "model/pane_texts.h"
#include "support/test_lists.h"

using koordel::model::Action;
using koordel::model::Conversion;
using koordel::model::Format;
using koordel::model::Side;
using koordel::model::Side;
using koordel::ui::TfMain;
namespace msg = koordel::model::msg;

namespace {

namespace fx = koordel::fixtures;

// The test list and the files the road makes of it, as the window's files hold them.
const QByteArray kTestList = QByteArray::fromStdString(fx::testList());
// These expected files come from the shared fixtures as exact bytes, so the tests compare line
// ends and column padding as well as the numbers.
const QByteArray kOrdered = QByteArray::fromStdString(fx::orderedTestList());
const QByteArray kConvertedToMsk = QByteArray::fromStdString(fx::testListInMsk());
const QByteArray kOrderedCsv = QByteArray::fromStdString(fx::orderedTestListCsv());
const QByteArray kConvertedCsv = QByteArray::fromStdString(fx::testListInMskCsv());
const QByteArray kAkt = QByteArray::fromStdString(fx::testListInMskAkt());
const QByteArray kOrderedDxf = QByteArray::fromStdString(fx::orderedTestListDxf());
const QByteArray kConvertedDxf = QByteArray::fromStdString(fx::testListInMskDxf());

}  // namespace

// Each test, and each row of a data-driven one, gets a new window in a new temporary directory
// that is also the current directory, so relative names such as TEST_CKChel.txt land there. A test
// clicks a button or calls press(), then compares the files on disk, the pane texts, the enabled
// buttons and what FakeShell recorded: messages, failures, exit codes and dialog filters. press()
// runs a step even when its button is disabled, while click() on a disabled button does nothing.
class WindowTest : public QObject {
  Q_OBJECT

 private:
  // Holds the test's files. Everything the window writes under a relative name goes here, because
  // init() makes it the current directory.
  std::unique_ptr<QTemporaryDir> dir_;
  // The directory the process was in before init() moved it; cleanup() goes back there.
  QString oldCwd_;
  // Declared before w_ because the window is built on it: members are destroyed in reverse order,
  // so the window goes first.
  std::unique_ptr<FakeShell> shell_;
  std::unique_ptr<TfMain> w_;

  // Reads the model's bytes, not the widget's text, so line ends come out as a file would hold
  // them. A memo other than Memo1 is taken as the right pane.
  QByteArray paneText(const koordel::ui::PaneEdit* memo) const {
    return QByteArray::fromStdString(*w_->model().pane(memo == w_->Memo1 ? Side::Left : Side::Right).bytes());
  }

  // What the widget itself shows, in the bytes a save would write.
  static QByteArray shownText(const koordel::ui::PaneEdit* memo) {
    // toPlainText() separates lines with a bare \n. Turning each into \r\n makes the result
    // comparable with paneText(), so a test can tell whether the widget and the model still agree.
    QString text = memo->toPlainText();
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text.toUtf8();
  }

  // The names of the enabled buttons among Button1..button("Button7"), Button10..button("Button12").
  QStringList enabledButtons() const {
    QStringList on;
    // The order here is the order of the result, so expectations can be written as plain lists.
    // Button8 and Button9 are not included; the opening test checks them separately.
    for (QPushButton* b : {w_->button("Button1"), w_->button("Button2"), w_->button("Button3"), w_->button("Button4"), w_->button("Button5"), w_->button("Button6"),
                           w_->button("Button7"), w_->button("Button10"), w_->button("Button11"), w_->button("Button12")})
      if (b->isEnabled()) on << b->objectName();
    return on;
  }

  // The answer has to be in place before the click, because click() runs the handler before it
  // returns and the recorder answers from nextChoice at that moment.
  void chooseInDialog(const QString& path) {
    shell_->nextChoice = path;
    w_->FileNameEdit1->browseButton()->click();
  }

  // TEST, then the test list chosen and ordered.
  void orderTestList() {
    // Button8 writes the test list into the current directory, which is why the bare name is
    // enough for the choice that follows. Afterwards Button1, Button2, Button3, Button5, Button10
    // and Button11 are enabled, and many tests start from that state.
    w_->button("Button8")->click();
    chooseInDialog(QStringLiteral("TEST_CKChel.txt"));
    w_->button("Button2")->click();
  }

  // The window on the screen and active, so that the keyboard focus moves as for a user.
  bool showActive() {
    // Qt moves the keyboard focus only within an active window. The wait can time out and return
    // false, so callers wrap this in QVERIFY.
    w_->show();
    w_->activateWindow();
    return QTest::qWaitForWindowActive(w_.get());
  }

  // The control of the layout that holds the keyboard focus, by its name.
  QString focused() const {
    // Both browse buttons are listed besides their fields, so that a test can tell focus on the
    // button from focus in the text.
    static const QStringList names = {"FileNameEdit1", "FileNameEdit2", "Memo1",   "Memo2",    "Button1",
                                      "Button2",       "Button3",       "Button4", "Button5",  "Button6",
                                      "Button7",       "Button8",       "Button9", "Button10", "Button11",
                                      "Button12",      "FileNameEdit1Browse", "FileNameEdit2Browse"};
    // The focus may sit on an inner widget without a listed name, such as the line edit inside
    // FileNameEdit1, so the search climbs through the parents and the nearest listed name wins.
    for (QWidget* at = QApplication::focusWidget(); at; at = at->parentWidget())
      if (names.contains(at->objectName())) return at->objectName();
    // Reached when nothing has the focus or when no widget on the way up is listed. It gives a
    // readable mismatch in QCOMPARE.
    return QStringLiteral("(none)");
  }

  // Sends the key to whatever has the focus, as a keyboard would. There must be a focus widget, so
  // tests activate the window and set the focus first.
  void tab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }

  // A drag from a file manager carrying `path`, entered and dropped on `target`. File
  // managers give the address as text too, which a line edit would insert.
  static bool drop(QWidget* target, const QString& path) {
    // Both events keep only a pointer to this object, so it has to live until the second one has
    // been delivered.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    data.setText(QUrl::fromLocalFile(path).toString());
    // Drag positions are in the coordinates of the receiving widget, hence rect() and not
    // geometry().
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The enter event must come first: QApplication passes a drop to the widget that accepted the
    // drag, which may be a parent of `target`, and without such a widget the drop goes nowhere.
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    // A target that welcomes the drag but then ignores the drop counts as refusing it.
    return enter.isAccepted() && dropped.isAccepted();
  }

  // Shows the dialog on the current directory, with a file of a usual long name in it:
  // every column as wide as its texts, all in sight, the name shown whole.
  static void showsWholeColumns(QFileDialog& dialog) {
    // A failing QVERIFY in here returns from this helper alone, so callers must look at
    // QTest::currentTestFailed() before they go on.
    QVERIFY(writeBytes("Участок_12_съёмка_2024.txt_MCK742.txt", "0\r\n"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* tree = dialog.findChild<QTreeView*>();
    QVERIFY(tree);
    // The file model reads directories in the background, so the rows appear some time after the
    // dialog is on the screen.
    QTRY_VERIFY(tree->model()->rowCount(tree->rootIndex()) > 0);
    QHeaderView* header = tree->header();
    const QAbstractItemView* view = tree;  // where the widths the contents need are public
    QVERIFY(header->count() >= 4);
    // The widths follow the contents with a delay as well. Waiting on one column lets the exact
    // checks below run without retries.
    QTRY_VERIFY(header->sectionSize(1) >= view->sizeHintForColumn(1));
    // Sums the visible columns. Wide enough columns alone would prove little if the last one lay
    // beyond the right edge of the view.
    int used = 0;
    for (int i = 0; i < header->count(); ++i) {
      if (header->isSectionHidden(i)) continue;
      used += header->sectionSize(i);
      // The caption is printed on failure, to say which column was too narrow.
      const QString what = view->model()->headerData(i, Qt::Horizontal).toString();
      // The first check covers the cells of the column, the second its caption, which can be the
      // wider of the two.
      QVERIFY2(header->sectionSize(i) >= view->sizeHintForColumn(i), qPrintable(what));
      QVERIFY2(header->sectionSize(i) >= header->sectionSizeHint(i), qPrintable(what));
    }
    // no column is pushed out of sight
    QVERIFY(used <= view->viewport()->width());
  }

  // Qt splits this at \";;\" into two filters and preselects the first, as
  // theDialogShowsWholeColumnsAndTheFilter checks.
  static QString chosenFilter() {
    return QStringLiteral("TXT file (Name X Y Z) (*.txt);;All File Types (*)");
  }

 private slots:
  // The order matters: the directory is changed before the window exists, so even what its
  // constructor does happens inside the temporary directory.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir_->path());
    shell_ = std::make_unique<FakeShell>();
    // The folder of the last chosen file outlives a window through the settings. Clearing them
    // before the window is built keeps one test's choice from deciding where the next test's
    // dialog opens.
    QSettings().clear();
    w_ = std::make_unique<TfMain>(*shell_);
  }

  // The window goes before its directory, and the process leaves the directory before it is
  // removed: some systems refuse to delete a current directory, and on others the process would be
  // left in one that no longer exists.
  void cleanup() {
    w_.reset();
    QDir::setCurrent(oldCwd_);
    dir_.reset();
  }

  // Pins the starting state on which the other tests build: the ten buttons of enabledButtons()
  // are off, while the test list, exit and the top file field can be used.
  void opensWithOnlyTheFirstStepsUsable() {
    QCOMPARE(w_->windowTitle(), QStringLiteral("Koordel v 1.12"));
    QCOMPARE(w_->size(), QSize(724, 637));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(w_->minimumSize(), w_->maximumSize());
    QCOMPARE(enabledButtons(), QStringList());
    QVERIFY(w_->button("Button8")->isEnabled());
    QVERIFY(w_->button("Button9")->isEnabled());
    QVERIFY(w_->FileNameEdit1->isEnabled());
    QVERIFY(!w_->FileNameEdit2->isEnabled());
    // Only the right pane can be edited. theWholeRoadLeavesEveryFileAndState types into it and
    // saves the result.
    QVERIFY(w_->Memo1->isReadOnly());
    QVERIFY(!w_->Memo2->isReadOnly());
    QCOMPARE(w_->Memo1->lineCount() - 1, 259);
    QCOMPARE(w_->Memo1->lineText(0), QStringLiteral("                СПИСОК "));
    QCOMPARE(paneText(w_->Memo2), QByteArray("Порядок работы:\r\n\r\n- нажать на кнопку № 1,\r\n"
                                             "- нажимать на кнопки, которые нажимаются.\r\n"));
    QCOMPARE(w_->button("Button5")->text(), QStringLiteral("Вычислить в MCK 74/2"));
    QCOMPARE(w_->button("Button3")->geometry(), QRect(368, 48, 175, 19));
    QCOMPARE(w_->findChild<QLabel*>("Label1")->text().size(), 78);
    QCOMPARE(w_->FileNameEdit1->browseButton()->width(), 23);
  }

  // Walks Qt's focus chain instead of pressing Tab, because the chain also contains disabled
  // widgets and so shows the whole order in a window where most buttons are still off.
  void tabOrderFollowsTheTable() {
    const QStringList expected = {"FileNameEdit1", "Button1", "Button2", "Memo1",   "Memo2",    "Button3",
                                  "Button4",       "FileNameEdit2", "Button5", "Button6", "Button7", "Button8",
                                  "Button9",       "Button10", "Button11", "Button12"};
    QStringList seen;
    QWidget* at = w_->FileNameEdit1->edit();
    // The chain is a ring without an end, so the bound of 500 stops the walk when an expected name
    // is missing; the comparison then fails instead of the test hanging.
    for (int i = 0; i < 500 && seen.size() < expected.size(); ++i, at = at->nextInFocusChain()) {
      // Inner widgets count as the control that contains them.
      QWidget* owner = at;
      while (owner && !expected.contains(owner->objectName())) owner = owner->parentWidget();
      // Neighbours with the same owner are entered once: the line edit and the browse button of a
      // field both climb to FileNameEdit1 and give a single entry.
      if (owner && (seen.isEmpty() || seen.last() != owner->objectName())) seen << owner->objectName();
    }
    QCOMPARE(seen.mid(0, expected.size()), expected);
  }

  void changingTheFieldEnablesLoading() {
    QTest::keyClicks(w_->FileNameEdit1->edit(), QStringLiteral("a"));
    QCOMPARE(enabledButtons(), (QStringList{"Button1", "Button2"}));
    // Switched off by hand, so that the check below proves that emptying the field itself enabled
    // them again.
    w_->button("Button1")->setEnabled(false);
    w_->button("Button2")->setEnabled(false);
    w_->FileNameEdit1->edit()->clear();
    // emptying the field counts as a change
    QCOMPARE(enabledButtons(), (QStringList{"Button1", "Button2"}));
  }

  // The chosen file does not exist, and nothing fails: choosing only fills the field, and the file
  // is first opened by loading.
  void theDialogOffersTextFilesFirstAndFillsTheField() {
    chooseInDialog(QStringLiteral("/data/pts.txt"));
    // value(0) gives an empty string when no dialog was opened, so the test fails with a
    // comparison instead of an assertion inside the list.
    QCOMPARE(shell_->filters.value(0), QStringLiteral("TXT file (Name X Y Z) (*.txt);;All File Types (*)"));
    QCOMPARE(w_->FileNameEdit1->Text(), QStringLiteral("/data/pts.txt"));
    QCOMPARE(w_->FileNameEdit1->FileName(), QStringLiteral("/data/pts.txt"));
    QCOMPARE(enabledButtons(), (QStringList{"Button1", "Button2"}));
    // The working lists are written under relative names, so a choice in another folder must not
    // move the current directory.
    QCOMPARE(QDir::currentPath(), dir_->path());
  }

  void testWritesTheTestListAndSaysWhatToDo() {
    QVERIFY(writeBytes("TEST_CKChel.txt", "old content that is longer than the test list ..............................."));
    w_->button("Button8")->click();
    QCOMPARE(bytesOf("TEST_CKChel.txt"), kTestList);
    // The length is pinned as well, because a comparison with the fixture alone would still pass
    // if the fixture itself changed.
    QCOMPARE(kTestList.size(), 171);
    QCOMPARE(paneText(w_->Memo1), kTestList);
    QCOMPARE(shell_->messages,
             QStringList{"Нажмите кнопку № 1, в рабочей папке найдите и откройте файл TEST_CKChel.txt"});
    // Writing the test list does not fill the field, so no change event runs and loading stays
    // disabled until the user chooses the file.
    QCOMPARE(enabledButtons(), QStringList());
  }

  void loadingShowsTheFileAndWritesTheBackup() {
    // One line of each kind of ending: \n, a lone \r and \r\n. All three become \r\n in the pane,
    // and the last line, which has no ending, gets none.
    QVERIFY(writeBytes("pts.txt", "a\nb\rc\r\nlast without end"));
    chooseInDialog("pts.txt");
    w_->button("Button1")->click();
    QCOMPARE(paneText(w_->Memo1), QByteArray("a\r\nb\r\nc\r\nlast without end"));
    // The backup holds the normalized text of the pane, so it can differ from the chosen file in
    // its line ends.
    QCOMPARE(bytesOf("pts.txt.bak"), QByteArray("a\r\nb\r\nc\r\nlast without end"));
    // loading leaves the file alone
    QCOMPARE(bytesOf("pts.txt"), QByteArray("a\nb\rc\r\nlast without end"));
    QCOMPARE(enabledButtons(), (QStringList{"Button1", "Button2"}));
  }

  void loadingAnEmptyFieldOnlyAsks() {
    // Button1 is still disabled here and a click would do nothing, so the action is run directly.
    w_->press(Action::load());
    QCOMPARE(shell_->messages, QStringList{"Необходимо выбрать файл с точками"});
    // The same count as in a freshly opened window: the opening text was not replaced.
    QCOMPARE(w_->Memo1->lineCount() - 1, 259);
  }

  // Choosing the file enabled the buttons, and the failed load leaves them enabled, so the user
  // can correct the name and try again. No backup is made of a file that could not be read.
  void loadingAMissingFileShowsTheErrorBoxAndEmptiesThePane() {
    chooseInDialog("missing.txt");
    w_->button("Button1")->click();
    QCOMPARE(shell_->failures, QStringList{"Unable to open file \"missing.txt\""});
    // The recorded failure has no full stop at its end; errorBoxText() adds it before the advice
    // about the two buttons.
    QCOMPARE(QString::fromStdString(koordel::model::errorBoxText(shell_->failures.value(0).toStdString())),
             QStringLiteral("Unable to open file \"missing.txt\".\r\n\r\nPress OK to ignore and risk data "
                            "corruption.\r\nPress Cancel to kill the program."));
    QCOMPARE(paneText(w_->Memo1), QByteArray());
    QVERIFY(!QFile::exists("missing.txt.bak"));
    QCOMPARE(enabledButtons(), (QStringList{"Button1", "Button2"}));
  }

  // The counterpart of the missing file's message: this text already ends in a full stop, so it
  // goes into the box unchanged.
  void errorBoxAddsNoSecondFullStop() {
    QCOMPARE(QString::fromStdString(koordel::model::errorBoxText("Disk Full.")), QStringLiteral("Disk Full.\r\n\r\nPress OK to ignore and "
                                                                     "risk data corruption.\r\nPress Cancel to "
                                                                     "kill the program."));
  }

  void orderingRewritesTheChosenFileAndShowsTheCount() {
    orderTestList();
    QCOMPARE(shell_->failures, QStringList());
    // Ordering writes its result twice, to the working list that later steps read and over the
    // file the user chose. The raw list then survives only in the .bak file.
    QCOMPARE(bytesOf("Lorvek_vsp_In.txt"), kOrdered);
    QCOMPARE(bytesOf("TEST_CKChel.txt"), kOrdered);
    QCOMPARE(bytesOf("TEST_CKChel.txt.bak"), kTestList);
    // The total belongs to the pane alone; neither file compared above contains it.
    QCOMPARE(paneText(w_->Memo1), kOrdered + "\r\n- Всего пунктов: 4\r\n");
    QCOMPARE(shownText(w_->Memo1), paneText(w_->Memo1));
    QCOMPARE(enabledButtons(), (QStringList{"Button1", "Button2", "Button3", "Button5", "Button10", "Button11"}));
    QVERIFY(!QFile::exists("ob.bak") && !QFile::exists("obv.txt"));
    // Intermediate files live in the window's scratch folder, and a finished step leaves none
    // behind.
    QCOMPARE(QDir(w_->scratch().path().c_str()).entryList(QDir::Files), QStringList());
  }

  // The lines under the ordered list say what ordering did to the names, and read right
  // on the screen and for a screen reader in a catalogue of either code page; the chosen
  // file holds the list alone.
  void theTotalSaysWhatOrderingDidToTheNames_data() {
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("names");
    // The first of the three lines is taken as the count line, which leaves two points. A name has
    // eight bytes: \"1Пунк\" needs nine in UTF-8, and cutting at eight would split the last
    // letter, so seven bytes remain, \"1Пун\". \"1Пункт2\" shortens to the same, so two names were
    // cut and two are now equal.
    QTest::newRow("UTF-8") << QByteArray("1Пункт 1 2 3\n1Пунк 4 5 6\n1Пункт2 7 8 9\n") << QStringLiteral("1Пун");
    // With one byte per letter the eight bytes hold eight letters: both eleven-letter names become
    // \"ПунктПун\". The literal is broken before the digits because a hex escape takes in every
    // hex digit after it, so \\xf2 followed directly by 2 would be read as one larger number.
    QTest::newRow("Windows-1251")
        << QByteArray("\xcf\xf3\xed\xea\xf2\xcf\xf3\xed\xea\xf2 1 2 3\r\n\xcf\xf3\xed\xea\xf2\xcf\xf3\xed\xea\xf2"
                      "1 4 5 6\r\n\xcf\xf3\xed\xea\xf2\xcf\xf3\xed\xea\xf2" "2 7 8 9\r\n")
        << QStringLiteral("ПунктПун");
  }

  void theTotalSaysWhatOrderingDidToTheNames() {
    QFETCH(QByteArray, raw);
    QFETCH(QString, names);
    QVERIFY(writeBytes("pts.txt", raw));
    w_->FileNameEdit1->setText("pts.txt");
    w_->button("Button2")->click();
    QCOMPARE(shell_->failures, QStringList());
    // The chosen file equals the working list byte for byte, so none of the remarks about the
    // names got into it.
    QCOMPARE(bytesOf("pts.txt"), bytesOf("Lorvek_vsp_In.txt"));
    // Built with bare \\n because it is compared with toPlainText(), which uses no \\r\\n.
    const QString tail = QStringLiteral("\n\n- Всего пунктов: 2\n") + QString::fromUtf8(msg::kFirstLineIsPoint) + "\n" +
                         QString::fromUtf8(msg::kNamesCut) + "2\n" + QString::fromUtf8(msg::kNamesNowEqual) + "2 (" +
                         names + ")\n";
    QVERIFY2(w_->Memo1->toPlainText().endsWith(tail), qPrintable(w_->Memo1->toPlainText()));
    // A screen reader takes its text through this interface, so the tail is checked here
    // separately from the widget's own text.
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(w_->Memo1)->textInterface();
    QVERIFY(text->text(0, text->characterCount()).endsWith(tail));
  }

  // The user's files carry the names of scratch files and lie in the current directory. Ordering
  // and both left exports run, and each file must still say \"mine\" afterwards.
  void orderingNeverTouchesTheUsersFilesNamedLikeScratchFiles() {
    for (const char* name : {"ob.bak", "obv.txt", "00.txt", "01.txt"}) QVERIFY(writeBytes(name, "mine"));
    orderTestList();
    w_->button("Button10")->click();
    w_->button("Button11")->click();
    for (const char* name : {"ob.bak", "obv.txt", "00.txt", "01.txt"}) QCOMPARE(bytesOf(name), QByteArray("mine"));
  }

  void theChainRunsAHandlerWhoseButtonIsDisabled() {
    QVERIFY(writeBytes("pts.txt", "1\r\nA 1 2 3\r\n"));
    w_->FileNameEdit1->setText("pts.txt");
    // This has to follow setText(), whose change event enables the button again.
    w_->button("Button1")->setEnabled(false);
    w_->press(Action::order());
    // loading ran inside ordering
    QCOMPARE(bytesOf("pts.txt.bak"), QByteArray("1\r\nA 1 2 3\r\n"));
    // The layout in numbers: the count is padded to six columns and the name to eight, so \"A\"
    // gets seven blanks before it. Coordinates are written with three decimals.
    QCOMPARE(bytesOf("pts.txt"), QByteArray("     1\r\n       A      1.000       2.000   3.000\r\n"));
  }

  void aLineThatDoesNotReadKeepsTheCatalogue() {
    // The second point has two numbers where three are needed, so reading stops there, after A has
    // already been written to the working list.
    const QByteArray raw = "3\r\nA 1 2 3\r\nB 4 5\r\nC 7 8 9\r\n";
    QVERIFY(writeBytes("pts.txt", raw));
    w_->FileNameEdit1->setText("pts.txt");
    w_->button("Button2")->click();
    QCOMPARE(shell_->failures, QStringList{"Invalid input"});
    // the catalogue survives whole
    QCOMPARE(bytesOf("pts.txt"), raw);
    QCOMPARE(bytesOf("pts.txt.bak"), raw);
    // The working list is left half written, with the count 3 from the first line and a single
    // point. The chosen file is replaced only after the whole list was read, which is why it keeps
    // its content.
    QCOMPARE(bytesOf("Lorvek_vsp_In.txt"), QByteArray("     3\r\n       A      1.000       2.000   3.000\r\n"));
    QCOMPARE(paneText(w_->Memo1),
             QByteArray("     3\r\n       A      1.000       2.000   3.000\r\n\r\n- Всего пунктов: 3\r\n"));
    // The buttons are the same as after a successful ordering, so a failure does not hold back the
    // next steps.
    QCOMPARE(enabledButtons(), (QStringList{"Button1", "Button2", "Button3", "Button5", "Button10", "Button11"}));
    QCOMPARE(QDir(w_->scratch().path().c_str()).entryList(QDir::Files), QStringList());
  }

  // Ordering runs loading first, and each of the two complains about the empty field in its own
  // words, in that order.
  void orderingWithAnEmptyFieldShowsBothMessages() {
    w_->press(Action::order());
    QCOMPARE(shell_->messages, (QStringList{"Необходимо выбрать файл с точками", "Необходимо выбрать файл MCK742"}));
    QVERIFY(!QFile::exists("Lorvek_vsp_In.txt"));
  }

  // Ordering reads the chosen file and writes Lorvek_vsp_In.txt. Here both would be the same file,
  // so the step stops with a message, not a failure, before it writes even a backup.
  void choosingTheWorkingListItselfIsRefused() {
    QVERIFY(writeBytes("Lorvek_vsp_In.txt", kTestList));
    w_->FileNameEdit1->setText("Lorvek_vsp_In.txt");
    w_->button("Button2")->click();
    QCOMPARE(shell_->failures, QStringList());
    QCOMPARE(shell_->messages, QStringList{QString::fromUtf8(koordel::model::msg::kWorkingListChosen)});
    // nothing is written
    QCOMPARE(bytesOf("Lorvek_vsp_In.txt"), kTestList);
    QVERIFY(!QFile::exists("Lorvek_vsp_In.txt.bak"));
  }

  // A conversion runs loading and ordering again before it computes, so the left file and its
  // backup are checked here along with the new list.
  void conversionToMskProposesANameAndFillsTheRightPane() {
    orderTestList();
    w_->button("Button5")->click();
    QCOMPARE(shell_->failures, QStringList());
    QCOMPARE(bytesOf("Lorvek_vsp_Out.txt"), kConvertedToMsk);
    QCOMPARE(paneText(w_->Memo2), kConvertedToMsk);
    // The suffix goes after the whole name, extension included: TEST_CKChel.txt gives
    // TEST_CKChel.txt_MCK742.txt.
    QCOMPARE(w_->FileNameEdit2->Text(), QStringLiteral("TEST_CKChel.txt_MCK742.txt"));
    // Saving the right pane is the only step offered now; the left exports and the other
    // conversion are switched off.
    QCOMPARE(enabledButtons(), QStringList{"Button4"});
    QCOMPARE(bytesOf("TEST_CKChel.txt"), kOrdered);
    // the chain loaded the ordered file again, and kept the backup of the raw list
    QCOMPARE(bytesOf("TEST_CKChel.txt.bak"), kTestList);
  }

  // Loading and ordering both complain about the empty field, but they do not stop the conversion:
  // it goes on with the Lorvek_vsp_In.txt left by the earlier ordering.
  void conversionAfterTheFieldWasEmptiedUsesTheOldWorkingList() {
    orderTestList();
    w_->FileNameEdit1->setText(QString());
    // Preparing the test list left a message of its own, which would spoil the exact comparison
    // below.
    shell_->messages.clear();
    w_->press(Action::convert(Conversion::ToCity));
    QCOMPARE(shell_->messages, (QStringList{"Необходимо выбрать файл с точками", "Необходимо выбрать файл MCK742"}));
    // An empty left name leaves just the suffix.
    QCOMPARE(w_->FileNameEdit2->Text(), QStringLiteral("_CKChel.txt"));
    QVERIFY(bytesOf("Lorvek_vsp_Out.txt").startsWith("4\r\n  pp1111   -344852.938  -2336756.928   218.761\r\n"));
    // The old working list is found, so the program goes on, in contrast to the next test.
    QCOMPARE(shell_->exitCodes, QList<int>());
  }

  // With no file chosen and no earlier working list there is nothing to convert: the program says
  // so and ends with code 0.
  void conversionWithoutAWorkingListEndsTheProgram() {
    w_->press(Action::convert(Conversion::ToMsk));
    QCOMPARE(shell_->messages.last(), QStringLiteral("В каталоге нет временного файла Lorvek_vsp_In.txt"));
    QCOMPARE(shell_->exitCodes, QList<int>{0});
    // The proposed name is filled in before the working list is looked for, so it is there even
    // though the conversion never happened.
    QCOMPARE(w_->FileNameEdit2->Text(), QStringLiteral("_MCK742.txt"));
    QVERIFY(!QFile::exists("Lorvek_vsp_Out.txt"));
  }

  // The steps in the order a user takes them, with the enabled buttons checked along the way. A
  // finished step switches its own button off, so the lists shrink until none is left at the end.
  // Each step relies on files and states left by the one before, so the blocks cannot be
  // reordered.
  void theWholeRoadLeavesEveryFileAndState() {
    orderTestList();

    w_->button("Button10")->click();
    QCOMPARE(bytesOf("TEST_CKChel.txt.csv"), kOrderedCsv);
    QCOMPARE(paneText(w_->Memo1), kOrderedCsv);
    QCOMPARE(shell_->messages.last(), QStringLiteral("См. в файле TEST_CKChel.txt.csv"));
    // Besides the CSV button itself, loading and ordering are switched off too.
    QCOMPARE(enabledButtons(), (QStringList{"Button3", "Button5", "Button11"}));

    w_->button("Button11")->click();
    QCOMPARE(bytesOf("TEST_CKChel.txt.dxf"), kOrderedDxf);
    // the pane shows the list again
    QCOMPARE(paneText(w_->Memo1), kOrdered);
    QCOMPARE(shell_->messages.last(), QStringLiteral("См. в файле TEST_CKChel.txt.dxf"));
    QCOMPARE(enabledButtons(), (QStringList{"Button3", "Button5"}));

    w_->button("Button5")->click();
    QCOMPARE(enabledButtons(), QStringList{"Button4"});

    // The widget is compared before the typing starts, so a later mismatch must come from the
    // edit.
    QCOMPARE(shownText(w_->Memo2), kConvertedToMsk);
    // a new line typed after the last one
    QTest::keyClick(w_->Memo2, Qt::Key_End, Qt::ControlModifier);
    // Return adds one \\r\\n in the model, and the typed words follow without an ending; that is
    // exactly the tail expected below.
    QTest::keyClick(w_->Memo2, Qt::Key_Return);
    QTest::keyClicks(w_->Memo2, QStringLiteral("typed by the user"));
    // Read from the model, so this also shows that typing in the widget reaches it without any
    // further step.
    const QByteArray edited = paneText(w_->Memo2);
    QCOMPARE(edited, kConvertedToMsk + "\r\ntyped by the user");
    w_->button("Button4")->click();
    // Saving writes what the pane holds, the typed line included.
    QCOMPARE(bytesOf("TEST_CKChel.txt_MCK742.txt"), edited);
    QCOMPARE(shell_->messages.last(), QStringLiteral("См. в файле TEST_CKChel.txt_MCK742.txt"));
    QCOMPARE(enabledButtons(), (QStringList{"Button6", "Button7", "Button12"}));

    w_->button("Button12")->click();
    // This file and the two exports after it match fixtures that lack the typed line: an edit in
    // the pane goes into the saved TXT and no further.
    QCOMPARE(bytesOf("TEST_CKChel.txt_MCK742.txt.akt"), kAkt);
    QCOMPARE(kAkt.size(), 136);
    QCOMPARE(paneText(w_->Memo2), kAkt);
    QCOMPARE(enabledButtons(), (QStringList{"Button6", "Button7"}));

    w_->button("Button6")->click();
    QCOMPARE(bytesOf("TEST_CKChel.txt_MCK742.txt.csv"), kConvertedCsv);
    QCOMPARE(enabledButtons(), QStringList{"Button7"});

    w_->button("Button7")->click();
    QCOMPARE(bytesOf("TEST_CKChel.txt_MCK742.txt.dxf"), kConvertedDxf);
    // The DXF step puts the converted list back into the pane, without the line typed earlier.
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
    // Nothing was ordered yet, so the button is enabled by hand. The conversion does the loading
    // and ordering itself.
    w_->button("Button5")->setEnabled(true);
    w_->button("Button5")->click();
    QVERIFY(QDir("sub").removeRecursively());
    // Enabled by hand because the save with Button4, which would have enabled it, is left out.
    w_->button("Button12")->setEnabled(true);
    // Remembered here so that the test can show the failed export announces no file.
    const qsizetype said = shell_->messages.size();
    w_->button("Button12")->click();
    QCOMPARE(shell_->failures, QStringList{"Unable to create file \"sub/pts.txt_MCK742.txt.akt\""});
    // states were set before the save
    QCOMPARE(enabledButtons(), (QStringList{"Button6", "Button7"}));
    QCOMPARE(paneText(w_->Memo2), kAkt);
    QCOMPARE(QDir(w_->scratch().path().c_str()).entryList(QDir::Files), QStringList());
    QCOMPARE(shell_->messages.size(), said);  // no "См. в файле"
    w_->button("Button6")->click();  // the window still works after OK
    // The folder is still missing, so the CSV export fails too. A second recorded failure shows
    // that the handler ran.
    QCOMPARE(shell_->failures.size(), 2);
  }

  // The two working lists are deleted on exit; the user's catalogue and a file that merely has a
  // scratch file's name stay.
  void exitRemovesTheWorkingListsOnly() {
    orderTestList();
    w_->button("Button5")->click();
    QVERIFY(writeBytes("00.txt", "mine"));
    w_->button("Button9")->click();
    QCOMPARE(shell_->exitCodes, QList<int>{0});
    QVERIFY(!QFile::exists("Lorvek_vsp_In.txt"));
    QVERIFY(!QFile::exists("Lorvek_vsp_Out.txt"));
    QCOMPARE(bytesOf("00.txt"), QByteArray("mine"));
    QVERIFY(QFile::exists("TEST_CKChel.txt"));
  }

  // There is nothing to delete yet, and that must not count as a failure.
  void exitWithoutWorkingListsEndsAtOnce() {
    w_->button("Button9")->click();
    QCOMPARE(shell_->exitCodes, QList<int>{0});
    QCOMPARE(shell_->failures, QStringList());
  }

  void exitLeavesADirectoryNamedLikeAWorkingList() {
    // The subfolder keeps the directory from being empty, so the test also notices a removal that
    // goes into directories.
    QDir().mkpath("Lorvek_vsp_Out.txt/inside");
    w_->button("Button9")->click();
    QCOMPARE(shell_->exitCodes, QList<int>{0});
    QCOMPARE(shell_->failures, QStringList());
    QVERIFY(QDir("Lorvek_vsp_Out.txt/inside").exists());
  }
  void tabMovesOnThroughTheRightPane() {
    // Ordering enables Button3, the next stop after Memo2 in the tab order.
    orderTestList();
    QVERIFY(showActive());
    const QByteArray before = paneText(w_->Memo2);
    w_->Memo2->setFocus(Qt::TabFocusReason);
    QCOMPARE(focused(), QStringLiteral("Memo2"));
    tab();
    QCOMPARE(focused(), QStringLiteral("Button3"));
    QCOMPARE(paneText(w_->Memo2), before);
    // A text editor can take Tab as a character. The pane must pass it on, otherwise a stray tab
    // would end up in the saved list.
    QVERIFY(!shownText(w_->Memo2).contains('\t'));
  }

  // Disabled controls are skipped by Tab, so the buttons are enabled by hand to make the round
  // complete.
  void tabReachesEveryEnabledControlAndComesRound() {
    QVERIFY(showActive());
    for (QPushButton* b : w_->findChildren<QPushButton*>()) b->setEnabled(true);
    w_->FileNameEdit1->giveFocus();
    QStringList seen{focused()};
    // There are sixteen stops, so seventeen presses come round to the field and its browse button
    // again: eighteen names with the starting one.
    for (int i = 0; i < 17; ++i) {
      tab();
      seen << focused();
    }
    // FileNameEdit2 is never enabled and is passed over with its browse button
    QCOMPARE(seen, (QStringList{"FileNameEdit1", "FileNameEdit1Browse", "Button1", "Button2", "Memo1", "Memo2",
                                "Button3", "Button4", "Button5", "Button6", "Button7", "Button8", "Button9",
                                "Button10", "Button11", "Button12", "FileNameEdit1", "FileNameEdit1Browse"}));
    // The round passed through the editable pane, and its text shows that no tab was typed there.
    QCOMPARE(paneText(w_->Memo2), QByteArray("Порядок работы:\r\n\r\n- нажать на кнопку № 1,\r\n"
                                             "- нажимать на кнопки, которые нажимаются.\r\n"));
  }

  // Each row clicks the buttons in `before` with the test list ordered, then presses Space on
  // `pressed`. That step usually disables its own button, and the row says which control should
  // get the focus.
  void focusMovesOnToTheNextEnabledStepOfTheRoad_data() {
    QTest::addColumn<QStringList>("before");  // buttons clicked first, after the test list was ordered
    QTest::addColumn<QString>("pressed");     // the button with the focus that Space presses
    QTest::addColumn<QString>("expected");    // where the focus is afterwards
    // Button4 is the only one of the ten enabled after a conversion, so the focus has a single
    // step to go to.
    QTest::newRow("a conversion to MSK hands Space on to TEST") << QStringList{} << "Button5" << "Button4";
    QTest::newRow("a conversion to the city system hands Space on to TEST")
        << QStringList{} << "Button3" << "Button4";
    QTest::newRow("the left CSV hands on past the left DXF") << QStringList{} << "Button10" << "Button11";
    // Button3 and Button5 are both enabled at this point, and Button3 comes first in the tab
    // order; the row expects Button5 all the same.
    QTest::newRow("the left DXF of the city's test list hands on to the conversion into MSK 74-2")
        << QStringList{"Button10"} << "Button11" << "Button5";
    // No enabled button of the road follows Button12, and simply going round would land on the
    // file field. Button6, the first export still to be done, is expected.
    QTest::newRow("the AKT button, last in tab order, does not wrap round")
        << QStringList{"Button5", "Button4"} << "Button12" << "Button6";
    // None of the ten buttons is enabled any more, so the focus goes to the top field, where the
    // next file is chosen.
    QTest::newRow("the end of the road hands Space on to TEST")
        << QStringList{"Button5", "Button4", "Button12", "Button6"} << "Button7" << "FileNameEdit1";
    // Button2 is still enabled after ordering, so the focus stays on it.
    QTest::newRow("a button that stays enabled loses the focus") << QStringList{} << "Button2" << "Button2";
  }

  void focusMovesOnToTheNextEnabledStepOfTheRoad() {
    QFETCH(QStringList, before);
    QFETCH(QString, pressed);
    QFETCH(QString, expected);
    orderTestList();
    for (const QString& name : before) w_->findChild<QPushButton*>(name)->click();
    QVERIFY(showActive());
    auto* button = w_->findChild<QPushButton*>(pressed);
    // Guards the row itself: a disabled button would ignore Space and the focus check would mean
    // little.
    QVERIFY(button->isEnabled());
    button->setFocus(Qt::TabFocusReason);
    const qsizetype said = shell_->messages.size();
    QTest::keyClick(button, Qt::Key_Space);
    QVERIFY(shell_->messages.size() >= said);
    QCOMPARE(focused(), expected);
    QCOMPARE(shell_->failures, QStringList());
  }

  void spaceTwiceAfterAConversionSavesTheTxtAndLeavesTheTestList() {
    orderTestList();
    QVERIFY(showActive());
    w_->button("Button5")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w_->button("Button5"), Qt::Key_Space);
    // Sent to whatever has the focus, not to Button4 by name, because where a second Space ends up
    // is the point of the test.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(shell_->messages.last(), QStringLiteral("См. в файле TEST_CKChel.txt_MCK742.txt"));
    // Had the second Space reached Button8, the raw test list would have been written over the
    // ordered one, and this comparison would fail.
    QCOMPARE(bytesOf("TEST_CKChel.txt"), kOrdered);
    QCOMPARE(focused(), QStringLiteral("Button6"));
  }

  void theModelsOwnFocusRequestStands() {
    QVERIFY(showActive());
    QTest::keyClicks(w_->FileNameEdit1->edit(), QStringLiteral("a"));
    // Typing and then emptying leaves the field empty with Button2 enabled, the one way to press
    // it by keyboard without a file.
    w_->FileNameEdit1->edit()->clear();
    w_->button("Button2")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w_->button("Button2"), Qt::Key_Space);
    QCOMPARE(shell_->messages, (QStringList{"Необходимо выбрать файл с точками", "Необходимо выбрать файл MCK742"}));
    // the empty field asks for a file; the button, still enabled, does not take the focus back
    QCOMPARE(focused(), QStringLiteral("FileNameEdit1"));
  }

  // A file field of the desktop's dialogs: its browse button after it in tab order,
  // Space on the button or F4 in the field opens the dialog.
  void theBrowseButtonIsReachedByTabAndByF4() {
    QVERIFY(showActive());
    QToolButton* browse = w_->FileNameEdit1->browseButton();
    QCOMPARE(browse->accessibleName(), QString::fromUtf8(koordel::model::msg::kBrowse));
    QCOMPARE(browse->toolTip(), QString::fromUtf8(koordel::model::msg::kBrowseTip));
    // Set before Space opens the dialog, for the same reason as in chooseInDialog().
    shell_->nextChoice = dir_->path() + "/pts.txt";
    w_->FileNameEdit1->giveFocus();
    tab();
    QCOMPARE(focused(), QStringLiteral("FileNameEdit1Browse"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // One recorded filter means that the dialog was opened once; the checks below count openings
    // in the same way.
    QCOMPARE(shell_->filters, QStringList{chosenFilter()});
    QCOMPARE(w_->FileNameEdit1->Text(), dir_->path() + "/pts.txt");
    QCOMPARE(enabledButtons(), (QStringList{"Button1", "Button2"}));
    // on along the road, and back
    tab();
    QCOMPARE(focused(), QStringLiteral("Button1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(focused(), QStringLiteral("FileNameEdit1Browse"));

    shell_->nextChoice = dir_->path() + "/other.txt";
    w_->FileNameEdit1->giveFocus();
    QTest::keyClick(w_->FileNameEdit1->edit(), Qt::Key_F4);
    QCOMPARE(shell_->filters.size(), 2);
    QCOMPARE(w_->FileNameEdit1->Text(), dir_->path() + "/other.txt");
    // Alt+F4 closes windows on most desktops: the field leaves it alone
    QTest::keyClick(w_->FileNameEdit1->edit(), Qt::Key_F4, Qt::AltModifier);
    // Still two, so Alt+F4 opened nothing.
    QCOMPARE(shell_->filters.size(), 2);
    // the dialog given up leaves the field as it was
    shell_->nextChoice.clear();
    // An empty choice is how the recorder stands for a cancelled dialog.
    QTest::keyClick(w_->FileNameEdit1->edit(), Qt::Key_F4);
    QCOMPARE(w_->FileNameEdit1->Text(), dir_->path() + "/other.txt");
  }

  // Explorer's "Copy as path", and a file manager's, put the path in double quotes.
  void aPathPastedWithItsQuotesIsTheFileInside_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("a Latin name") << "pts.txt";
    QTest::newRow("a Cyrillic name with a blank") << "Съёмка 1.txt";
  }

  // The pasted text stays in the field with its quotes, while each file name derived from it, the
  // backup, the proposed name and the saved file, is built from the path without them.
  void aPathPastedWithItsQuotesIsTheFileInside() {
    QFETCH(QString, name);
    const QString path = dir_->path() + "/" + name;
    QVERIFY(writeBytes(path, kTestList));
    QApplication::clipboard()->setText("\"" + path + "\"");
    // A real paste runs the line edit's own change handling, which enables the buttons.
    w_->FileNameEdit1->edit()->paste();
    // the field shows what was pasted; the road takes the file inside the quotes
    QCOMPARE(w_->FileNameEdit1->Text(), "\"" + path + "\"");
    QCOMPARE(enabledButtons(), (QStringList{"Button1", "Button2"}));
    w_->button("Button2")->click();
    w_->button("Button5")->click();
    QCOMPARE(shell_->failures, QStringList());
    QCOMPARE(bytesOf(path), kOrdered);
    QCOMPARE(bytesOf(path + ".bak"), kTestList);
    QCOMPARE(w_->FileNameEdit2->Text(), path + "_MCK742.txt");
    w_->button("Button4")->click();
    QCOMPARE(shell_->messages.last(), "См. в файле " + path + "_MCK742.txt");
    QCOMPARE(bytesOf(path + "_MCK742.txt"), kConvertedToMsk);
  }

  // "koordel FILE", as a file manager's "Open with" starts it: the road starts there.
  void theFileOfTheCommandLineIsInTheTopFieldAsIfTyped_data() {
    // The third row's bytes are not valid UTF-8. Read as Windows-1251, D2 EE F7 EA E8 are the five
    // letters of \"Точки\".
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
    // The path stays a byte string throughout, because turning it into a QString and back could
    // change a name that is not UTF-8.
    const std::string bytes = dir_->path().toStdString() + "/" + name.toStdString();
    std::ofstream(bytes, std::ios::binary) << "1\r\np 1 2 3\r\n";
    w_->typeChosenName(bytes);
    QCOMPARE(w_->FileNameEdit1->Text(), dir_->path() + "/" + shown);
    // The field shows readable letters while the model keeps the original bytes. Without them the
    // file could not be opened by its name.
    QCOMPARE(w_->model().fileName(Side::Left), bytes);
    // the change event ran
    QCOMPARE(enabledButtons(), (QStringList{"Button1", "Button2"}));
    w_->button("Button1")->click();
    QCOMPARE(shell_->failures, QStringList());
    QCOMPARE(paneText(w_->Memo1), QByteArray("1\r\np 1 2 3\r\n"));
    // Deleted by their exact bytes, since the cleanup of QTemporaryDir goes through QString names
    // and might not find a file whose name is not UTF-8. The .bak file comes from the loading
    // above.
    std::filesystem::remove(bytes);
    std::filesystem::remove(bytes + ".bak");
  }

  void theStatusLineSaysWhereTheWindowWorks() {
    auto* line = w_->findChild<QLabel*>(QStringLiteral("Label3"));
    QVERIFY(line);
    const std::string status = koordel::model::msg::workFolder("/home/surveyor/Koordel");
    w_->showStatus(status);
    QCOMPARE(line->text(), QString::fromStdString(status));
    // The label keeps its place and width whatever it says; the next test relies on that fixed
    // width.
    QCOMPARE(line->geometry(), QRect(2, 616, 582, 15));
    QCOMPARE(line->accessibleName(), QString::fromStdString(status));
  }

  // A folder deep down keeps its beginning and its end in sight; the tip shows it whole.
  void aLongFolderLosesItsMiddleNotItsEnd() {
    std::string folder = "/home/surveyor";
    // Twelve nested folders make the path much wider than the label, so that it has to be
    // shortened.
    for (int i = 0; i < 12; ++i) folder += "/Объект_" + std::to_string(i);
    const std::string status = koordel::model::msg::workFolder(folder + "/Koordel");
    w_->showStatus(status);
    auto* line = w_->findChild<QLabel*>(QStringLiteral("Label3"));
    const QString text = line->text();
    QVERIFY(text.startsWith(QStringLiteral("Рабочая папка: /home")));
    QVERIFY(text.endsWith(QStringLiteral("/Koordel")));
    QVERIFY(text.contains(QChar(0x2026)));
    // Measured in the label's own font, because the number of letters that fit depends on it.
    QVERIFY(QFontMetrics(line->font()).horizontalAdvance(text) <= line->width());
    QCOMPARE(line->toolTip(), QString::fromStdString(status));
    QCOMPARE(line->accessibleName(), QString::fromStdString(status));
  }

  void itIsAToolWindowWithOnlyACloseButton() {
    const Qt::WindowFlags flags = w_->windowFlags();
    QCOMPARE(w_->windowType(), Qt::Tool);
    // This hint turns off the default title bar buttons, so the window has just those named by the
    // other hints.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(showActive());
    // Checked again once the window is on the screen, where a window manager could have changed
    // its size.
    QCOMPARE(w_->size(), QSize(724, 637));
    QCOMPARE(w_->minimumSize(), w_->maximumSize());
  }

  void closingTheToolWindowEndsTheProgram() {
    // Qt ends the event loop only for windows that count as the program's own, which a
    // tool window does not by default: the loop runs as in main and must come back.
    QVERIFY(showActive());
    // A zero timer fires once the event loop is running, so the close happens inside exec() as it
    // would for a user.
    QTimer::singleShot(0, w_.get(), &QWidget::close);
    QTimer stuck;
    stuck.setSingleShot(true);
    // If closing does not end the loop, this does after ten seconds with code 1, so the comparison
    // below fails instead of the test run hanging.
    connect(&stuck, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    stuck.start(10000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!w_->isVisible());
  }

  // openFileDialog() builds the real dialog, which is only asked for its directory here and not
  // shown. The choice itself goes through the recorder.
  void theDialogOpensWhereTheLastFileWasChosen() {
    // nothing chosen yet: the current directory
    QCOMPARE(koordel::ui::openFileDialog(w_.get(), chosenFilter())->directory().absolutePath(), dir_->path());

    QVERIFY(QDir().mkpath("far/away"));
    QVERIFY(writeBytes("far/away/pts.txt", kTestList));
    chooseInDialog(dir_->path() + "/far/away/pts.txt");
    QCOMPARE(QDir::currentPath(), dir_->path());

    // the next start of the program
    w_.reset();
    // A second window on the same shell stands for a new start: the folder can reach it only
    // through what was stored, not through the old window's fields.
    w_ = std::make_unique<TfMain>(*shell_);
    QCOMPARE(koordel::ui::openFileDialog(w_.get(), chosenFilter())->directory().absolutePath(),
             dir_->path() + "/far/away");
    // The folder is remembered, the file name is not.
    QCOMPARE(w_->FileNameEdit1->Text(), QString());
    // kept where the test keeps settings, not in the settings of the person running it
    QVERIFY(QSettings().fileName().startsWith(FakeShell::settingsFolder()));

    // a folder that is gone by the next start: the current directory again
    QVERIFY(QDir("far").removeRecursively());
    QCOMPARE(koordel::ui::openFileDialog(w_.get(), chosenFilter())->directory().absolutePath(), dir_->path());
  }

  void theDialogShowsWholeColumnsAndTheFilter() {
    w_->button("Button8")->click();  // TEST_CKChel.txt, 171 bytes, in the current directory
    const auto dialog = koordel::ui::openFileDialog(w_.get(), chosenFilter());
    QCOMPARE(dialog->nameFilters(), (QStringList{"TXT file (Name X Y Z) (*.txt)", "All File Types (*)"}));
    QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("TXT file (Name X Y Z) (*.txt)"));
    showsWholeColumns(*dialog);
    // QVERIFY inside the helper left only the helper, so without this line the test would go on
    // with a dialog that already failed.
    if (QTest::currentTestFailed()) return;

    // chosen as the user does, and the dialog gives the whole path
    dialog->hide();
    dialog->selectFile(QStringLiteral("TEST_CKChel.txt"));
    // accept() is not public in QFileDialog but is in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(dialog.get())->accept();
    // A bare name was selected, and an absolute path comes back.
    QCOMPARE(dialog->selectedFiles(), QStringList{dir_->path() + "/TEST_CKChel.txt"});
    QCOMPARE(QDir::currentPath(), dir_->path());
  }

  void qtsOwnWordsAreRussian() {
    const QString catalogue = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm";
    // Without the installed catalogue there is nothing to compare, so the test is skipped instead
    // of failing.
    if (!QFile::exists(catalogue)) QSKIP("Qt's translations are not installed (Debian: qt6-translations-l10n)");
    const auto translations = koordel::ui::qtTranslations();
    QVERIFY(translations);
    // The translator is removed from the application when `translations` is destroyed at the end
    // of the test, so later tests see Qt's own words again.
    QVERIFY(QCoreApplication::installTranslator(translations.get()));

    // Qt's Russian names a box's Cancel "Отмена"
    const QMessageBox plain(QMessageBox::Critical, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel);
    // The ampersand marks the shortcut letter and is not part of the word.
    QCOMPARE(plain.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));
    // the error box as the top-level error handler shows it: its buttons are those its
    // text names, "Press OK …", "Press Cancel …"
    const auto box = koordel::ui::errorBox(nullptr, QStringLiteral("window_qtest"), QStringLiteral("Disk Full"));
    QCOMPARE(box->button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
    QCOMPARE(box->button(QMessageBox::Cancel)->text(), QStringLiteral("Cancel"));
    QCOMPARE(box->buttons().size(), 2);
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ok));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    // the model's title and text stay as they are
    QCOMPARE(box->windowTitle(), QStringLiteral("window_qtest"));
    QCOMPARE(box->text(), QString::fromStdString(koordel::model::errorBoxText("Disk Full")));
    const auto message = koordel::ui::messageBox(nullptr, QStringLiteral("window_qtest"), QStringLiteral("См."));
    QCOMPARE(message->buttons().size(), 1);
    QCOMPARE(message->button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
    QCOMPARE(message->icon(), QMessageBox::NoIcon);

    // Gives the dialog a file to list.
    w_->button("Button8")->click();
    const auto dialog = koordel::ui::openFileDialog(w_.get(), chosenFilter());
    // the longer Russian words fit too
    showsWholeColumns(*dialog);
    if (QTest::currentTestFailed()) return;
    auto* view = dialog->findChild<QTreeView*>();
    QCOMPARE(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Размер"));
    QStringList captions;
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) captions << b->text().remove(QLatin1Char('&'));
    QVERIFY2(captions.contains(QStringLiteral("Отмена")), qPrintable(captions.join(", ")));
    // the filter keeps the system's own words
    QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("TXT file (Name X Y Z) (*.txt)"));
  }

  void dropAFile_data() {
    QTest::addColumn<QString>("target");  // where the file is dropped
    // The window is not a child of itself and findChild() would not find it, so dropAFile() treats
    // this name separately.
    QTest::newRow("the window") << "fMain";
    QTest::newRow("a label of the window") << "Label2";
    QTest::newRow("the read-only left pane") << "Memo1";
    // A disabled widget takes no drops; Qt offers the drag to its parents, so the window has to
    // accept it.
    QTest::newRow("a disabled button") << "Button3";
    QTest::newRow("the top field") << "FileNameEdit1";
  }

  void dropAFile() {
    QFETCH(QString, target);
    QVERIFY(writeBytes("pts.txt", kTestList));
    const QString path = dir_->path() + "/pts.txt";
    w_->FileNameEdit1->setText(QStringLiteral("something typed before"));
    // There is no file of that name, so loading fails. The drop then has to work on a window with
    // an old text and an earlier error.
    w_->button("Button1")->click();  // a failure, and a road begun
    QWidget* on = target == "fMain" ? w_.get() : w_->findChild<QWidget*>(target);
    // Aimed at the inner line edit, which would by itself insert the dropped text at a position
    // inside the old one.
    if (target == "FileNameEdit1") on = w_->FileNameEdit1->edit();
    QVERIFY(on);
    QVERIFY(drop(on, path));
    // the whole text is the file, as if chosen in the dialog
    QCOMPARE(w_->FileNameEdit1->Text(), path);
    // The model has to follow the field, because loading takes its name from there.
    QCOMPARE(QString::fromStdString(w_->model().fileName(Side::Left)), path);
    w_->button("Button1")->click();
    QCOMPARE(paneText(w_->Memo1), kTestList);
  }

  // A folder cannot be loaded as a catalogue, so both the window and the line edit must refuse it
  // and leave the earlier text as it was.
  void aDroppedFolderIsRefused() {
    QVERIFY(QDir().mkpath("folder"));
    w_->FileNameEdit1->setText(QStringLiteral("pts.txt"));
    // The casts give both pointers one type, which the braced list needs.
    for (QWidget* on : {static_cast<QWidget*>(w_.get()), static_cast<QWidget*>(w_->FileNameEdit1->edit())}) {
      QVERIFY(!drop(on, dir_->path() + "/folder"));
      QCOMPARE(w_->FileNameEdit1->Text(), QStringLiteral("pts.txt"));
    }
  }
};

// Creates the QApplication that widgets need and runs the private slots as tests. The moc file is
// included below it because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(WindowTest)
#include "window_qtest.moc"
