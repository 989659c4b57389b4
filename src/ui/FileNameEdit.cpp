#include "ui/FileNameEdit.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include "model/controls.h"
#include "model/messages.h"

namespace koordel::ui {

namespace {

// Where the folder of the last chosen file is kept between starts.
const QString kFolderKey = QStringLiteral("FileDialog/folder");

// A little larger than the main window: room for the folders on the left, the four
// columns, and a long catalogue name with the suffixes of the road's outputs.
constexpr int kDialogWidth = 820;
constexpr int kDialogHeight = 520;

// Sizes, types and dates take the room their texts need and the name the rest. Qt
// builds its dialog's widgets only when they are needed, so this waits for the show.
class FitColumns : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      for (QTreeView* view : watched->findChildren<QTreeView*>()) fit(view->header());
    return false;
  }

 private:
  static void fit(QHeaderView* header) {
    header->setStretchLastSection(false);
    for (int i = 0; i < header->count(); ++i)
      header->setSectionResizeMode(i, i == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
  }
};

}  // namespace

TFileNameEdit::TFileNameEdit(QWidget* parent, QString filter, std::function<QString(const QString&)> choose)
    : QWidget(parent), edit_(new QLineEdit(this)), browse_(new QToolButton(this)), filter_(std::move(filter)),
      choose_(std::move(choose)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(edit_);
  row->addWidget(browse_);
  browse_->setText(QStringLiteral("..."));
  browse_->setFixedWidth(model::kBrowseButtonWidth);
  // Reached by Tab after its field, or by F4 in the field, as a file field of the
  // desktop's own dialogs is.
  browse_->setFocusPolicy(Qt::TabFocus);
  browse_->setToolTip(QString::fromUtf8(model::msg::kBrowseTip));
  browse_->setAccessibleName(QString::fromUtf8(model::msg::kBrowse));
  setFocusProxy(edit_);
  // A file dropped on the line takes its place as a whole, as if chosen in the dialog;
  // dropped text is typing and goes where the line edit puts it.
  edit_->installEventFilter(this);
  connect(edit_, &QLineEdit::textChanged, this, &TFileNameEdit::textChanged);
  connect(browse_, &QToolButton::clicked, this, &TFileNameEdit::browse);
}

QString TFileNameEdit::Text() const { return edit_->text(); }

void TFileNameEdit::setText(const QString& text) { edit_->setText(text); }

void TFileNameEdit::giveFocus() { edit_->setFocus(Qt::OtherFocusReason); }

bool TFileNameEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched != edit_) return false;
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F4 || key->modifiers() != Qt::NoModifier) return false;
    browse();
    return true;
  }
  if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove && event->type() != QEvent::Drop)
    return false;
  auto* drop = static_cast<QDropEvent*>(event);
  // Files and folders from a file manager come with their addresses as text too, which
  // the line edit would insert where the mouse is.
  if (!drop->mimeData()->hasUrls()) return false;
  const QString file = droppedFile(drop->mimeData());
  if (file.isEmpty()) {
    drop->ignore();
    return true;
  }
  drop->acceptProposedAction();
  if (event->type() == QEvent::Drop) setText(file);
  return true;
}

void TFileNameEdit::browse() {
  const QString chosen = choose_(filter_);
  if (chosen.isEmpty()) return;
  rememberChosen(chosen);
  setText(chosen);
}

QString droppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isDir()) return url.toLocalFile();
  return {};
}

std::unique_ptr<QFileDialog> openFileDialog(QWidget* parent, const QString& filter) {
  auto dialog = std::make_unique<QFileDialog>(parent, QString(), dialogFolder(), filter);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->resize(kDialogWidth, kDialogHeight);
  dialog->installEventFilter(new FitColumns(dialog.get()));
  return dialog;
}

QString dialogFolder() {
  const QString folder = QSettings().value(kFolderKey).toString();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  return QDir::currentPath();
}

void rememberChosen(const QString& path) { QSettings().setValue(kFolderKey, QFileInfo(path).absolutePath()); }

}  // namespace koordel::ui
