#include "app/AppShell.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdlib>

#include "ui/Boxes.h"
#include "ui/Cursor.h"
#include "ui/FileNameEdit.h"
#include "ui/PaneMenu.h"

namespace koordel::app {

QString applicationTitle() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

void AppShell::message(const QString& text) {
  const ui::OverrideCursor arrow(Qt::ArrowCursor);
  ui::messageBox(QApplication::activeWindow(), applicationTitle(), text)->exec();
}

bool AppShell::failure(const QString& message) {
  try {
    const ui::OverrideCursor arrow(Qt::ArrowCursor);
    return ui::errorBox(QApplication::activeWindow(), applicationTitle(), message)->exec() != QMessageBox::Cancel;
  } catch (...) {
    // A failure while the error box is prepared or shown ends the program at once.
    std::_Exit(0);
  }
}

QString AppShell::chooseFile(QWidget* parent, const QString& filter) {
  // Neither Qt's own dialog nor the platform's changes the process's current directory.
  const auto dialog = ui::openFileDialog(parent, filter);
  if (dialog->exec() != QDialog::Accepted) return {};
  return dialog->selectedFiles().value(0);
}

ui::Shell::SaveChoice AppShell::chooseSaveFile(QWidget* parent, const QString& title, const QString& proposed,
                                           const QStringList& types) {
  const auto dialog = ui::saveFileDialog(parent, title, proposed, types);
  if (dialog->exec() != QDialog::Accepted) return {};
  return {dialog->selectedFiles().value(0), static_cast<int>(types.indexOf(dialog->selectedNameFilter()))};
}

void AppShell::endProgram(int code) {
  // The event loop returns once the action has unwound; main then ends with the code.
  QCoreApplication::exit(code);
}

}  // namespace koordel::app
