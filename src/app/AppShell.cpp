#include "app/AppShell.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdlib>

#include "road/messages.h"
#include "ui/Cursor.h"

namespace koordel::app {

QString applicationTitle() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }


void AppShell::message(const QString& text) {
  const ui::OverrideCursor arrow(Qt::ArrowCursor);
  QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

bool AppShell::failure(const QString& message) {
  try {
    const QString text = QString::fromStdString(road::errorBoxText(message.toStdString()));
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok | QMessageBox::Cancel,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() != QMessageBox::Cancel;
  } catch (...) {
    // A failure while the error box is prepared or shown ends the program at once.
    std::_Exit(0);
  }
}

QString AppShell::chooseFile(QWidget* parent, const QString& filter) {
  // Qt's own dialog never changes the process's current directory.
  return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

void AppShell::endProgram(int code) {
  // The event loop returns once the action has unwound; main then ends with the code.
  QCoreApplication::exit(code);
}

}  // namespace koordel::app
