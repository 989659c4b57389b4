#pragma once
// The two modal boxes of the running program, built ready to show: the message box
// and the error box of the top-level error handler.
#include <QMessageBox>
#include <memory>

namespace koordel::ui {

// No icon, the text and one button "OK".
std::unique_ptr<QMessageBox> messageBox(QWidget* parent, const QString& title, const QString& text);
// An error icon, model::errorBoxText(message), and the buttons "OK" (the default) and
// "Cancel", the words of its text, whatever language Qt speaks.
std::unique_ptr<QMessageBox> errorBox(QWidget* parent, const QString& title, const QString& message);

}  // namespace koordel::ui
