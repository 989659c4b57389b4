#include "ui/Main.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <array>
#include <exception>
#include <optional>

#include "convert/convert_list.h"
#include "convert/transform.h"
#include "export/akt.h"
#include "export/csv.h"
#include "export/dxf.h"
#include "pointlist/failure.h"
#include "pointlist/ordering.h"
#include "pointlist/test_list.h"
#include "pointlist/text_reader.h"
#include "pointlist/text_writer.h"
#include "pointlist/working_files.h"
#include "ui/Cursor.h"
#include "ui/FileNameEdit.h"
#include "ui/Pane.h"
#include "ui/Shell.h"
#include "ui/Texts.h"

namespace koordel::ui {

namespace {

// Leaves the current action at once; the program then ends with the code.
struct ProgramEnd {
  int code;
};

enum Set : char { Keep, On, Off };

// The control-state table: what each action leaves on Button1..Button7, Button10,
// Button11, Button12, set in that order.
constexpr std::array<std::array<Set, 10>, 10> kStateTable = {{
    /* FileNameEdit1Change */ {On, On, Keep, Keep, Keep, Keep, Keep, Keep, Keep, Keep},
    /* Button1Click        */ {Keep, On, Keep, Keep, Keep, Keep, Keep, Keep, Keep, Keep},
    /* Button2Click        */ {Keep, Keep, On, Keep, On, Keep, Keep, On, On, Keep},
    /* Button3/5Click      */ {Off, Off, Off, On, Off, Off, Off, Off, Off, Keep},
    /* Button4Click        */ {Off, Off, Off, Off, Off, On, On, Off, Off, On},
    /* Button10Click       */ {Off, Off, On, Off, On, Off, Keep, Off, On, Keep},
    /* Button11Click       */ {Off, Off, On, Off, On, Off, Off, Keep, Off, Keep},
    /* Button12Click       */ {Off, Off, Off, Off, Off, On, On, Keep, Keep, Off},
    /* Button6Click        */ {Off, Off, Off, Off, Off, Off, On, Keep, Keep, Keep},
    /* Button7Click        */ {Off, Off, Off, Off, Off, Off, Off, Keep, Keep, Keep},
}};

QFont lucidaConsole(int pixels) {
  // Where "Lucida Console" is missing, any fixed-pitch font of the system stands in.
  QFont font(QStringLiteral("Lucida Console"));
  font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
  font.setFixedPitch(true);
  font.setPixelSize(pixels);
  return font;
}

QString fromUtf8(const std::string& s) { return QString::fromStdString(s); }

// Shrinks a control's font until its text fits its fixed width: the pixel layout was
// drawn for a narrower desktop font than many systems have.
void fitText(QWidget* w, const QString& text, int room) {
  QFont f = w->font();
  while (f.pixelSize() > 8 && QFontMetrics(f).horizontalAdvance(text) > room) f.setPixelSize(f.pixelSize() - 1);
  w->setFont(f);
}

}  // namespace

TfMain::TfMain(Shell& shell, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      shell_(shell), scratch_(std::make_unique<ScratchDir>()) {
  buildControls();
}

TfMain::~TfMain() = default;

void TfMain::buildControls() {
  setObjectName(QStringLiteral("fMain"));
  setWindowTitle(QStringLiteral("Koordel v 1.12"));
  setFixedSize(724, 637);
  // The layout is in pixels for a small desktop font; a larger default would cut the
  // captions of the 19-pixel buttons.
  QFont base = font();
  base.setPixelSize(11);
  setFont(base);

  auto chooser = [this](const QString& filter) { return shell_.chooseFile(this, filter); };
  auto button = [this](const char* name, int x, int y, int w, int h, const QString& caption, bool on) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, h);
    b->setEnabled(on);
    return b;
  };
  auto label = [this](const char* name, int x, int y, int w, int h, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, h);
    return l;
  };
  auto memo = [this](const char* name, int x, int y, int w, int h, bool readOnly) {
    auto* m = new QPlainTextEdit(this);
    m->setObjectName(QString::fromLatin1(name));
    m->setGeometry(x, y, w, h);
    m->setReadOnly(readOnly);
    m->setFont(lucidaConsole(11));
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Actions fill a read-only pane too; the user can still select and copy there.
    if (readOnly) m->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return m;
  };

  // Created in the order of their tab stops.
  FileNameEdit1 = new TFileNameEdit(this, QStringLiteral("TXT file (Name X Y Z) (*.txt);;All File Types (*)"), chooser);
  FileNameEdit1->setObjectName(QStringLiteral("FileNameEdit1"));
  FileNameEdit1->setGeometry(80, 24, 532, 23);
  Button1 = button("Button1", 8, 48, 160, 19, QStringLiteral("Читать из файла"), false);
  Button2 = button("Button2", 208, 48, 136, 19, QStringLiteral("Упорядочить"), false);
  Memo1 = memo("Memo1", 3, 65, 366, 481, true);
  Memo2 = memo("Memo2", 370, 65, 350, 480, false);
  Button3 = button("Button3", 368, 48, 175, 19, QStringLiteral("Вычислить в СК г. Челябинска"), false);
  Button4 = button("Button4", 370, 552, 100, 19, QStringLiteral("Сохранить в *.txt"), false);
  FileNameEdit2 = new TFileNameEdit(this, QStringLiteral("All File Types (*)"), chooser);
  FileNameEdit2->setObjectName(QStringLiteral("FileNameEdit2"));
  FileNameEdit2->setGeometry(2, 592, 688, 23);
  FileNameEdit2->setEnabled(false);
  Button5 = button("Button5", 581, 48, 139, 19, QStringLiteral("Вычислить в MCK 74/2"), false);
  Button6 = button("Button6", 494, 552, 100, 19, QStringLiteral("Сохранить в *.csv"), false);
  Button7 = button("Button7", 615, 552, 100, 19, QStringLiteral("Сохранить в *.dxf"), false);
  Button8 = button("Button8", 0, 2, 75, 25, QStringLiteral("TEST"), true);
  Button9 = button("Button9", 640, 2, 75, 30, QStringLiteral("!ВЫХОД!"), true);
  Button10 = button("Button10", 8, 552, 160, 19, QStringLiteral("Сохранить в *.csv"), false);
  Button11 = button("Button11", 184, 552, 160, 19, QStringLiteral("Сохранить в *.dxf"), false);
  Button12 = button("Button12", 440, 572, 107, 19, QStringLiteral("*.akt для MapCAD"), false);
  Label1 = label("Label1", 88, 8, 546, 11,
                 QStringLiteral("Найти файл с точками ИмяТочки, X, Y, Z :") + QString(28, QLatin1Char(' ')) +
                     QStringLiteral("Кнопка № 1"));
  Label1->setFont(lucidaConsole(11));
  Label5 = label("Label5", 184, 48, 7, 15, QStringLiteral("и"));
  Label4 = label("Label4", 552, 48, 21, 15, QStringLiteral("или"));
  Label2 = label("Label2", 2, 576, 300, 15, QStringLiteral("Имя файла в новой СК и путь куда он будет сохранен :"));
  Label3 = label("Label3", 2, 616, 582, 15, QStringLiteral("Koordel — пересчёт координат СК г. Челябинска ↔ МСК 74-2"));

  for (QPushButton* b : {Button1, Button2, Button3, Button4, Button5, Button6, Button7, Button10, Button11, Button12})
    fitText(b, b->text(), b->width() - 6);
  for (QLabel* l : {Label2, Label3}) fitText(l, l->text(), l->width());

  Button9->setFont(lucidaConsole(16));
  Button9->setStyleSheet(QStringLiteral("QPushButton { background-color: red; }"));

  QWidget* order[] = {FileNameEdit1, Button1, Button2, Memo1, Memo2, Button3, Button4, FileNameEdit2,
                      Button5, Button6, Button7, Button8, Button9, Button10, Button11, Button12};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  left_ = new Pane(Memo1);
  right_ = new Pane(Memo2);
  for (const std::string& line : memo1InitialLines()) left_->appendLine(fromUtf8(line));
  for (const std::string& line : memo2InitialLines()) right_->appendLine(fromUtf8(line));
  showPanes();

  // Only sets two buttons, so it needs neither the busy cursor nor the error handler.
  connect(FileNameEdit1, &TFileNameEdit::textChanged, this, [this] { FileNameEdit1Change(FileNameEdit1); });
  bind(Button1, &TfMain::Button1Click);
  bind(Button2, &TfMain::Button2Click);
  bind(Button3, &TfMain::Button3Click);
  bind(Button4, &TfMain::Button4Click);
  bind(Button5, &TfMain::Button5Click);
  bind(Button6, &TfMain::Button6Click);
  bind(Button7, &TfMain::Button7Click);
  bind(Button8, &TfMain::Button8Click);
  bind(Button9, &TfMain::Button9Click);
  bind(Button10, &TfMain::Button10Click);
  bind(Button11, &TfMain::Button11Click);
  bind(Button12, &TfMain::Button12Click);
}

void TfMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!centred_ && screen()) {
    centred_ = true;
    move(screen()->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  }
}

void TfMain::bind(QPushButton* button, void (TfMain::*handler)(QObject*)) {
  connect(button, &QPushButton::clicked, this, [this, button, handler] { press(handler, button); });
}

void TfMain::press(void (TfMain::*handler)(QObject*), QObject* sender) {
  std::optional<int> end;
  std::optional<QString> failure;
  {
    const OverrideCursor busy(Qt::WaitCursor);
    try {
      (this->*handler)(sender);
    } catch (const ProgramEnd& e) {
      end = e.code;
    } catch (const std::exception& e) {
      failure = QString::fromStdString(e.what());
    }
  }
  showPanes();
  if (failure) shell_.failure(*failure);
  if (end) shell_.endProgram(*end);
}

const Pane& TfMain::pane(const QPlainTextEdit* memo) const { return memo == Memo1 ? *left_ : *right_; }

void TfMain::showPanes() {
  left_->show();
  right_->show();
}

void TfMain::say(const QString& text) {
  showPanes();
  shell_.message(text);
}

void TfMain::endProgram(int code) { throw ProgramEnd{code}; }

void TfMain::setStates(StateRow row) {
  QPushButton* const buttons[] = {Button1, Button2, Button3, Button4, Button5,
                                  Button6, Button7, Button10, Button11, Button12};
  const auto& states = kStateTable[static_cast<std::size_t>(row)];
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i] != Keep) buttons[i]->setEnabled(states[i] == On);
}

