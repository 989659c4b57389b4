#pragma once
// What the window needs from the application around it: the message box, the
// top-level error handler, the file-open dialog and the end of the program. Tests
// replace it, so that no test blocks on a modal box.
#include <QString>

class QWidget;

namespace koordel::ui {

class Shell {
 public:
  virtual ~Shell() = default;
  // A modal box with the text, no icon and one "OK"; returns when it is closed.
  virtual void message(const QString& text) = 0;
  // The top-level error handler: shows the error box for a failure that abandoned an
  // action. OK returns to the window; Cancel ends the program with exit code 0.
  virtual void failure(const QString& message) = 0;
  // The file-open dialog; an empty string when nothing was chosen.
  virtual QString chooseFile(QWidget* parent, const QString& filter) = 0;
  // Ends the program with `code` once the running action has unwound.
  virtual void endProgram(int code) = 0;
};

// The error box's text: the message, a full stop unless it has one, an empty line and
// the two lines that say what OK and Cancel do.
inline QString errorBoxText(const QString& message) {
  const QString stop = message.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".");
  return message + stop + QStringLiteral("\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                                         "Press Cancel to kill the program.");
}

}  // namespace koordel::ui
