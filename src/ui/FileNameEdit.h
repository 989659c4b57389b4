#pragma once
// A one-line file-name field with a browse button that opens a file-open dialog.
// Its file name is always its text; every change of the text, typed or chosen,
// raises textChanged.
#include <QWidget>
#include <functional>

class QLineEdit;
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

 private:
  void browse();

  QLineEdit* edit_;
  QToolButton* browse_;
  QString filter_;
  std::function<QString(const QString&)> choose_;
};

}  // namespace koordel::ui
