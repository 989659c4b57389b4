#pragma once
// A one-line file-name field with a browse button that opens a file-open dialog; the
// button follows the field in tab order, and F4 in the field opens the dialog too.
// Its file name is always its text; every change of the text, typed, chosen or a file
// dropped on it, raises textChanged.
#include <QWidget>
#include <functional>
#include <memory>

class QFileDialog;
class QLineEdit;
class QMimeData;
class QToolButton;

namespace koordel::ui {

class TFileNameEdit : public QWidget {
  Q_OBJECT
 public:
  // `choose` runs the dialog with the filter and returns the chosen path or "".
  TFileNameEdit(QWidget* parent, QString filter, std::function<QString(const QString&)> choose);

  QString Text() const;
  void setText(const QString& text);
  QString FileName() const { return Text(); }
  void giveFocus();

  QLineEdit* edit() const { return edit_; }
  QToolButton* browseButton() const { return browse_; }

 signals:
  void textChanged(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void browse();

  QLineEdit* edit_;
  QToolButton* browse_;
  QString filter_;
  std::function<QString(const QString&)> choose_;
};

// The file a drag from a file manager carries: the first local file that is not a
// folder; empty when there is none.
QString droppedFile(const QMimeData* data);

// The file-open dialog of a field, ready to run: it opens in dialogFolder(), and where
// Qt draws the dialog itself it is large enough and its columns wide enough for whole
// sizes, types and dates.
std::unique_ptr<QFileDialog> openFileDialog(QWidget* parent, const QString& filter);

// The folder the dialog opens in: that of the file last chosen in it, in this run or an
// earlier one, while the folder is there; otherwise the current directory.
QString dialogFolder();
// Remembers the folder of a file chosen in the dialog for the next start.
void rememberChosen(const QString& path);

}  // namespace koordel::ui
