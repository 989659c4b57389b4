// The text panes: bytes in any encoding shown readably and saved as they came, edits
// that leave untouched lines alone, selection, copy and typing as a user does them, file
// names with Windows-1251 bytes, and what a screen reader learns of a pane.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QLineEdit>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "FakeShell.h"
#include "engine/texts.h"
#include "TestFiles.h"
#include "ui/FileNameEdit.h"
#include "ui/FileNames.h"
#include "files/scratch.h"
#include "ui/Main.h"
#include "ui/Pane.h"
#include "ui/PaneBytes.h"
#include "ui/PaneEdit.h"
#include "ui/PaneLines.h"

using koordel::model::Side;
using koordel::model::Text;
using koordel::ui::PaneEdit;
using koordel::ui::PaneLines;
using koordel::ui::TextPos;
using koordel::ui::TfMain;

// QVariant carries TextPos from the data tables to the tests, and addColumn and QFETCH accept only
// types declared to the meta-type system. Without this line the from and to columns of the edit
// table do not compile.
Q_DECLARE_METATYPE(TextPos)

namespace {

// Files under names that are bytes, not text: a Windows-1251 name cannot pass through
// a QString.
std::string rawBytesOf(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  // A marker in place of an empty string, so a comparison with the expected bytes tells a file
  // that was never written from one that was written empty.
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode leaves "\r\n" and high bytes as given, and trunc replaces whatever the file held. A
// stream that failed to open stays failed through the write, so the result is false then too; the
// tests wrap the call in QVERIFY.
bool writeRaw(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
  return bool(out);
}

// Typing as a keyboard in any layout does it: QTest::keyClicks knows Latin-1 alone.
void type(QWidget* w, const QString& text) {
  // The character travels in the event's text, while the key code says nothing. One event goes out
  // per UTF-16 unit, so the strings given here keep to characters of a single unit.
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Goes round Qt's file classes, since a name with a lone 0xD2 has no QString that would lead back
// to it.
bool rawExists(const std::string& name) { return std::filesystem::exists(std::filesystem::path(name)); }

// QCOMPARE can print a QByteArray when it fails, so bytes are compared in this form. The whole
// length is taken, zero bytes included.
QByteArray raw(const std::string& s) { return QByteArray::fromStdString(s); }

// "Точка" and "Тест" as Windows writes them in Russian.
const std::string kTochka1251 = "\xD2\xEE\xF7\xEA\xE0";
// Neither word is UTF-8: 0xD2 would open a two-byte sequence, but the byte after it (0xE5 here,
// 0xEE above) is no continuation byte. A pane holding either one is therefore read as Windows-1251
// throughout.
const std::string kTest1251 = "\xD2\xE5\xF1\xF2";

}  // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each one and
// each data row; a slot named with _data fills the table for its namesake. Some tests drive a lone
// PaneEdit or PaneLines, others press the buttons of a whole window, and both sorts run inside a
// fresh temporary folder.
class PanesTest : public QObject {
  Q_OBJECT

 private:
  // The current folder while a test runs, so relative names such as "pts.txt" and the files
  // written beside them land here.
  std::unique_ptr<QTemporaryDir> dir_;
  QString oldCwd_;
  // Stands in for the user's side of the dialogs: nextChoice is the answer a file dialog gives,
  // while failures and messages collect what the window reported.
  std::unique_ptr<FakeShell> shell_;
  // Built on a reference to *shell_, so it has to go first. Declared after shell_, it does so even
  // when the members are simply destroyed in turn.
  std::unique_ptr<TfMain> w_;

  // Reads the model and not the widget. A test that wants to know what the pane itself would save
  // asks Memo1->bytes() instead.
  std::string leftBytes() const { return *w_->model().pane(Side::Left).bytes(); }
  std::string rightBytes() const { return *w_->model().pane(Side::Right).bytes(); }

  // Makes a pane that is not shown, which is enough for keys, text and scroll bars. The fixed size
  // matters to the scrolling tests: a thousand lines cannot fit in 200 pixels, nor 400 letters in
  // 300. Tests that use the mouse show the pane themselves.
  static std::unique_ptr<PaneEdit> paneWith(const std::string& bytes, bool readOnly = false) {
    auto pane = std::make_unique<PaneEdit>();
    pane->setReadOnly(readOnly);
    pane->resize(300, 200);
    pane->setText(Text(bytes));
    return pane;
  }

  void chooseInDialog(const QString& path) {
    // The answer has to be in place before the click, because the click asks for it at once.
    shell_->nextChoice = path;
    w_->FileNameEdit1->browseButton()->click();
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    oldCwd_ = QDir::currentPath();
    // Entered before the window is built, so that nothing the window does with relative names can
    // touch the folder the tests were started from.
    QDir::setCurrent(dir_->path());
    shell_ = std::make_unique<FakeShell>();
    w_ = std::make_unique<TfMain>(*shell_);
  }

  void cleanup() {
    // The window goes while its shell and folder still exist. It may be gone already, as after the
    // test with the huge line, and then reset() does nothing.
    w_.reset();
    // Left before the removal, so the process does not stand in a folder that is about to
    // disappear.
    QDir::setCurrent(oldCwd_);
    // Qt does not see names that are not UTF-8, so it could not remove them.
    std::error_code ec;
    // The overload with an error code reports trouble without throwing, so a failed removal does
    // not end the run. It needs the path from dir_, hence the reset only afterwards.
    std::filesystem::remove_all(std::filesystem::path(dir_->path().toStdString()), ec);
    dir_.reset();
  }

  // ---- Windows-1251

  void windows1251AgreesWithTheSystemsCodec() {
    // Python's cp1251 codec, or glibc's iconv: two tables written by others.
    QString reference;
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    const QString iconv = QStandardPaths::findExecutable(QStringLiteral("iconv"));
    // Python is tried first because it can name the byte without a character by itself; iconv
    // needs that byte kept out of its input and put back into the result.
    if (!python.isEmpty()) {
      QProcess p;
      // The script prints one field for each byte from 0x80 to 0xFF, four hex digits and a space:
      // 0xC0 gives "0410 ". A byte the codec refuses gives "---- ", so a field's place still tells
      // its byte.
      p.start(python, {QStringLiteral("-c"),
                       QStringLiteral("import sys\n"
                                      "for b in range(0x80, 0x100):\n"
                                      "  try: sys.stdout.write('%04X ' % ord(bytes([b]).decode('cp1251')))\n"
                                      "  except UnicodeDecodeError: sys.stdout.write('---- ')\n")});
      QVERIFY(p.waitForFinished(30000));
      reference = QString::fromLatin1(p.readAllStandardOutput());
    } else if (!iconv.isEmpty()) {
      // iconv stops at a byte without a character, so 0x98 is left out of its input.
      QByteArray input;
      for (int b = 0x80; b < 0x100; ++b)
        if (b != 0x98) input.append(static_cast<char>(b));
      QProcess p;
      p.start(iconv, {QStringLiteral("-f"), QStringLiteral("WINDOWS-1251"), QStringLiteral("-t"),
                      QStringLiteral("UTF-8")});
      p.write(input);
      // iconv reads until its input ends. With the channel left open it would go on waiting, and
      // waitForFinished would run into its 30 seconds.
      p.closeWriteChannel();
      QVERIFY(p.waitForFinished(30000));
      const QString out = QString::fromUtf8(p.readAllStandardOutput());
      // Counts the characters iconv returned, 127 for 128 bytes, and moves on only when one is
      // taken. Byte 0x97 takes number 23, 0x98 takes none, and 0x99 takes number 24, where b -
      // 0x80 would already say 25.
      qsizetype k = 0;
      for (int b = 0x80; b < 0x100; ++b)
        reference += b == 0x98 ? QStringLiteral("---- ")
                               : QStringLiteral("%1 ").arg(out.at(k++).unicode(), 4, 16, QLatin1Char('0')).toUpper();
    } else {
      // With no second table to compare with, the test is reported as skipped and not as passed.
      QSKIP("neither python3 nor iconv is installed");
    }
    const QStringList expected = reference.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Checked before the loop indexes by b - 0x80: a tool that failed or printed too little is
    // caught here, not by reading past the end of the list.
    QCOMPARE(expected.size(), 128);
    for (int b = 0x80; b < 0x100; ++b) {
      const QString want = expected.at(b - 0x80);
      // The one byte Windows-1251 leaves without a character shows as the C1 control
      // of the same number, as Windows itself converts it.
      const char16_t mine = koordel::ui::windows1251(static_cast<unsigned char>(b));
      const char16_t theirs = want == QLatin1String("----") ? char16_t(b) : char16_t(want.toUShort(nullptr, 16));
      // The comparison below shows two code points as plain numbers and not which byte they belong
      // to, so the byte is printed before the test stops.
      if (mine != theirs) qWarning("byte %02X: U+%04X here, U+%04X there", b, unsigned(mine), unsigned(theirs));
      QCOMPARE(unsigned(mine), unsigned(theirs));
    }
  }

  // The letters from А to я fill 0xC0 to 0xFF without a gap, and the first two rows hold the ends
  // of that block. The other rows lie outside it, where no simple offset gives the character.
  void windows1251TrickyBytes_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("shown");
    QTest::newRow("first capital") << 0xC0 << QStringLiteral("А");
    QTest::newRow("last small letter") << 0xFF << QStringLiteral("я");
    QTest::newRow("capital Yo is outside the alphabet block") << 0xA8 << QStringLiteral("Ё");
    QTest::newRow("small yo is outside the alphabet block") << 0xB8 << QStringLiteral("ё");
    QTest::newRow("numero sign") << 0xB9 << QStringLiteral("№");
    QTest::newRow("euro, not the Latin-1 control") << 0x88 << QStringLiteral("€");
    QTest::newRow("no-break space") << 0xA0 << QString(QChar(0x00A0));
    QTest::newRow("Serbian Dje at the start of the range") << 0x80 << QStringLiteral("Ђ");
    QTest::newRow("Ukrainian yi at the end of the range") << 0xBF << QStringLiteral("ї");
    QTest::newRow("Ukrainian Ie") << 0xAA << QStringLiteral("Є");
    QTest::newRow("Ukrainian Ghe with upturn") << 0xA5 << QStringLiteral("Ґ");
    QTest::newRow("em dash") << 0x97 << QStringLiteral("—");
    QTest::newRow("undefined byte keeps its number") << 0x98 << QString(QChar(0x0098));
  }

  void windows1251TrickyBytes() {
    QFETCH(int, byte);
    QFETCH(QString, shown);
    // A single byte from 0x80 up is never valid UTF-8, so shownText has to fall back to
    // Windows-1251 for every row.
    const std::string bytes(1, static_cast<char>(byte));
    QCOMPARE(koordel::ui::shownText(bytes), shown);
    // and back: a line the user edits writes the byte again
    std::string back;
    QVERIFY(koordel::ui::appendWindows1251(shown, back));
    QCOMPARE(raw(back), raw(bytes));
  }

  // The way back for the whole upper half, 0x98 included: it is shown as U+0098, and U+0098 must
  // become 0x98 again, or an edited line would lose the byte.
  void everyWindows1251CharacterEncodesToItsByte() {
    for (int b = 0x80; b < 0x100; ++b) {
      std::string back;
      QVERIFY(koordel::ui::appendWindows1251(QString(QChar(koordel::ui::windows1251(static_cast<unsigned char>(b)))), back));
      QCOMPARE(raw(back), QByteArray(1, static_cast<char>(b)));
    }
    // appendWindows1251 adds to what the string already holds. The first four characters here have
    // a byte and only the check mark has none, so the call must answer false and leave "kept"
    // without a half-written tail.
    std::string none = "kept";
    QVERIFY(!koordel::ui::appendWindows1251(QStringLiteral("Tест✓"), none));
    QCOMPARE(raw(none), QByteArray("kept"));
  }

  // shownText decides sequence by sequence: a valid UTF-8 sequence becomes its character, and a
  // byte that belongs to none becomes its Windows-1251 letter. A pane is stricter and settles on
  // one reading for its whole text.
  void bytesAreShownReadably_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ASCII") << QByteArray("pt1 1.000 2.000") << QStringLiteral("pt1 1.000 2.000");
    QTest::newRow("UTF-8 Cyrillic") << QByteArray("Пункт") << QStringLiteral("Пункт");
    QTest::newRow("Windows-1251 word") << raw(kTest1251) << QStringLiteral("Тест");
    QTest::newRow("UTF-8 and Windows-1251 on one line") << QByteArray("Ж \xD2") << QStringLiteral("Ж Т");
    // 0xD2 wants a continuation byte and gets 0xD0, so it stands alone as "Т". Reading goes on at
    // the very next byte, and 0xD0 0x96 is still found as "Ж"; skipping two bytes after the bad
    // lead would lose it.
    QTest::newRow("a lead byte without its tail, then a valid pair") << QByteArray("\xD2\xD0\x96")
                                                                     << QStringLiteral("ТЖ");
    // By its bits alone this pair would be U+0000. UTF-8 allows only the shortest form, so both
    // bytes count as Windows-1251 letters; the next two rows test the same rule.
    QTest::newRow("overlong two-byte form") << QByteArray("\xC0\x80", 2) << QStringLiteral("АЂ");
    QTest::newRow("overlong C1 lead") << QByteArray("\xC1\xBF") << QStringLiteral("Бї");
    QTest::newRow("overlong three-byte form") << QByteArray("\xE0\x80\x80") << QStringLiteral("аЂЂ");
    // The three bytes would make U+D800, half of a surrogate pair and no character of its own.
    // They are shown as three letters, the middle one being the no-break space.
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << QStringLiteral("н\u00A0Ђ");
    // Would be U+110000, one past the last code point. The row "largest code point" holds the
    // other side of that border.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QStringLiteral("фђЂЂ");
    QTest::newRow("sequence cut by the end") << QByteArray("a\xD0") << QStringLiteral("aР");
    QTest::newRow("four-byte sequence") << QByteArray("\xF0\x9F\x98\x80") << QStringLiteral("\U0001F600");
    QTest::newRow("lone continuation byte") << QByteArray("\x80") << QStringLiteral("Ђ");
    QTest::newRow("largest code point") << QByteArray("\xF4\x8F\xBF\xBF") << QString::fromUcs4(U"\U0010FFFF");
  }

