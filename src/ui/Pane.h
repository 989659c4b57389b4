#pragma once
// Text-pane operations. A pane holds UTF-8 text whose line ends are CR LF on disk;
// a line end after the last line is kept only where the text has one.
#include <QString>
#include <string>

class QPlainTextEdit;

namespace koordel::ui {

void clearPane(QPlainTextEdit* pane);
// Appends one line; it always ends with a line end.
void appendLine(QPlainTextEdit* pane, const QString& line);
// Replaces the pane's text by the file's text, every line end made CR LF.
void fillPane(QPlainTextEdit* pane, const std::string& path);
// The pane's text as it is written to a file: UTF-8, CR LF between lines.
std::string paneBytes(const QPlainTextEdit* pane);
// Creates or replaces the file with the pane's text.
void savePane(const QPlainTextEdit* pane, const std::string& path);

// A name from a file-name field as the file system takes it (UTF-8 here).
std::string fsName(const QString& name);

}  // namespace koordel::ui
