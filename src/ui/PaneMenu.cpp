/*
 * Builds a pane's context menu on demand and carries a chosen document through to a saved file.
 * Mouse requests and the menu keys both end in open(), which makes a fresh menu each time, so its
 * entries are enabled by the state of that moment. A document entry leads to save(), which asks
 * the shell for a file and hands file and format to the documents. The object is a child of its
 * pane but only refers to the documents and the shell, which must outlive it.
 */
#include "ui/PaneMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include "model/messages.h"
#include "ui/FileNames.h"
#include "ui/PaneEdit.h"
#include "ui/Shell.h"

namespace koordel::ui {

namespace {

QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The size the open dialog has too.
constexpr int kDialogWidth = 640;
constexpr int kDialogHeight = 420;

}  // namespace

PaneMenu::PaneMenu(PaneEdit* pane, model::Side side, model::PaneDocuments& documents, Shell& shell)
    : QObject(pane), pane_(pane), side_(side), documents_(documents), shell_(shell) {
  pane_->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area tells where in its viewport the mouse asked for the menu.
  connect(pane_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { open(pane_->viewport()->mapToGlobal(at)); });
  pane_->installEventFilter(this);
}

bool PaneMenu::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pane_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is dropped so that it cannot spoil the exact comparisons below; with another
    // modifier held, such as Ctrl+Shift+F10, the key goes on to the pane.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // Not every platform makes a context-menu event of these keys; each opens it here.
    if ((key->key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
        (key->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
      open(keyboardPlace());
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

QPoint PaneMenu::keyboardPlace() const {
  const QRect view = pane_->viewport()->rect();
  QPoint at = pane_->cursorRect().bottomLeft();
  // A cursor scrolled out of view would put the menu outside the pane, so the menu then opens 4
  // pixels inside the viewport's top left corner.
  if (!view.contains(at)) at = view.topLeft() + QPoint(4, 4);
  return pane_->viewport()->mapToGlobal(at);
}

QMenu* PaneMenu::open(const QPoint& global) {
  // A key that the platform also makes a context-menu event of asks twice.
  if (QApplication::activePopupWidget()) return nullptr;
  auto* menu = new QMenu(pane_);
  // popup() returns at once, so the menu must live on after this call.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(pane_->objectName() + QStringLiteral("Menu"));
  for (const model::DocumentItem& item : documents_.items()) {
    QAction* a = menu->addAction(fromUtf8(item.caption));
    a->setEnabled(documents_.hasList(side_));
    // Queued: the dialog opens once the menu has closed.
    connect(a, &QAction::triggered, this, [this, item] { save(item); }, Qt::QueuedConnection);
  }
  menu->addSeparator();
  QAction* copy = menu->addAction(fromUtf8(model::msg::kMenuCopy), pane_, [this] { pane_->copy(); });
  copy->setShortcut(QKeySequence::Copy);
  copy->setEnabled(pane_->hasSelection());
  QAction* all = menu->addAction(fromUtf8(model::msg::kMenuSelectAll), pane_, [this] { pane_->selectAll(); });
  all->setShortcut(QKeySequence::SelectAll);
  menu->popup(global);
  return menu;
}

void PaneMenu::save(const model::DocumentItem& item) {
  // The types keep the order of item.formats, so the place the dialog returns counts in both
  // lists.
  QStringList types;
  for (const model::FormatEntry* f : item.formats) types << fromUtf8(f->fileType);
  // The name is proposed for the first format, so item.formats must not be empty.
  const QString proposed = shownName(documents_.proposed(side_, *item.formats.front()));
  const Shell::SaveChoice choice =
      shell_.chooseSaveFile(pane_->window(), fromUtf8(model::saveTitle(item)), proposed, types);
  if (choice.file.isEmpty()) return;
  const std::string file = nameBytes(choice.file);
  // A negative place counts as the first type; cast as it is, -1 would become a huge index.
  const std::size_t type = choice.type < 0 ? 0 : static_cast<std::size_t>(choice.type);
  documents_.saveChosen(side_, model::chosenFormat(item, file, type), file);
}

std::unique_ptr<QFileDialog> saveFileDialog(QWidget* parent, const QString& title, const QString& proposed,
                                            const QStringList& types) {
  // A relative name is resolved against the current directory: "a.txt" in /home/x gives the folder
  // /home/x and the name a.txt.
  const QFileInfo where(QDir::current(), proposed);
  auto dialog = std::make_unique<QFileDialog>(parent, title, where.absolutePath());
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilters(types);
  dialog->selectFile(where.fileName());
  dialog->resize(kDialogWidth, kDialogHeight);
  return dialog;
}

}  // namespace koordel::ui