void TfMain::FileNameEdit1Change(QObject*) { setStates(StateRow::FileNameEdit1Change); }

void TfMain::Button1Click(QObject*) {
  const QString chosen = FileNameEdit1->Text();
  if (chosen.isEmpty()) {
    say(QStringLiteral("Необходимо выбрать файл с точками"));
    FileNameEdit1->giveFocus();
    return;
  }
  left_->clear();
  left_->fill(fsName(chosen));
  left_->save(fsName(chosen + QStringLiteral(".bak")));
  setStates(StateRow::Button1Click);
}

void TfMain::Button2Click(QObject*) {
  Button1Click(Button1);
  const QString chosen = FileNameEdit1->Text();
  if (chosen.isEmpty()) {
    say(QStringLiteral("Необходимо выбрать файл MCK742"));
    FileNameEdit1->giveFocus();
    return;
  }
  copyFile(fsName(chosen), kWorkingIn);
  std::int32_t count = 0;
  if (!fileExists(kWorkingIn)) {
    say(QStringLiteral("В каталоге нет файла MCK742"));
    return;
  }
  const std::string orderCopy = scratch_->file(kOrderCopy);
  const std::string reversedList = scratch_->file(kReversed);
  const ScratchFiles scratchFiles{orderCopy, reversedList};
  {
    TextReader in = TextReader::openFile(kWorkingIn);
    TextWriter out = TextWriter::createFile(orderCopy);
    copyLines(in, out);
    in.close();
    out.close();
  }
  {
    TextReader in = TextReader::openFile(orderCopy);
    TextWriter out = TextWriter::createFile(reversedList);
    count = reverseLines(in, out);
    in.close();
    out.close();
  }
  TextReader reversed = TextReader::openFile(reversedList);
  TextWriter ordered = TextWriter::createFile(kWorkingIn);
  left_->clear();
  // A line that does not read stops the fixed-column pass, but the completion still
  // runs: the lines before it are shown and the buttons set; the failure is reported
  // after that.
  std::exception_ptr pass3Failure;
  try {
    writeOrderedLines(reversed, ordered, count);
  } catch (const Failure&) {
    pass3Failure = std::current_exception();
  }
  reversed.close();
  ordered.close();
  eraseFile(reversedList);
  eraseFile(orderCopy);
  left_->fill(kWorkingIn);
  // The chosen file is replaced only by a complete ordered list; after a failure it
  // keeps the user's catalogue.
  if (!pass3Failure) left_->save(fsName(chosen));
  left_->appendLine(QString());
  left_->appendLine(QStringLiteral("- Всего пунктов: ") + QString::number(count));
  setStates(StateRow::Button2Click);
  if (pass3Failure) std::rethrow_exception(pass3Failure);
}

