#pragma once
// What the window needs from the application around it: the message box, the error box
// of the top-level error handler, the file-open dialog and the end of the program. Tests
// replace it, so that no test blocks on a modal box.
#include <QString>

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
  // Ends the program with `code` once the running action has unwound.
  virtual void endProgram(int code) = 0;
};

}  // namespace koordel::ui
