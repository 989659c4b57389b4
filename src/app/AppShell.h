#pragma once
// The real boxes and dialogs of the running program, and its top-level error handler.
#include "ui/Shell.h"

namespace koordel::app {

class AppShell : public ui::Shell {
 public:
  void message(const QString& text) override;
  bool failure(const QString& message) override;
  QString chooseFile(QWidget* parent, const QString& filter) override;
  SaveChoice chooseSaveFile(QWidget* parent, const QString& title, const QString& proposed,
                            const QStringList& types) override;
  void endProgram(int code) override;
};

// The title of every box: the program file's name without its extension.
QString applicationTitle();

}  // namespace koordel::app