void TfMain::convert(const Transform& t, const char* suffix) {
  Button2Click(Button2);
  FileNameEdit2->setText(FileNameEdit1->Text() + QString::fromLatin1(suffix));
  if (!fileExists(kWorkingIn)) {
    say(QStringLiteral("В каталоге нет временного файла Lorvek_vsp_In.txt"));
    endProgram(0);
  }
  {
    TextReader in = TextReader::openFile(kWorkingIn);
    TextWriter out = TextWriter::createFile(kWorkingOut);
    convertList(in, out, t);
    in.close();
    out.close();
  }
  right_->clear();
  right_->fill(kWorkingOut);
  setStates(StateRow::Conversion);
}

void TfMain::Button3Click(QObject*) { convert(kMskToCity, "_CKChel.txt"); }

void TfMain::Button5Click(QObject*) { convert(kCityToMsk, "_MCK742.txt"); }

void TfMain::Button4Click(QObject*) {
  const QString name = FileNameEdit2->Text();
  right_->save(fsName(name));
  say(QStringLiteral("См. в файле ") + name);
  setStates(StateRow::Button4Click);
}

void TfMain::exportThroughPane(Pane& pane, const char* list, const QString& outputName,
                               const ExportWriter& write, StateRow row, bool refillWithList) {
  const std::string source = scratch_->file(kExportSource);
  const std::string result = scratch_->file(kExportResult);
  const ScratchFiles scratchFiles{source, result};
  pane.clear();
  pane.fill(list);
  pane.save(source);
  {
    TextWriter out = TextWriter::createFile(result);
    write(source, out);
    out.close();
  }
  pane.clear();
  pane.fill(result);
  setStates(row);
  eraseFile(source);
  eraseFile(result);
  pane.save(fsName(outputName));
  if (refillWithList) {
    pane.clear();
    pane.fill(list);
  }
  say(QStringLiteral("См. в файле ") + outputName);
}

namespace {

// A one-pass writer over the export source file.
template <void (*write)(TextReader&, TextWriter&)>
void onePass(const std::string& source, TextWriter& out) {
  TextReader in = TextReader::openFile(source);
  write(in, out);
  in.close();
}

void dxfOf(const std::string& source, TextWriter& out) {
  writeDxf([&source] { return TextReader::openFile(source); }, out);
}

}  // namespace

void TfMain::Button10Click(QObject*) {
  exportThroughPane(*left_, kWorkingIn, FileNameEdit1->Text() + QStringLiteral(".csv"), onePass<writeCsv>,
                    StateRow::Button10Click, false);
}

void TfMain::Button6Click(QObject*) {
  exportThroughPane(*right_, kWorkingOut, FileNameEdit2->Text() + QStringLiteral(".csv"), onePass<writeCsv>,
                    StateRow::Button6Click, false);
}

void TfMain::Button11Click(QObject*) {
  exportThroughPane(*left_, kWorkingIn, FileNameEdit1->Text() + QStringLiteral(".dxf"), dxfOf,
                    StateRow::Button11Click, true);
}

void TfMain::Button7Click(QObject*) {
  exportThroughPane(*right_, kWorkingOut, FileNameEdit2->Text() + QStringLiteral(".dxf"), dxfOf,
                    StateRow::Button7Click, true);
}

void TfMain::Button12Click(QObject*) {
  exportThroughPane(*right_, kWorkingOut, FileNameEdit2->Text() + QStringLiteral(".akt"), onePass<writeAkt>,
                    StateRow::Button12Click, false);
}

void TfMain::Button8Click(QObject*) {
  left_->clear();
  for (const std::string& line : testListLines()) left_->appendLine(fromUtf8(line));
  left_->save(kTestListName);
  say(QStringLiteral("Нажмите кнопку № 1, в рабочей папке найдите и откройте файл TEST_CKChel.txt"));
}

void TfMain::Button9Click(QObject*) {
  eraseIfExists(kWorkingIn);
  eraseIfExists(kWorkingOut);
  endProgram(0);
}

}  // namespace koordel::ui