  void bytesAreShownReadably() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const std::string s = bytes.toStdString();
    QCOMPARE(koordel::ui::shownText(s), shown);
    // The length counts UTF-16 units, as QString does: the four bytes F0 9F 98 80 are one
    // character but have the length 2.
    QCOMPARE(koordel::ui::shownLength(s), shown.size());
  }

  // A pane reads its whole text by one code page: the bytes of a UTF-8 letter in a file
  // that is not UTF-8 are the Windows-1251 letters they are there, on screen and for a
  // screen reader alike.
  void aPaneReadsItsWholeTextByOneCodePage_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    // The literal is split because a hex escape takes every hex digit that follows: "\xB91" would
    // be read as one number, not as 0xB9 and the digit 1.
    const QByteArray utf8Line = "\xD0\xB9" "1 1 2 3";  // "й1 1 2 3" in UTF-8
    QTest::newRow("UTF-8 throughout") << (utf8Line + "\r\n\xD0\xA2\xD0\xB5\r\n")
                                      << QStringLiteral("й1 1 2 3\nТе\n");
    // The first line is the same as in the row above and valid by itself, yet the second line
    // makes the whole text Windows-1251. So 0xD0 0xB9 is now "Р№" and no longer "й".
    QTest::newRow("a Windows-1251 line elsewhere") << (utf8Line + "\r\n" + raw(kTest1251) + "\r\n")
                                                   << QStringLiteral("Р№1 1 2 3\nТест\n");
    QTest::newRow("one byte that is no UTF-8, at the very end") << (utf8Line + "\r\nx\xFF")
                                                                 << QStringLiteral("Р№1 1 2 3\nxя");
    QTest::newRow("a sequence cut short") << (utf8Line + "\r\n\xD0") << QStringLiteral("Р№1 1 2 3\nР");
    QTest::newRow("plain ASCII") << QByteArray("pt 1 2 3\r\n") << QStringLiteral("pt 1 2 3\n");
  }

  void aPaneReadsItsWholeTextByOneCodePage() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    auto pane = paneWith(bytes.toStdString());
    QCOMPARE(pane->toPlainText(), shown);
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(pane.get())->textInterface();
    // A line end counts as one character although it is two bytes. The first row has 17 bytes and
    // 12 characters: eight and a line end, then two and a line end.
    QCOMPARE(text->characterCount(), shown.size());
    QCOMPARE(text->text(0, text->characterCount()), shown);
    // What is shown is saved as it came.
    QCOMPARE(raw(pane->bytes()), bytes);
  }

  void linesAddedThatAreNotUtf8TurnTheWholePaneToWindows1251() {
    auto pane = paneWith("\xD0\xB9\r\n", true);
    QCOMPARE(pane->lineText(0), QStringLiteral("й"));
    // The new text begins with the old one, the case in which a pane keeps its view. The bytes of
    // the first line have not changed, but their reading has, so a line already shown must be read
    // anew.
    pane->setText(Text("\xD0\xB9\r\n" + kTest1251 + "\r\n"));
    QCOMPARE(pane->lineText(0), QStringLiteral("Р№"));
    QCOMPARE(pane->lineText(1), QStringLiteral("Тест"));
    // Two letters and a line end, then four letters and a line end. A count kept from the UTF-8
    // reading would give one less.
    QCOMPARE(QAccessible::queryAccessibleInterface(pane.get())->textInterface()->characterCount(), 8);
  }

  // ---- Lines and edits

  void linesFollowTheLineEnds() {
    PaneLines lines;
    // Even with no text there is one empty line, so a cursor at {0, 0} has a line to stand on.
    QCOMPARE(lines.count(), 1);
    lines.reset(Text("a\r\nb\r\n"));
    QCOMPARE(lines.count(), 3);  // an empty line after the last line end
    QCOMPARE(lines.line(1), QStringLiteral("b"));
    QCOMPARE(lines.line(2), QString());
    lines.reset(Text("a\r\nlast without end"));
    QCOMPARE(lines.count(), 2);
    QCOMPARE(lines.line(1), QStringLiteral("last without end"));
    QCOMPARE(raw(lines.bytes()), QByteArray("a\r\nlast without end"));
  }

  // Each row replaces the text between from and to with typed and gives the bytes expected
  // afterwards. Positions count shown characters and not bytes, so they depend on how the whole
  // text is read.
  void editsKeepTheBytesOfUntouchedLines_data() {
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<TextPos>("from");
    QTest::addColumn<TextPos>("to");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");
    const QByteArray mixed = "\xD2\xEE\xF7\xEA\xE0 \xD0\x96 1 2 3\r\n";  // Windows-1251 and a UTF-8 "Ж"
    QTest::newRow("a Windows-1251 line stays Windows-1251")
        << raw(kTest1251 + "\r\n") << TextPos{0, 4} << TextPos{0, 4} << QStringLiteral("ы")
        << raw(kTest1251 + "\xFB\r\n");
    QTest::newRow("a UTF-8 line stays UTF-8")
        << QByteArray("Тест\r\n") << TextPos{0, 4} << TextPos{0, 4} << QStringLiteral("ы") << QByteArray("Тесты\r\n");
    // The line cannot stay in Windows-1251, so all of it is written anew: four letters of one byte
    // each become eight bytes, and the check mark adds three.
    QTest::newRow("a character Windows-1251 lacks makes the line UTF-8")
        << raw(kTest1251 + "\r\n") << TextPos{0, 4} << TextPos{0, 4} << QStringLiteral("✓")
        << QByteArray("Тест✓\r\n");
    // The line typed at, "abc", is plain ASCII and does not tell the encoding. The other line
    // makes the pane Windows-1251, so "Ж" is written as 0xC6.
    QTest::newRow("a new line in a Windows-1251 pane is Windows-1251")
        << raw(kTest1251 + "\r\nabc\r\n") << TextPos{1, 3} << TextPos{1, 3} << QStringLiteral("\nЖ")
        << raw(kTest1251 + "\r\nabc\r\n\xC6\r\n");
    // A text of ASCII alone is valid UTF-8 and counts as such, so the new line gets the two bytes
    // of "Ж".
    QTest::newRow("a new line in a UTF-8 pane is UTF-8")
        << QByteArray("abc\r\n") << TextPos{0, 3} << TextPos{0, 3} << QStringLiteral("\nЖ")
        << QByteArray("abc\r\nЖ\r\n");
    QTest::newRow("a line of two encodings survives an edit elsewhere")
        << (mixed + "x\r\n") << TextPos{1, 1} << TextPos{1, 1} << QStringLiteral("y") << (mixed + "xy\r\n");
    QTest::newRow("a new line before a line keeps that line")
        << (mixed + "x\r\n") << TextPos{0, 0} << TextPos{0, 0} << QStringLiteral("\n") << ("\r\n" + mixed + "x\r\n");
    // Column 14 is the end of the line. The text is not UTF-8 as a whole, so the two bytes of "Ж"
    // count as two characters: 5 letters, a space, 2, and the 6 of " 1 2 3".
    QTest::newRow("a new line after a line keeps that line")
        << mixed << TextPos{0, 14} << TextPos{0, 14} << QStringLiteral("\n") << (mixed.chopped(2) + "\r\n\r\n");
    QTest::newRow("joining two lines writes the line they make")
        << raw(kTest1251 + "\r\n" + kTochka1251 + "\r\n") << TextPos{0, 4} << TextPos{1, 0} << QString()
        << raw(kTest1251 + kTochka1251 + "\r\n");
    // The range runs from the end of "a" to the end of the next line and so takes one line end and
    // the word. What is left of the two lines is "a", with the line end of the second.
    QTest::newRow("deleting a line leaves the others")
        << raw("a\r\n" + kTest1251 + "\r\nc") << TextPos{0, 1} << TextPos{1, 4} << QString()
        << QByteArray("a\r\nc");
    // The first typed line joins what is left before the selection, "Т" and "1", and the last one
    // joins what is left after it, "3" and "z". Only the line between them is wholly new.
    QTest::newRow("pasted lines over a selection")
        << raw(kTest1251 + "\r\nzz\r\n") << TextPos{0, 1} << TextPos{1, 1} << QStringLiteral("1\n2\n3")
        << raw("\xD2" "1\r\n2\r\n3z\r\n");
  }

  void editsKeepTheBytesOfUntouchedLines() {
    QFETCH(QByteArray, original);
    QFETCH(TextPos, from);
    QFETCH(TextPos, to);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    PaneLines lines;
    lines.reset(Text(original.toStdString()));
    // Works on the lines without a widget, so a failure here points to the storage and not to the
    // handling of keys.
    lines.replace(from, to, typed);
    QCOMPARE(raw(lines.bytes()), saved);
  }

  void undoingAnEditByHandGivesTheBytesBack() {
    const std::string original = kTochka1251 + " \xD0\x96 1 2 3\r\n" + kTest1251 + "\r\n";
    auto pane = paneWith(original);
    // type at the end of the first line, then take it back
    QTest::keyClick(pane.get(), Qt::Key_End);
    // The line is written anew with each key, so getting the old bytes back does not come from
    // leaving it alone. It works because each shown letter encodes to the byte it was read from:
    // "Р–" gives 0xD0 0x96 again.
    QTest::keyClicks(pane.get(), QStringLiteral("xyz"));
    // Not UTF-8 as a whole, the text shows the bytes of "Ж" as the two letters they are
    // in Windows-1251.
    QCOMPARE(pane->lineText(0), QStringLiteral("Точка Р– 1 2 3xyz"));
    for (int i = 0; i < 3; ++i) QTest::keyClick(pane.get(), Qt::Key_Backspace);
    QCOMPARE(raw(pane->bytes()), raw(original));
    // a line split by Enter and joined again by Delete is the line it was
    QTest::keyClick(pane.get(), Qt::Key_Home);
    QTest::keyClick(pane.get(), Qt::Key_Right);
    QTest::keyClick(pane.get(), Qt::Key_Right);
    // The cursor stands at column 2, so Enter makes "То" and the rest, starting with "чка". Two
    // lines and the empty one after the last line end become four.
    QTest::keyClick(pane.get(), Qt::Key_Return);
    QCOMPARE(pane->lineCount(), 4);
    // After Enter the cursor is at the start of the new line, where Backspace has no character to
    // take and removes the line end before it.
    QTest::keyClick(pane.get(), Qt::Key_Backspace);
    QCOMPARE(raw(pane->bytes()), raw(original));
  }

  void typingEditsWhereTheCursorIs() {
    auto pane = paneWith("ab cd\r\nef\r\n");
    QSignalSpy edited(pane.get(), &PaneEdit::edited);
    QTest::keyClick(pane.get(), Qt::Key_End);
    QTest::keyClick(pane.get(), Qt::Key_Backspace, Qt::ControlModifier);  // the word before
    type(pane.get(), QStringLiteral("Ж"));
    QTest::keyClick(pane.get(), Qt::Key_Down);
    QCOMPARE(pane->cursorPos(), (TextPos{1, 2}));
    QTest::keyClick(pane.get(), Qt::Key_Backspace);
    QTest::keyClick(pane.get(), Qt::Key_Delete);  // joins the empty last line
    QTest::keyClick(pane.get(), Qt::Key_Return);
    QCOMPARE(raw(pane->bytes()), QByteArray("ab Ж\r\ne\r\n"));
    // Five edits: the word, the letter, the "f", the joined line end and Enter. Moving the cursor
    // emits nothing, and deleting a word is one edit, not one for each letter.
    QCOMPARE(edited.count(), 5);
    // nothing to delete at the very start
    QTest::keyClick(pane.get(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(pane.get(), Qt::Key_Backspace);
    QCOMPARE(edited.count(), 5);
  }

  void pasteTakesAnyLineEnds() {
    auto pane = paneWith("ab");
    // All three kinds of line end in one string. Each becomes a single break, and the pane writes
    // them all as "\r\n"; taking "\r\n" for two breaks would add an empty line after "1".
    QGuiApplication::clipboard()->setText(QStringLiteral("1\r\n2\r3\n4"));
    QTest::keyClick(pane.get(), Qt::Key_Right);
    QTest::keyClick(pane.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(raw(pane->bytes()), QByteArray("a1\r\n2\r\n3\r\n4b"));
    // The cursor ends behind the last pasted character, the "4", and before the "b" that stood to
    // its right.
    QCOMPARE(pane->cursorPos(), (TextPos{3, 1}));
    // cut takes the selection to the clipboard
    QTest::keyClick(pane.get(), Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(pane.get(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("4"));
    QCOMPARE(raw(pane->bytes()), QByteArray("a1\r\n2\r\n3\r\nb"));
  }

  void theKeyboardSelectsAndCopies() {
    auto pane = paneWith("abc\r\n" + kTest1251 + "\r\n", true);
    QTest::keyClick(pane.get(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(pane.get(), Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(pane->selectedText(), QStringLiteral("ab"));
    // From {0, 2} Down leads to {1, 2} while the other end stays at {0, 0}, so the selection takes
    // the rest of the first line, its line end and two letters.
    QTest::keyClick(pane.get(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(pane->selectedText(), QStringLiteral("abc\nТе"));
    QTest::keyClick(pane.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc\nТе"));
    // a move without Shift folds the selection
    QTest::keyClick(pane.get(), Qt::Key_Left);
    QVERIFY(!pane->hasSelection());
    QCOMPARE(pane->cursorPos(), (TextPos{0, 0}));
    QTest::keyClick(pane.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pane.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc\nТест\n"));
    // Selecting everything puts the fixed end at the start and the cursor at the end of the text.
    // Taking the cursor back to the start therefore leaves nothing between them.
    QTest::keyClick(pane.get(), Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(pane->selectedText(), QString());
  }

  void upAndDownKeepTheColumn() {
    auto pane = paneWith("abcdef\r\nx\r\nabcdef");
    QTest::keyClick(pane.get(), Qt::Key_End);
    QTest::keyClick(pane.get(), Qt::Key_Down);
    QCOMPARE(pane->cursorPos(), (TextPos{1, 1}));
    QTest::keyClick(pane.get(), Qt::Key_Down);
    QCOMPARE(pane->cursorPos(), (TextPos{2, 6}));
    // There is no line below the last one, so the cursor stays where it is.
    QTest::keyClick(pane.get(), Qt::Key_Down);
    QCOMPARE(pane->cursorPos(), (TextPos{2, 6}));
    QTest::keyClick(pane.get(), Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(pane->cursorPos(), (TextPos{2, 0}));
  }

  void theMouseSelects() {
    auto pane = paneWith("first line\r\nsecond line\r\nthird", true);
    pane->show();
    // Mouse events are aimed at places on the viewport, so the test waits until the window is
    // really up and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    QWidget* view = pane->viewport();
    // A point one pixel inside the character and halfway down its line. On the very edge, rounding
    // could give the neighbouring character or line.
    auto at = [&](TextPos p) { return pane->characterRect(p).topLeft() + QPoint(1, pane->characterRect(p).height() / 2); };
    QTest::mouseClick(view, Qt::LeftButton, {}, at({1, 3}));
    QCOMPARE(pane->cursorPos(), (TextPos{1, 3}));
    // Press, move and release go out as separate events, so the selection comes from the drag: the
    // press fixes one end at {0, 6} and the release leaves the other at {2, 2}.
    QTest::mousePress(view, Qt::LeftButton, {}, at({0, 6}));
    QTest::mouseMove(view, at({2, 2}));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at({2, 2}));
    QCOMPARE(pane->selectedText(), QStringLiteral("line\nsecond line\nth"));
    // Shift and a click stretch the selection
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, at({2, 4}));
    QCOMPARE(pane->selectedText(), QStringLiteral("line\nsecond line\nthir"));
    // Column 8 is the "i" of "line", as "second " takes columns 0 to 6. The double click takes the
    // whole word round it and drops the old selection.
    QTest::mouseDClick(view, Qt::LeftButton, {}, at({1, 8}));
    QCOMPARE(pane->selectedText(), QStringLiteral("line"));
  }

  void aReadOnlyPaneTakesNoEdits() {
    const std::string bytes = "keep\r\n" + kTest1251;
    auto pane = paneWith(bytes, true);
    QSignalSpy edited(pane.get(), &PaneEdit::edited);
    // Something has to be there to paste, or the paste below would change nothing even in a pane
    // that takes edits.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClicks(pane.get(), QStringLiteral("xyz"));
    QTest::keyClick(pane.get(), Qt::Key_Return);
    QTest::keyClick(pane.get(), Qt::Key_Delete);
    QTest::keyClick(pane.get(), Qt::Key_V, Qt::ControlModifier);
    // Selecting still works in a read-only pane. It also gives Cut and Backspace a whole text to
    // remove, and the last check finds that selection still in place.
    QTest::keyClick(pane.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pane.get(), Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(pane.get(), Qt::Key_Backspace);
    // The refusal holds for a call from code as well as for keys, so it cannot rest on the key
    // handling alone.
    pane->insertText(QStringLiteral("by code"));
    QCOMPARE(edited.count(), 0);
    QCOMPARE(raw(pane->bytes()), raw(bytes));
    QCOMPARE(pane->selectedText(), QStringLiteral("keep\nТест"));
  }

  void linesOnlyAddedKeepTheView() {
    std::string list;
    for (int i = 0; i < 1000; ++i) list += "line " + std::to_string(i) + "\r\n";
    auto pane = paneWith(list, true);
    pane->setCursorPos({500, 2});
    const std::int64_t first = pane->firstVisibleLine();
    // If the view already stood at the top, finding it unmoved after setText would prove nothing.
    QVERIFY(first > 0);
    pane->setText(Text(list + "\r\n- Всего пунктов: 1000\r\n"));
    QCOMPARE(pane->firstVisibleLine(), first);
    QCOMPARE(pane->cursorPos(), (TextPos{500, 2}));
    QCOMPARE(pane->lineText(1001), QStringLiteral("- Всего пунктов: 1000"));
    // another text starts from the top
    pane->setText(Text("other\r\n" + list));
    QCOMPARE(pane->firstVisibleLine(), 0);
    QCOMPARE(pane->cursorPos(), (TextPos{0, 0}));
  }

  void aPaneKeptInAFileStaysAsItWas() {
    // The model keeps a pane's text in a file once an action is done: the widget takes
    // it from there with its view, cursor and selection, and shows and gives back the
    // very bytes, Windows-1251 letters included.
    std::string list;
    for (int i = 0; i < 1000; ++i) list += kTochka1251 + std::to_string(i) + " 1 2 3\r\n";
    koordel::ScratchDir dir;
    koordel::model::PaneText model;
    model.fill(Text(list));
    PaneEdit edit;
    edit.resize(300, 200);
    koordel::ui::PaneView view(&edit, [] {});
    view.show(model);
    edit.setCursorPos({500, 2});
    // With true the cursor moves and the other end stays, so this selects from {500, 2} to {501,
    // 4}.
    edit.setCursorPos({501, 4}, true);
    const PaneEdit::View before = edit.view();
    const QString selected = edit.selectedText();
    model.keep(koordel::engine::keptLater(model.bytes(), dir.file("pane")));
    QVERIFY(model.bytes().view() == list);  // waits for the file
    view.show(model);
    // The bytes alone would be equal even if the pane still held its old copy. This shows that it
    // now works on the text kept in the file.
    QVERIFY(edit.lines().original().kept());
    QCOMPARE(edit.view().top, before.top);
    QCOMPARE(edit.cursorPos(), before.cursor);
    QCOMPARE(edit.selectedText(), selected);
    QCOMPARE(edit.lineText(7), QStringLiteral("Точка7 1 2 3"));
    QCOMPARE(raw(edit.bytes()), raw(list));
    // Other bytes are not taken for the same.
    QVERIFY(!edit.takeSame(Text(list + "x")));
    QCOMPARE(raw(edit.bytes()), raw(list));
    // Let go while an action runs, the pane comes back from the file where it was.
    view.letGo();
    // After letGo the pane is like an empty one, with a single line. The place and the selection
    // still have to come back with the next show, so they must outlive the text.
    QCOMPARE(edit.lineCount(), 1);
    view.show(model);
    QCOMPARE(edit.view().top, before.top);
    QCOMPARE(edit.selectedText(), selected);
    QCOMPARE(raw(edit.bytes()), raw(list));
  }

  void aLongListScrollsToItsEnd() {
    std::string list;
    for (int i = 0; i < 200000; ++i) list += "pt" + std::to_string(i) + " 117564.952   -3743.873 217.120\r\n";
    auto pane = paneWith(list);
    QCOMPARE(pane->lineCount(), 200001);
    QTest::keyClick(pane.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(pane->cursorPos(), (TextPos{200000, 0}));
    // The first line in view and the number of lines that fit add up to the line count, so the
    // last line sits at the bottom with no empty space below it.
    QCOMPARE(pane->firstVisibleLine() + pane->visibleLines(), 200001);
    QCOMPARE(pane->lineText(199999), QStringLiteral("pt199999 117564.952   -3743.873 217.120"));
    QTest::keyClick(pane.get(), Qt::Key_PageUp);
    // A page is as many lines as fit in the view, counted from the last line, 200000.
    QCOMPARE(pane->cursorPos().line, 200000 - pane->visibleLines());
    // an edit in the middle changes that line only
    pane->setCursorPos({100000, 0});
    QTest::keyClicks(pane.get(), QStringLiteral("x"));
    const std::string saved = pane->bytes();
    const std::size_t at = list.find("pt100000 ");
    // Line i holds "pt" and i, so the place of the typed "x" can be found in the source text.
    // Everything on either side of it is compared byte for byte.
    QCOMPARE(raw(saved), raw(list.substr(0, at) + "x" + list.substr(at)));
  }

  void longLinesScrollSideways() {
    auto pane = paneWith(std::string(400, 'w') + "\r\nshort");
    QVERIFY(pane->horizontalScrollBar()->maximum() > 0);
    QCOMPARE(pane->horizontalScrollBar()->value(), 0);
    QTest::keyClick(pane.get(), Qt::Key_End);
    QVERIFY(pane->horizontalScrollBar()->value() > 0);
    // Moving the bar is not enough: it must have moved far enough for the cursor to be inside the
    // visible part.
    QVERIFY(pane->viewport()->rect().contains(pane->cursorRect().topLeft()));
    QTest::keyClick(pane.get(), Qt::Key_Home);
    QCOMPARE(pane->horizontalScrollBar()->value(), 0);
  }

  void aLongLineIsShownCutAndKeptWhole() {
    // A line longer than is laid out shows its start and the mark; the cursor, the
    // keys and the bytes still reach all of it.
    const auto most = static_cast<qsizetype>(koordel::model::kShownMost);
    // The line passes the limit by 1003 characters, 1000 letters and "end", so the closing word
    // lies wholly in the part that is not laid out.
    const std::string line = std::string(static_cast<std::size_t>(most) + 1000, 'w') + "end";
    auto pane = paneWith(line + "\r\nshort");
    pane->show();
    QVERIFY(!pane->grab().isNull());  // painted, mark and all
    // The length is that of the line itself and not of the part shown. The cursor, the selection
    // and the edits below all count by it.
    QCOMPARE(pane->lines().lineLength(0), most + 1003);
    QTest::keyClick(pane.get(), Qt::Key_End);
    QCOMPARE(pane->cursorPos(), (TextPos{0, most + 1003}));
    QVERIFY(pane->horizontalScrollBar()->value() > 0);
    QVERIFY(pane->viewport()->rect().contains(pane->cursorRect().topLeft()));
    // one step left from the end stands before the mark, one right goes back after it
    QTest::keyClick(pane.get(), Qt::Key_Left);
    QCOMPARE(pane->cursorPos(), (TextPos{0, most}));
    QTest::keyClick(pane.get(), Qt::Key_Right);
    QCOMPARE(pane->cursorPos(), (TextPos{0, most + 1003}));
    QTest::keyClick(pane.get(), Qt::Key_Down);
    QCOMPARE(pane->cursorPos().line, 1);
    // typed at the end of the line, it goes after the very last byte
    pane->setCursorPos({0, most + 1003});
    QTest::keyClicks(pane.get(), QStringLiteral("X"));
    QCOMPARE(raw(pane->bytes()), raw(line + "X\r\nshort"));
    QTest::keyClick(pane.get(), Qt::Key_Backspace);
    QCOMPARE(raw(pane->bytes()), raw(line + "\r\nshort"));
    // selected whole, it copies whole
    pane->selectAll();
    // The whole first line, one character for the line end and the five of "short".
    QCOMPARE(pane->selectedText().size(), most + 1003 + 1 + 5);
  }

  void aLineOfHundredsOfMegabytesLoadsAndStaysWhole() {
    // A file of 300 MB without a line end: the window shows it, and the backup the load
    // writes holds every byte of it. Written beside the test program, not in a folder
    // that may live in memory, and removed at the end.
    QTemporaryDir big(QCoreApplication::applicationDirPath() + QStringLiteral("/big-line-XXXXXX"));
    QVERIFY(big.isValid());
    QDir::setCurrent(big.path());
    constexpr std::size_t kSize = std::size_t{300} << 20;
    std::string chunk;
    for (int i = 0; chunk.size() < (std::size_t{1} << 20); ++i) chunk += "pt" + std::to_string(i) + " 1.5 2.5 3 ";
    // Cut to exactly 1 MiB, so that 300 writes give exactly kSize bytes, 314572800; "tail" then
    // makes a last piece that is shorter than a chunk.
    chunk.resize(std::size_t{1} << 20);
    {
      // The block closes the stream, so the file is complete on disk before the window loads it.
      std::ofstream out("line.txt", std::ios::binary);
      for (std::size_t at = 0; at < kSize; at += chunk.size()) out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      out.write("tail", 4);
      QVERIFY(bool(out));
    }
    w_->show();
    w_->FileNameEdit1->setText(QStringLiteral("line.txt"));
    w_->button("Button1")->click();
    QVERIFY(shell_->failures.isEmpty());
    QCOMPARE(w_->Memo1->lineCount(), 1);
    QCOMPARE(w_->Memo1->lines().lineLength(0), static_cast<std::int64_t>(kSize + 4));
    QVERIFY(!w_->grab().isNull());
    QTest::keyClick(w_->Memo1, Qt::Key_End);
    QCOMPARE(w_->Memo1->cursorPos(), (TextPos{0, static_cast<std::int64_t>(kSize + 4)}));
    QVERIFY(!w_->grab().isNull());
    // Asked of the model here and of the widget in the next line: neither may hold only the part
    // that is shown.
    QCOMPARE(leftBytes().size(), kSize + 4);
    QCOMPARE(w_->Memo1->bytes().size(), kSize + 4);
    // the backup is the whole file, byte for byte
    std::ifstream a("line.txt", std::ios::binary), b("line.txt.bak", std::ios::binary);
    QVERIFY(a && b);
    std::string x(chunk.size(), '\0'), y(chunk.size(), '\0');
    std::size_t total = 0;
    // The last read finds 4 bytes and fails, so the stream alone would end the loop too early;
    // gcount() keeps that pass. The next read gets 0 bytes and ends it. Reading piece by piece
    // avoids two more copies of 300 MB.
    while (a.read(x.data(), static_cast<std::streamsize>(x.size())) || a.gcount() > 0) {
      b.read(y.data(), static_cast<std::streamsize>(y.size()));
      QCOMPARE(b.gcount(), a.gcount());
      QVERIFY(std::memcmp(x.data(), y.data(), static_cast<std::size_t>(a.gcount())) == 0);
      total += static_cast<std::size_t>(a.gcount());
    }
    QVERIFY(!b.read(y.data(), 1));
    QCOMPARE(total, kSize + 4);
    a.close();
    b.close();
    // The window goes and the current folder changes before big is destroyed at the end of the
    // function, because its destructor removes the folder.
    w_.reset();
    QDir::setCurrent(dir_->path());
  }

  // ---- In the window

  void panesHaveTheLayoutsLook() {
    for (PaneEdit* pane : {w_->Memo1, w_->Memo2}) {
      QCOMPARE(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
      QCOMPARE(pane->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
      // family() gives the name that was asked for and not the font the system found, so this
      // holds on a machine without Lucida Console too.
      QCOMPARE(pane->font().family(), QStringLiteral("Lucida Console"));
      QCOMPARE(pane->font().pixelSize(), 11);
      QVERIFY(pane->font().fixedPitch());
    }
    QCOMPARE(w_->Memo1->objectName(), QStringLiteral("Memo1"));
    QCOMPARE(w_->Memo2->objectName(), QStringLiteral("Memo2"));
  }

  void tabLeavesTheRightPane() {
    w_->show();
    // Keyboard focus belongs to the active window, so the focus checks below would be unreliable
    // before this.
    QVERIFY(QTest::qWaitForWindowActive(w_.get()));
    w_->Memo2->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), w_->Memo2);
    const std::string before = rightBytes();
    QTest::keyClick(w_->Memo2, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != w_->Memo2);
    QCOMPARE(raw(rightBytes()), raw(before));  // no tab typed
    // Sent to whichever widget got the focus, since the way back starts there. Shift+Tab arrives
    // in Qt as Key_Backtab.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), w_->Memo2);
  }

  void aWindows1251CatalogueIsShownReadablyAndKeepsItsBytes() {
    const std::string catalogue = "2\r\n" + kTochka1251 + " 117564.952 -3743.873 217.120\r\n" + kTest1251 +
                                  " 117568.159 -3734.401 0\r\n";
    QVERIFY(writeRaw("pts.txt", catalogue));
    w_->FileNameEdit1->setText(QStringLiteral("pts.txt"));
    w_->button("Button1")->click();
    QCOMPARE(shell_->failures, QStringList());
    QCOMPARE(w_->Memo1->lineText(1), QStringLiteral("Точка 117564.952 -3743.873 217.120"));
    QCOMPARE(raw(rawBytesOf("pts.txt.bak")), raw(catalogue));
    // click() does nothing on a disabled button, so it is enabled by hand before the press.
    w_->button("Button5")->setEnabled(true);
    w_->button("Button5")->click();
    QCOMPARE(shell_->failures, QStringList());
    QVERIFY(w_->Memo2->lineText(1).startsWith(QStringLiteral("   Точка")));
    // one line typed at, every other line saved as it came
    const std::string converted = rightBytes();
    w_->Memo2->setCursorPos({2, 0});
    QTest::keyClick(w_->Memo2, Qt::Key_End);
    type(w_->Memo2, QStringLiteral(" ок"));
    w_->button("Button4")->click();
    const std::string saved = rawBytesOf("pts.txt_MCK742.txt");
    // The end of the line that holds "Тест", the one End led to. The three typed characters belong
    // just before it, as the bytes 0x20 0xEE 0xEA.
    const std::size_t lineEnd = converted.find("\r\n", converted.find(kTest1251));
    QCOMPARE(raw(saved), raw(converted.substr(0, lineEnd) + " \xEE\xEA" + converted.substr(lineEnd)));
  }

  void aPressKeepsWhatItDoesNotTouch() {
    // The left pane's view and the right pane's typing live through presses that leave
    // those panes alone.
    w_->Memo1->setCursorPos({200, 3});
    w_->Memo1->setCursorPos({202, 1}, true);
    const PaneEdit::View left = w_->Memo1->view();
    // Without a scrolled view the comparison of top after the press would hold for a pane that was
    // reset as well.
    QVERIFY(left.top > 0);
    w_->Memo2->setCursorPos({3, 0});
    QTest::keyClicks(w_->Memo2, QStringLiteral("my note "));
    w_->press(koordel::model::Action::load());  // nothing chosen: only a message
    QCOMPARE(shell_->messages.size(), 1);
    QCOMPARE(w_->Memo1->view().top, left.top);
    QCOMPARE(w_->Memo1->selectedText(), w_->Memo1->lines().text({200, 3}, {202, 1}));
    QCOMPARE(w_->Memo2->lineText(3), QStringLiteral("my note - нажимать на кнопки, которые нажимаются."));
    // "my note " has eight characters, so the cursor is still right behind them. A right pane
    // filled again from the model would have lost both the text and this place.
    QCOMPARE(w_->Memo2->cursorPos(), (TextPos{3, 8}));
    // a press that fills the left pane starts it from the top, and still leaves the right one
    w_->button("Button8")->click();
    QCOMPARE(w_->Memo1->view().top, 0);
    QCOMPARE(w_->Memo1->lineText(0), QStringLiteral("4"));
    QCOMPARE(w_->Memo2->lineText(3), QStringLiteral("my note - нажимать на кнопки, которые нажимаются."));
    QVERIFY(rightBytes().find("my note - ") != std::string::npos);
  }

  void aTypedNameWithAWindows1251ByteOpensTheFile() {
    QVERIFY(writeRaw("pts_\xD2.txt", "1\r\nA 1 2 3\r\n"));
    // The letter typed here is the Cyrillic "Т", and no file has that name in UTF-8. The name is
    // found on disk with the single byte 0xD2.
    type(w_->FileNameEdit1->edit(), QStringLiteral("pts_Т.txt"));
    w_->button("Button1")->click();
    QCOMPARE(shell_->failures, QStringList());
    QCOMPARE(raw(leftBytes()), QByteArray("1\r\nA 1 2 3\r\n"));
    // The backup name is built from the bytes found on disk. Built from the typed text it would
    // carry the two UTF-8 bytes of "Т" instead.
    QVERIFY(rawExists("pts_\xD2.txt.bak"));
    w_->button("Button5")->setEnabled(true);
    w_->button("Button5")->click();
    // the proposed name reads as the chosen one does
    QCOMPARE(w_->FileNameEdit2->Text(), QStringLiteral("pts_Т.txt_MCK742.txt"));
    w_->button("Button4")->click();
    QVERIFY(rawExists("pts_\xD2.txt_MCK742.txt"));
  }

  void aNameChosenInADialogOpensTheFile_data() {
    QTest::addColumn<bool>("absolute");
    QTest::newRow("relative") << false;
    QTest::newRow("absolute") << true;
  }

  void aNameChosenInADialogOpensTheFile() {
    QFETCH(bool, absolute);
    QVERIFY(QDir().mkpath(QStringLiteral("sub")));
    QVERIFY(writeRaw("sub/\xD2\xE5\xF1\xF2.txt", "1\r\nB 4 5 6\r\n"));
    // A second file in the folder that must not be taken for the one chosen.
    QVERIFY(writeRaw("sub/other.txt", "other"));
    // A dialog hands over what Qt makes of the name: U+FFFD for each byte that is not
    // UTF-8. That, and the name as the panes would show it, both find the file.
    const QString folder = absolute ? dir_->path() + QStringLiteral("/sub/") : QStringLiteral("sub/");
    for (const QString& name : {QFile::decodeName("\xD2\xE5\xF1\xF2.txt"), QStringLiteral("Тест.txt")}) {
      chooseInDialog(folder + name);
      w_->button("Button1")->click();
      QCOMPARE(shell_->failures, QStringList());
      QCOMPARE(raw(leftBytes()), QByteArray("1\r\nB 4 5 6\r\n"));
      // Otherwise the second round would find the right text left over from the first, even if its
      // own load had done nothing.
      w_->button("Button8")->click();  // the pane shows something else in between
    }
  }

  void namesAlikeOpenOnlyTheOneMeant() {
    QVERIFY(writeRaw("a\xD2.txt", "T\r\n"));
    QVERIFY(writeRaw("a\xD3.txt", "U\r\n"));
    // Shown by its letter, this file and the first one have the same name, "aТ.txt"; only their
    // bytes differ.
    QVERIFY(writeRaw("aТ.txt", "UTF-8\r\n"));
    // The UTF-8 name comes first, then the Windows-1251 one.
    w_->FileNameEdit1->setText(QStringLiteral("aТ.txt"));
    w_->button("Button1")->click();
    QCOMPARE(raw(leftBytes()), QByteArray("UTF-8\r\n"));
    w_->FileNameEdit1->setText(QStringLiteral("aУ.txt"));
    w_->button("Button1")->click();
    QCOMPARE(raw(leftBytes()), QByteArray("U\r\n"));
    // Two names Qt shows alike: neither is opened.
    w_->FileNameEdit1->setText(QFile::decodeName("a\xD3.txt"));
    w_->button("Button1")->click();
    // The count covers the whole test, so it also shows that the two loads above reported nothing.
    QCOMPARE(shell_->failures.size(), 1);
    QVERIFY(shell_->failures.value(0).startsWith(QStringLiteral("Unable to open file")));
    // The text of the load before is gone, so the pane does not show one file under the name of
    // another.
    QCOMPARE(raw(leftBytes()), QByteArray());
  }

  void nameBytesPartByPart_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII as it is") << QStringLiteral("sub/pts.txt") << QByteArray("sub/pts.txt");
    QTest::newRow("a name that does not exist is UTF-8") << QStringLiteral("нет.txt") << QByteArray("нет.txt");
    // Each part of a path is matched by itself, so one path may mix both encodings. Here the
    // folder is found in UTF-8 and the file in it only as the byte 0xD2.
    QTest::newRow("UTF-8 folder, Windows-1251 file") << QStringLiteral("Папка/Т.txt")
                                                     << QByteArray("Папка/\xD2.txt");
    QTest::newRow("Windows-1251 folder, UTF-8 file") << QStringLiteral("Ж/Ж.txt") << QByteArray("\xC6/Ж.txt");
  }

  void nameBytesPartByPart() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QVERIFY(QDir().mkpath(QStringLiteral("Папка")));
    QVERIFY(writeRaw("Папка/\xD2.txt", "x"));
    // Made with the standard library, because QDir would write the name "Ж" in UTF-8 and the
    // folder has to be the single byte 0xC6.
    QVERIFY(std::filesystem::create_directory("\xC6"));
    QVERIFY(writeRaw("\xC6/Ж.txt", "x"));
    QCOMPARE(raw(koordel::ui::nameBytes(text)), bytes);
  }

  // ---- Accessibility

  void screenReadersSeeTextPanes() {
    QAccessibleInterface* left = QAccessible::queryAccessibleInterface(w_->Memo1);
    QAccessibleInterface* right = QAccessible::queryAccessibleInterface(w_->Memo2);
    QVERIFY(left && right);
    QCOMPARE(left->role(), QAccessible::EditableText);
    QCOMPARE(right->role(), QAccessible::EditableText);
    QVERIFY(left->state().readOnly);
    QVERIFY(!left->state().editable);
    QVERIFY(!right->state().readOnly);
    QVERIFY(right->state().editable);
    QVERIFY(left->state().multiLine && right->state().multiLine);
    QCOMPARE(left->text(QAccessible::Name), QStringLiteral("Memo1"));
    QVERIFY(left->textInterface() && right->textInterface());
    // The left pane offers no interface for editing at all, so a screen reader is not invited to
    // try a change that would be refused.
    QVERIFY(!left->editableTextInterface());
    QVERIFY(right->editableTextInterface());
    // the whole text on request, as shown
    QAccessibleTextInterface* text = right->textInterface();
    // Both sides count line ends as one character. Counting bytes would give a larger number for
    // this text, whose letters take two bytes in UTF-8.
    QCOMPARE(text->characterCount(), w_->Memo2->toPlainText().size());
    QCOMPARE(text->text(0, text->characterCount()),
             QStringLiteral("Порядок работы:\n\n- нажать на кнопку № 1,\n- нажимать на кнопки, которые нажимаются.\n"));
    // The end offset is not included: 16 spaces and the 6 letters of the word make 22.
    QCOMPARE(left->textInterface()->text(0, 22), QStringLiteral("                СПИСОК"));
  }

  void screenReadersReadPieceByPiece_data() {
    QTest::addColumn<int>("offset");
    // The boundary type travels as an int and is cast back in the test, so the enum needs no
    // declaration as a meta-type.
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // "ab cd\nТест\n\ngh": lines at 0, 6, 11, 12
    QTest::newRow("line") << 7 << int(QAccessible::LineBoundary) << QStringLiteral("Тест") << QStringLiteral("ab cd")
                          << QString();
    // Offset 11 is the line end of the empty line itself. The piece there is empty, but it is
    // still a line with neighbours on both sides and is not skipped, unlike in the row for words
    // below.
    QTest::newRow("empty line") << 11 << int(QAccessible::LineBoundary) << QString() << QStringLiteral("Тест")
                                << QStringLiteral("gh");
    QTest::newRow("first line") << 1 << int(QAccessible::LineBoundary) << QStringLiteral("ab cd") << QString()
                                << QStringLiteral("Тест");
    QTest::newRow("word") << 4 << int(QAccessible::WordBoundary) << QStringLiteral("cd") << QStringLiteral("ab")
                          << QStringLiteral("Тест");
    QTest::newRow("word over an empty line") << 13 << int(QAccessible::WordBoundary) << QStringLiteral("gh")
                                             << QStringLiteral("Тест") << QString();
    QTest::newRow("character") << 7 << int(QAccessible::CharBoundary) << QStringLiteral("е") << QStringLiteral("Т")
                               << QStringLiteral("с");
    // Offset 5 lies between "d" at 4 and "Т" at 6: a line end is read as one character of its own,
    // whatever bytes stand for it in the file.
    QTest::newRow("line end as a character") << 5 << int(QAccessible::CharBoundary) << QStringLiteral("\n")
                                             << QStringLiteral("d") << QStringLiteral("Т");
    QTest::newRow("everything") << 3 << int(QAccessible::NoBoundary) << QStringLiteral("ab cd\nТест\n\ngh")
                                << QString() << QString();
  }

  void screenReadersReadPieceByPiece() {
    QFETCH(int, offset);
    QFETCH(int, boundary);
    QFETCH(QString, at);
    QFETCH(QString, before);
    QFETCH(QString, after);
    auto pane = paneWith("ab cd\r\n" + kTest1251 + "\r\n\r\ngh");
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(pane.get())->textInterface();
    const auto type = static_cast<QAccessible::TextBoundaryType>(boundary);
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAtOffset(offset, type, &start, &end), at);
    // The offsets handed back are put to use: a reader that asks for the text between them must
    // get the same piece.
    QCOMPARE(text->text(start, end), at);
    // Without a boundary the piece is the whole text, so there is nothing before or after it to
    // ask for.
    if (type != QAccessible::NoBoundary) {
      QCOMPARE(text->textBeforeOffset(offset, type, &start, &end), before);
      QCOMPARE(text->text(start, end), before);
      QCOMPARE(text->textAfterOffset(offset, type, &start, &end), after);
      QCOMPARE(text->text(start, end), after);
    }
  }

  void screenReadersMoveAndEdit() {
    auto pane = paneWith("ab\r\n" + kTest1251);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(pane.get());
    QAccessibleTextInterface* text = iface->textInterface();
    QTest::keyClick(pane.get(), Qt::Key_Down);
    // "a", "b" and the line end take offsets 0 to 2, so the second line starts at 3, though its
    // first byte is the fifth in the file.
    QCOMPARE(text->cursorPosition(), 3);
    text->setCursorPosition(1);
    QCOMPARE(pane->cursorPos(), (TextPos{0, 1}));
    // Offsets 1 to 6 with the last not included: "b", the line end and three letters, so the
    // selection crosses a line.
    text->setSelection(0, 1, 6);
    QCOMPARE(pane->selectedText(), QStringLiteral("b\nТес"));
    int start = -1;
    int end = -1;
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(start, 1);
    QCOMPARE(end, 6);
    // Offset 3 is the start of the second line. The pane is read as Windows-1251, so the inserted
    // "Ж" is saved as the one byte 0xC6.
    iface->editableTextInterface()->insertText(3, QStringLiteral("Ж"));
    QCOMPARE(raw(pane->bytes()), raw("ab\r\n\xC6" + kTest1251));
    // Takes "a", "b" and the line end, which joins the lines and leaves "ЖТест".
    iface->editableTextInterface()->deleteText(0, 3);
    QCOMPARE(raw(pane->bytes()), raw("\xC6" + kTest1251));
    // what is in view has a place on the screen, and the place gives the character back
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    const QRect r = text->characterRect(2);
    QVERIFY(r.isValid());
    // A point one pixel inside the rectangle must lead back to the same offset, the "е" of
    // "ЖТест".
    QCOMPARE(text->offsetAtPoint(r.topLeft() + QPoint(1, 1)), 2);
  }
};

// Makes the QApplication that widgets need and runs the slots of PanesTest. The include after it
// brings in the meta-object code, which a Q_OBJECT class defined in a .cpp file has to pull in
// itself.
QTEST_MAIN(PanesTest)
#include "panes_qtest.moc"
