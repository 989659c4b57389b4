#pragma once
// What the window needs from the application around it: the message box, the error box
// of the top-level error handler, the file-open and save dialogs and the end of the program. Tests
// replace it, so that no test blocks on a modal box.
#include <QString>
#include <QStringList>

class QWidget;

namespace koordel::ui {

class Shell {
 public:
  virtual ~Shell() = default;
  // A modal box with the text, no icon and one "OK"; returns when it is closed.
  virtual void message(const QString& text) = 0;
  // The error box for a failure that abandoned an action; true for OK (go on), false
  // for Cancel (end the program).
  virtual bool failure(const QString& message) = 0;
  // The file-open dialog; an empty string when nothing was chosen.
  virtual QString chooseFile(QWidget* parent, const QString& filter) = 0;
  // The save dialog titled `title`, in the folder of `proposed` with its name filled in,
  // offering the file types `types` ("Description (*.ext)"), the first chosen. The
  // chosen file, empty when none was, and the place of the type chosen in `types`.
  struct SaveChoice {
    QString file;
    int type = 0;
  };
  virtual SaveChoice chooseSaveFile(QWidget* parent, const QString& title, const QString& proposed,
                                    const QStringList& types) = 0;
  // Ends the program with `code` once the running action has unwound.
  virtual void endProgram(int code) = 0;
};

}  // namespace koordel::ui
