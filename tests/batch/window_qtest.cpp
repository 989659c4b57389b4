// koordel-batch against the window itself: the window, driven offscreen, makes its
// files from a list in one folder, koordel-batch from a copy of the list in another,
// and every file must be the same, byte for byte.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "catalogue.h"
#include "ui/FakeShell.h"
#include "ui/TestFiles.h"
#include "ui/FileNameEdit.h"
#include "formats/pane_filter.h"
#include "ui/Main.h"
#include "ui/PaneBytes.h"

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
  void press(koordel::model::Action a) { w_->press(a); }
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
  w->button("Button8")->click();
  return bytesOf(dir.filePath("TEST_CKChel.txt"));
}

// Точка1, Ёлка, ёж, №12 and a name with blanks, in Windows-1251.
const QByteArray kCp1251List =
    "5\r\n"
    "\xd2\xee\xf7\xea\xe0" "1 116392.604 -3861.314 218.761\r\n"
    "\xa8\xeb\xea\xe0 117656.262 -3933.068 217.119\r\n"
    "\xb8\xe6 117954.046 -3081.364 217.107\r\n"
    "\xb9" "12 117374.396 -3271.661 217.114\r\n"
    "\xcf\xcf-\xdf\xf0 117374.5 -3271.6 0\r\n";
const QByteArray kHighBytesList =
    "3\n"
    "\x80\x81\x8a\x9f 1 2 3\n"
    "\xa0\xa7\xab\xbb\xbf 4 5 6\n"
    "x\x98\xad 7 8 9\n";
// "1Точка" in UTF-8 is 11 bytes: the 8-byte name field ends in the middle of "к".
const QByteArray kCutUtf8List =
    "2\r\n"
    "1\xd0\xa2\xd0\xbe\xd1\x87\xd0\xba\xd0\xb0 116392.604 -3861.314 218.761\r\n"
    "\xd0\xa2\xd0\xbe\xd1\x87\xd0\xba\xd0\xb0\xd0\x9c\xd0\xb8\xd1\x80 117656.262 -3933.068 217.119\r\n";
const QByteArray kMixedList =
    "3\r\n"
    "\xd0\xa2\xd0\xbe\xd1\x87\xd0\xba\xd0\xb0 1 2 3\r\n"
    "\xd2\xee\xf7\xea\xe0 4 5 6\n"
    "plain 7 8 9\r";
// A catalogue as a Linux editor saves it: names of 1 to 8 Cyrillic letters in UTF-8,
// with and without a digit before them, so that the first 8 bytes end inside a letter
// or between two; "1Пункт" and "1Пунк" keep the same whole letters, while "abcdЖ" and
// "abcdЯ", which fit, stay apart.
const QByteArray kUtf8List =
    "Каталог\n"
    "Я 1 2 3\n"
    "1Я 1 2 3\n"
    "Пунк 4 5 6\n"
    "1Пунк 4 5 6\n"
    "1Пункт 4 5 6\n"
    "Пункт 7 8 9\n"
    "ПунктАБВ 7 8 9\n"
    "Точка 10 11 12\n"
    "abcdЖ 13 14 15\n"
    "abcdЯ 16 17 18\n";

