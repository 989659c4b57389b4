#pragma once
// A text pane: the text that actions fill, append to and save, and the widget that
// shows it. The text is held as the bytes it has on disk (UTF-8, CR LF between lines,
// a line end after the last line only where the text has one); the widget is brought up
// to date when the window shows something, so an action that fills a pane several
// times (a drawing, then the list again) lays out a large text only once.
#include <QObject>
#include <QString>
#include <string>

class QPlainTextEdit;

namespace koordel::ui {

class Pane : public QObject {
  Q_OBJECT
 public:
  explicit Pane(QPlainTextEdit* view);

  void clear();
  // Appends one line; it always ends with a line end.
  void appendLine(const QString& line);
  // Replaces the text by the file's text, every line end made CR LF;
  // "Unable to open file" when it cannot be opened.
  void fill(const std::string& path);
  // Creates or replaces the file with the text; "Unable to create file" when it
  // cannot be created.
  void save(const std::string& path) const;
  // The text as it is written to a file, edits typed by the user included.
  const std::string& bytes() const;
  // Brings the widget up to date.
  void show();

 private:
  void setText(std::string text);

  QPlainTextEdit* view_;
  mutable std::string text_;
  mutable bool typedSinceShown_ = false;
  mutable std::string shown_;  // the text the widget holds
  bool showing_ = false;
};

// A name from a file-name field as the file system takes it (UTF-8 here).
std::string fsName(const QString& name);

}  // namespace koordel::ui
