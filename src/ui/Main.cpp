#include "ui/Main.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLibraryInfo>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "model/messages.h"
#ifdef KOORDEL_UI_WORKBOOKS
#include "export/catalogue_xlsx.h"
#endif
#ifdef KOORDEL_UI_MAPS
#include "engine/maps.h"
#endif
#include "ui/Cursor.h"
#include "ui/FileNameEdit.h"
#include "ui/FileNames.h"
#include "ui/Pane.h"
#include "ui/PaneBytes.h"
#include "ui/PaneEdit.h"
#include "ui/PaneMenu.h"
#include "ui/SchemeView.h"
#include "ui/Shell.h"

namespace koordel::ui {

namespace {

using model::ControlKind;
using model::ControlSpec;

QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QFont fontOf(model::Font f, const QFont& base) {
  if (f == model::Font::Default) return base;
  // Where "Lucida Console" is missing, any fixed-pitch font of the system stands in.
  QFont font(fromUtf8(model::kFixedFontFamily));
  font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
  font.setFixedPitch(true);
  font.setPixelSize(f == model::Font::Fixed16 ? 16 : 11);
  return font;
}

// The width a text takes where it is drawn: its advance, or more where a glyph at an end
// reaches past it (an "f", a "*") with its pixel of smoothing.
int drawnWidth(const QFont& f, const QString& text) {
  const QFontMetrics metrics(f);
  const QRect ink = metrics.boundingRect(text);
  return std::max(metrics.horizontalAdvance(text), ink.right() + 2) - std::min(0, ink.left() - 1);
}

// Shrinks a control's font until its text fits its fixed width: the pixel layout was
// drawn for a narrower desktop font than many systems have.
void fitText(QWidget* w, const QString& text, int room) {
  QFont f = w->font();
  while (f.pixelSize() > 8 && drawnWidth(f, text) > room) f.setPixelSize(f.pixelSize() - 1);
  w->setFont(f);
}

// The width a button's caption has: what the style leaves inside its frame (the Windows
// style's bevel is two pixels, Fusion's one), less a pixel of air on each side, and
// one more for the centring, which places the caption to a whole pixel.
int captionRoom(QPushButton* b) {
  QStyleOptionButton option;
  option.initFrom(b);
  option.text = b->text();
  return b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width() - 3;
}

// The dialog's filter as Qt writes it: "Description (*.txt);;…".
QString qtFilter() {
  QStringList parts;
  for (const model::FilterEntry& e : model::chosenFileFilter())
    parts << fromUtf8(e.description) + QStringLiteral(" (") + fromUtf8(e.pattern) + QLatin1Char(')');
  return parts.join(QStringLiteral(";;"));
}

// The catalogue's workbook, where the workbook library is.
model::WorkbookWriter workbookWriter() {
#ifdef KOORDEL_UI_WORKBOOKS
  return writeCatalogueXlsx;
#else
  return {};
#endif
}

// The map files, where PROJ is.
model::MapWriter mapWriter() {
#ifdef KOORDEL_UI_MAPS
  return engine::writeMapFileOf;
#else
  return {};
#endif
}

}  // namespace

// A tool window of fixed size: a small title bar with only a close button where the
// window manager draws one, no minimise and no maximise that could not enlarge it.
constexpr Qt::WindowFlags kWindowFlags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

TfMain::TfMain(Shell& shell, QWidget* parent)
    : QWidget(parent, kWindowFlags),
      shell_(shell),
      model_(files_, *this, engine_),
      documents_(model_, files_, *this, [this](std::string_view name) { return files_.scratch(name); },
                 workbookWriter(), mapWriter()) {
  // Qt lets no tool window end the program when it is closed; this one is the program.
  setAttribute(Qt::WA_QuitOnClose, true);
  // A tool window hides while another program is in front on some desktops.
  setAttribute(Qt::WA_MacAlwaysShowToolWindow, true);
  setAcceptDrops(true);
  model_.keepLargePanesIn([this](std::string_view name) { return files_.scratch(name); });
  buildControls();
  showModel();
}

TfMain::~TfMain() = default;

void TfMain::buildControls() {
  setObjectName(fromUtf8(model::kWindowName));
  setWindowTitle(fromUtf8(model::kWindowTitle));
  setFixedSize(model::kWindowWidth, model::kWindowHeight);
  QFont base = font();
  base.setPixelSize(model::kWindowFontPixels);
  setFont(base);

  std::vector<QWidget*> tabOrder;
  for (const ControlSpec& c : model::controls()) {
    QWidget* w = nullptr;
    switch (c.kind) {
      case ControlKind::FileName: {
        const bool chosen = c.side == model::Side::Left;
        auto* field = new TFileNameEdit(this, chosen ? qtFilter() : QString(),
                                        [this](const QString& filter) { return shell_.chooseFile(this, filter); });
        fields_[chosen ? 0 : 1] = field;
        (chosen ? FileNameEdit1 : FileNameEdit2) = field;
        if (chosen)
          connect(field, &TFileNameEdit::textChanged, this, [this](const QString& text) {
            model_.setTypedName(nameBytes(text));
            showModel();
          });
        w = field;
        break;
      }
      case ControlKind::Button: {
        auto* b = new QPushButton(fromUtf8(c.caption), this);
        const model::Action a = *c.action;
        buttons_.emplace_back(c.name, b);
        connect(b, &QPushButton::clicked, this, [this, a] { press(a); });
        w = b;
        break;
      }
      case ControlKind::Pane: {
        // No wrapping and both scroll bars always, as the layout asks; the widget lays
        // out only the lines in view, so a list of a million points stays quick.
        auto* m = new PaneEdit(this);
        const bool left = c.side == model::Side::Left;
        // The input side shows lists the actions make, still selectable and copyable;
        // only the converted side takes typing.
        m->setReadOnly(left);
        const model::Side side = *c.side;
        panes_[left ? 0 : 1] = new PaneView(m, [this, side] { model_.paneTyped(side); });
        new PaneMenu(m, side, documents_, shell_);
        (left ? Memo1 : Memo2) = m;
        w = m;
        break;
      }
      case ControlKind::Label:
        w = new QLabel(fromUtf8(c.caption), this);
        break;
    }
    w->setObjectName(fromUtf8(c.name));
    if (c.kind == ControlKind::FileName)
      static_cast<TFileNameEdit*>(w)->browseButton()->setObjectName(fromUtf8(c.name) + QStringLiteral("Browse"));
    w->setGeometry(c.x, c.y, c.width, c.height);
    w->setEnabled(c.enabled);
    w->setFont(fontOf(c.font, base));
    if (c.red) w->setStyleSheet(QStringLiteral("QPushButton { background-color: red; }"));
    if (c.kind == ControlKind::Button && c.font == model::Font::Default)
      fitText(w, fromUtf8(c.caption), captionRoom(static_cast<QPushButton*>(w)));
    if (c.kind == ControlKind::Label && c.font == model::Font::Default) fitText(w, fromUtf8(c.caption), c.width);
    if (c.kind == ControlKind::FileName) {
      // The field's browse button comes straight after it.
      auto* field = static_cast<TFileNameEdit*>(w);
      tabOrder.push_back(field->edit());
      tabOrder.push_back(field->browseButton());
    } else if (c.kind != ControlKind::Label) {
      tabOrder.push_back(w);
    }
  }
  for (std::size_t i = 1; i < tabOrder.size(); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
  // Tab moves on in the tab order in both panes, so that the buttons after them can be
  // reached and no tab character ends up in a saved file. Set by name and property, so
  // that it holds whichever text widget shows a pane.
  for (const ControlSpec& c : model::controls())
    if (c.kind == ControlKind::Pane)
      if (QWidget* pane = findChild<QWidget*>(fromUtf8(c.name))) pane->setProperty("tabChangesFocus", true);

}

void TfMain::typeChosenName(const std::string& name) { FileNameEdit1->setText(shownName(name)); }

void TfMain::showStatus(const std::string& status) {
  auto* line = findChild<QLabel*>(fromUtf8(model::kStatusLine));
  if (!line) return;
  const QString text = shownText(status);
  line->setFont(font());
  line->setText(QFontMetrics(line->font()).elidedText(text, Qt::ElideMiddle, line->width() - 4));
  line->setToolTip(text);
  line->setAccessibleName(text);
}

void TfMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!centred_ && screen()) {
    centred_ = true;
    move(screen()->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  }
}

void TfMain::showModel() {
  for (const auto& [name, b] : buttons_) b->setEnabled(model_.enabled(name));
  for (const model::Side side : {model::Side::Left, model::Side::Right}) {
    PaneView* pane = panes_[side == model::Side::Left ? 0 : 1];
    try {
      pane->show(model_.pane(side));
    } catch (const std::bad_alloc&) {
      // The pane's line index did not fit: it shows nothing, and the user is told once
      // the action is done. The text itself is the model's, whole.
      pane->showNothing();
      paneOutOfMemory_ = true;
    }
  }
  // The bottom field only shows what a conversion proposes.
  const QString proposed = shownName(model_.fileName(model::Side::Right));
  if (FileNameEdit2->Text() != proposed) FileNameEdit2->setText(proposed);
}

QPushButton* TfMain::button(std::string_view name) const {
  for (const auto& [n, b] : buttons_)
    if (n == name) return b;
  return nullptr;
}

QPushButton* TfMain::button(const model::Action& a) const {
  const ControlSpec* c = model::controlOf(a);
  return c ? button(c->name) : nullptr;
}

void TfMain::press(const model::Action& a) {
  // The button with the focus when the action starts; Qt hands the focus on along the
  // focus chain as soon as a button is disabled, the model says where it goes.
  std::optional<model::Action> had;
  for (const auto& [name, b] : buttons_)
    if (b == focusWidget()) had = model::controlNamed(name)->action;
  focusAsked_ = false;
  {
    // The busy cursor stays until the panes show what the action made, not only until
    // the model is done.
    const OverrideCursor waiting(Qt::WaitCursor);
    // The panes hold no text while the action makes new ones; showModel() gives it back.
    for (PaneView* pane : panes_) pane->letGo();
    model_.press(a);
    showModel();
    for (PaneEdit* pane : {Memo1, Memo2})
      if (pane->isVisible()) pane->viewport()->repaint();
  }
  if (paneOutOfMemory_) {
    paneOutOfMemory_ = false;
    shell_.message(shownText(model::msg::kOutOfMemory));
  }
  takeKeptPanes();
  if (!had || focusAsked_) return;
  const ControlSpec& next = model::focusAfter(
      *had, [this](const model::Action& b) { return model_.enabled(b); }, model_.fileName(model::Side::Left));
  QWidget* to = findChild<QWidget*>(fromUtf8(next.name));
  if (to && !to->isAncestorOf(focusWidget()) && to != focusWidget()) to->setFocus(Qt::TabFocusReason);
}

// The model writes its large panes to files on a thread once an action is done; the
// panes take them from there as soon as they are written, so that the window does not
// hold their bytes in memory until the next press.
void TfMain::takeKeptPanes() {
  bool writing = false;
  for (const model::Side side : {model::Side::Left, model::Side::Right})
    writing = panes_[side == model::Side::Left ? 0 : 1]->takeKept(model_.paneAsHeld(side)) || writing;
  if (writing) QTimer::singleShot(20, this, &TfMain::takeKeptPanes);
}

void TfMain::dragEnterEvent(QDragEnterEvent* event) {
  if (!droppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TfMain::dropEvent(QDropEvent* event) {
  const QString file = droppedFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  FileNameEdit1->setText(file);
}

void TfMain::message(const std::string& text) {
  showModel();
  if (text == model::msg::kOutOfMemory) paneOutOfMemory_ = false;  // said now
  // Names keep their bytes: shown as the panes show them.
  shell_.message(shownText(text));
}

bool TfMain::errorBox(const std::string& message) {
  showModel();
  return shell_.failure(shownText(message));
}

void TfMain::focusFileName() {
  focusAsked_ = true;
  FileNameEdit1->giveFocus();
}

void TfMain::busy(bool on) {
  if (on) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++busyDepth_;
  } else if (busyDepth_ > 0) {
    QGuiApplication::restoreOverrideCursor();
    --busyDepth_;
  }
}

std::string TfMain::typedText(model::Side side) { return panes_[side == model::Side::Left ? 0 : 1]->typedText(); }

void TfMain::endProgram(int code) { shell_.endProgram(code); }

void TfMain::openFile(const std::string& file) { showScheme(this, shownName(file)); }

std::unique_ptr<QTranslator> qtTranslations() {
  auto translator = std::make_unique<QTranslator>();
  const QString catalogue = QStringLiteral("qtbase_") + fromUtf8(model::kLanguage);
  if (!translator->load(catalogue, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return nullptr;
  return translator;
}

}  // namespace koordel::ui