// Points with one-word names and numbers of three decimals, as the instruments write
// them, LF at every line end: the ordered list is one that ordering leaves as it is.
QByteArray plainCatalogue(int points) {
  QByteArray list = QByteArray::number(points) + "\n";
  for (int i = 0; i < points; ++i)
    list += "p" + QByteArray::number(i) + " " + QByteArray::number(100000 + i * 0.137, 'f', 3) + " " +
            QByteArray::number(-3000 - i * 0.071, 'f', 3) + " " + QByteArray::number(210 + (i % 97) * 0.011, 'f', 3) +
            "\n";
  return list;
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
    bool bothWays = true;  // else to MSK 74-2 only: the names fare alike either way
  } lists[] = {
      {"test list", windowTestList()},
      {"empty list", QByteArray()},
      {"catalogue", QByteArray::fromStdString(bt::catalogue(300, 1))},
      {"catalogue with joined lines", QByteArray::fromStdString(bt::catalogue(300, 2, joined))},
      // Large enough to be ordered in pieces.
      {"large catalogue", QByteArray::fromStdString(bt::catalogue(9000, 3, joined))},
      {"large catalogue cut by Ctrl-Z", QByteArray::fromStdString(bt::catalogue(9000, 4, cut))},
      // Where a piece might end is then often a line that joins the next one.
      {"large catalogue, lines joined across cuts", QByteArray::fromStdString(bt::catalogue(9000, 5, traps))},
      // Over a megabyte: the batch reads it in place and makes every list and output
      // straight into its file, block by block, reading each back from there.
      {"catalogue read in place", QByteArray::fromStdString(bt::catalogue(40000, 6, joined))},
      {"catalogue read in place, lines joined across cuts", QByteArray::fromStdString(bt::catalogue(40000, 7, traps))},
      {"catalogue read in place, cut by Ctrl-Z", QByteArray::fromStdString(bt::catalogue(40000, 8, cut))},
      // One-word names and plain numbers: ordering leaves the ordered list as it is.
      {"plain catalogue read in place", plainCatalogue(40000)},
      // Names as the users' files have them: their bytes survive the whole road.
      {"Windows-1251 names", kCp1251List},
      {"bytes 0x80-0xBF", kHighBytesList},
      {"a UTF-8 name cut in a letter", kCutUtf8List},
      {"mixed lines", kMixedList},
      {"UTF-8 names of 1 to 8 letters", kUtf8List},
      // Long Cyrillic names: cut between letters in UTF-8, by bytes in Windows-1251 and
      // where one byte near the end makes the whole list no UTF-8; ordered in pieces,
      // and read in place.
      {"large UTF-8 catalogue", QByteArray::fromStdString(bt::catalogue(9000, 9, {4, 0, false, 30})), false},
      {"UTF-8 catalogue read in place", QByteArray::fromStdString(bt::catalogue(30000, 10, {4, 0, false, 30})),
       false},
      {"UTF-8 catalogue but one byte, read in place",
       QByteArray::fromStdString(bt::catalogue(30000, 12, {4, 0, false, 30, false, true})), false},
  };
  for (const auto& l : lists)
    for (const char* to : {"msk", "city"})
      if (l.bothWays || to == QStringLiteral("msk"))
        QTest::newRow(qPrintable(QStringLiteral("%1, to %2").arg(l.name, to))) << l.list << QString(to);
}

// What koordel-batch says on standard error of the list shown as `shown`, from what the
// window found ordering it: the same facts in the batch's words, names in UTF-8.
QByteArray warningsOf(const QString& shown, const koordel::OrderingReport& r) {
  QByteArray out;
  const QByteArray file = shown.toUtf8();
  if (r.firstLineIsPoint) out += file + ":1: taken as the count of points, but it reads as a point\n";
  if (r.cut > 0) {
    out += file + ": " + QByteArray::number(r.cut) + (r.cut == 1 ? " name" : " names") + " cut to 8 bytes";
    if (r.nowEqual > 0) {
      QStringList names;
      for (const std::string& n : r.equalNames) names << koordel::ui::shownText(n, r.coding);
      if (r.moreEqual) names << QStringLiteral("…");
      out += ", " + QByteArray::number(r.nowEqual) + " of them now equal to another point's name: " +
             names.join(", ").toUtf8();
    }
    out += "\n";
  }
  return out;
}

}  // namespace

class BatchAgainstWindow : public QObject {
  Q_OBJECT

