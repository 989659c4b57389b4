#include "ui/Boxes.h"

#include <QPushButton>

#include "model/messages.h"

namespace koordel::ui {

namespace {

// The box's own words for a button, not those of Qt's translation: the error box's
// text tells the user to press "OK" or "Cancel".
void name(QMessageBox& box, QMessageBox::StandardButton which, const char* text) {
  if (QAbstractButton* b = box.button(which)) b->setText(QString::fromUtf8(text));
}

}  // namespace

std::unique_ptr<QMessageBox> messageBox(QWidget* parent, const QString& title, const QString& text) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
  name(*box, QMessageBox::Ok, model::msg::kOk);
  return box;
}

std::unique_ptr<QMessageBox> errorBox(QWidget* parent, const QString& title, const QString& message) {
  const QString text = QString::fromStdString(model::errorBoxText(message.toStdString()));
  auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                           parent);
  name(*box, QMessageBox::Ok, model::msg::kOk);
  name(*box, QMessageBox::Cancel, model::msg::kCancel);
  box->setDefaultButton(QMessageBox::Ok);
  return box;
}

}  // namespace koordel::ui