 private slots:
  // Every file of the road keeps the names' bytes in their 8-byte field: right-aligned
  // in the lists and the CSV files, bare in the drawings. A Windows-1251 list (or any
  // that is not UTF-8 as a whole) keeps them byte for byte, cut to 8 bytes, and its
  // drawing's code page (ANSI_1251) gives a reader the right letters. A UTF-8 list has
  // them cut between letters, never inside one, and its drawing has them in
  // Windows-1251, the code page it declares.
  void namesKeepTheirBytesOnTheWholeRoad_data() {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::newRow("Windows-1251") << kCp1251List << false
                                  << QList<QByteArray>{"\xd2\xee\xf7\xea\xe0" "1", "\xa8\xeb\xea\xe0", "\xb8\xe6",
                                                       "\xb9" "12", "\xcf\xcf-\xdf\xf0"};
    QTest::newRow("0x80-0xBF") << kHighBytesList << false
                               << QList<QByteArray>{"\x80\x81\x8a\x9f", "\xa0\xa7\xab\xbb\xbf", "x\x98\xad"};
    QTest::newRow("UTF-8 cut in a letter")
        << kCutUtf8List << true
        << QList<QByteArray>{"1\xd0\xa2\xd0\xbe\xd1\x87\xd0\xba\xd0\xb0",
                             "\xd0\xa2\xd0\xbe\xd1\x87\xd0\xba\xd0\xb0\xd0\x9c\xd0\xb8\xd1\x80"};
    QTest::newRow("UTF-8 of 1 to 8 letters")
        << kUtf8List << true
        << QList<QByteArray>{"Я", "1Я", "Пунк", "1Пунк", "1Пункт", "Пункт", "ПунктАБВ", "Точка", "abcdЖ", "abcdЯ"};
    QTest::newRow("mixed") << kMixedList << false
                           << QList<QByteArray>{"\xd0\xa2\xd0\xbe\xd1\x87\xd0\xba\xd0\xb0", "\xd2\xee\xf7\xea\xe0",
                                                "plain"};
  }
  void namesKeepTheirBytesOnTheWholeRoad() {
    QFETCH(QByteArray, list);
    QFETCH(bool, utf8);
    QFETCH(QList<QByteArray>, names);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath("cat.txt"), list));
    {
      Window w(dir.path(), "cat.txt");
      for (QPushButton* b : {w->button("Button2"), w->button("Button10"), w->button("Button11"), w->button("Button5"), w->button("Button4"), w->button("Button12"), w->button("Button6"),
                             w->button("Button7")})
        b->click();
      QCOMPARE(w.shell().failures, QStringList());
    }
    // The raw catalogue as it was given, only its line ends made CR LF.
    QCOMPARE(bytesOf(dir.filePath("cat.txt.bak")), QByteArray::fromStdString(koordel::throughPane(list.toStdString())));
    QList<QByteArray> fields, labels;
    QStringList read;  // the names as a reader of the drawing gets them
    for (const QByteArray& n : names) {
      QByteArray field = n.left(8);
      // In UTF-8 a letter whose bytes the cut would part goes whole.
      if (utf8 && n.size() > 8)
        while (!field.isEmpty() && (static_cast<unsigned char>(n[field.size()]) & 0xC0) == 0x80) field.chop(1);
      fields << QByteArray(8 - field.size(), ' ') + field;
      std::string label = field.toStdString();
      if (utf8) {
        label.clear();
        QVERIFY(koordel::ui::appendWindows1251(QString::fromUtf8(field), label));
      }
      labels << " " + QByteArray::fromStdString(label);
      read << (utf8 ? QString::fromUtf8(field)
                    : koordel::ui::shownText(field.toStdString(), koordel::TextCoding::Windows1251));
    }
    const auto lines = [&](const QString& name, int skip) {
      QList<QByteArray> all = bytesOf(dir.filePath(name)).split('\n');
      QList<QByteArray> points;
      for (int i = skip; i < all.size() && points.size() < fields.size(); ++i) points << all[i];
      return points;
    };
    for (const char* file : {"cat.txt", "cat.txt.csv", "cat.txt_MCK742.txt", "cat.txt_MCK742.txt.csv"}) {
      const QList<QByteArray> points = lines(file, 1);
      QCOMPARE(points.size(), fields.size());
      for (int i = 0; i < fields.size(); ++i)
        QVERIFY2(points[i].startsWith(fields[i]), qPrintable(QString(file) + ": " + points[i].toHex()));
    }
    for (const char* file : {"cat.txt.dxf", "cat.txt_MCK742.txt.dxf"}) {
      const QList<QByteArray> all = bytesOf(dir.filePath(file)).split('\n');
      for (const QByteArray& label : labels) QVERIFY2(all.contains(label + "\r"), qPrintable(file + label.toHex()));
    }
    // ezdxf reads the drawing's texts in its code page. (0x98 has no letter there.)
    if (QTest::currentDataTag() == QByteArray("0x80-0xBF")) return;
    QStringList args = {"-c",
                        "import sys, ezdxf\n"
                        "doc = ezdxf.readfile(sys.argv[1])\n"
                        "got = sorted(e.dxf.text.strip() for e in doc.modelspace().query('TEXT'))\n"
                        "want = sorted(bytes.fromhex(h).decode('utf-8') for h in sys.argv[2:])\n"
                        "sys.exit(0 if got == want else print(got, want) or 1)\n",
                        dir.filePath("cat.txt.dxf")};
    for (const QString& n : read) args << QString::fromLatin1(n.trimmed().toUtf8().toHex());
    QProcess python;
    python.start("/usr/bin/python3", args);
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardOutput() + python.readAllStandardError());
  }

  void roadWritesTheWindowsFiles_data() { addLists(); }
  void roadWritesTheWindowsFiles() {
    QFETCH(QByteArray, list);
    QFETCH(QString, to);
    QTemporaryDir windowDir, batchDir;
    QVERIFY(writeBytes(windowDir.filePath("cat.txt"), list));
    QVERIFY(writeBytes(batchDir.filePath("cat.txt"), list));
    koordel::OrderingReport report;
    {
      Window w(windowDir.path(), "cat.txt");
      for (QPushButton* b : {w->button("Button2"), w->button("Button10"), w->button("Button11"), to == "msk" ? w->button("Button5") : w->button("Button3"),
                             w->button("Button4"), w->button("Button12"), w->button("Button6"), w->button("Button7")}) {
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        b->click();
        if (b == w->button("Button2")) report = w->model().orderingReport();
      }
      QCOMPARE(w.shell().failures, QStringList());
    }
    const Run run = pipeline({{"road", "--to", to, "cat.txt"}}, batchDir.path());
    // Nothing but the warnings about the data, which say what the window's total lines say.
    QCOMPARE(run.err, warningsOf("cat.txt", report));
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
    koordel::OrderingReport report;
    {
      // Ordering, then the exports of the left pane.
      Window w(ordering.path(), "cat.txt");
      w->button("Button2")->click();
      report = w->model().orderingReport();
      w->button("Button10")->click();
      w->button("Button11")->click();
      // A conversion straight after the file is chosen, then the right pane's outputs.
      Window v(converting.path(), "cat.txt");
      v.press(toMsk ? koordel::model::Action::convert(koordel::model::Conversion::ToMsk)
                  : koordel::model::Action::convert(koordel::model::Conversion::ToCity));
      for (QPushButton* b : {v->button("Button4"), v->button("Button12"), v->button("Button6"), v->button("Button7")}) b->click();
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
      // The ordering stage warns about the data, naming the list as it got it.
      const QString shown = c.commands.first().last() == raw ? raw : QStringLiteral("(standard input)");
      QVERIFY2(run.exitCode == 0, qPrintable(QString(c.what) + ": " + run.err));
      QVERIFY2(run.err == warningsOf(shown, report), qPrintable(QString(c.what) + ": " + run.err));
      QVERIFY2(run.out == bytesOf(c.windowFile), c.what);
    }
    // Filters write nothing but their output.
    QCOMPARE(filesIn(batchDir.path()), QStringList{"cat.txt"});
    QCOMPARE(bytesOf(raw), list);
  }
};

QTEST_MAIN(BatchAgainstWindow)
#include "window_qtest.moc"
