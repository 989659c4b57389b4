#include "ui/Pane.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "pointlist/files.h"

namespace koordel::ui {

void clearPane(QPlainTextEdit* pane) { pane->clear(); }

void appendLine(QPlainTextEdit* pane, const QString& line) {
  QTextDocument* doc = pane->document();
  QTextCursor cursor(doc);
  cursor.movePosition(QTextCursor::End);
  // A last line without its line end gets one first, so the new line stands alone.
  const bool openLastLine = !doc->isEmpty() && !doc->lastBlock().text().isEmpty();
  cursor.insertText((openLastLine ? QStringLiteral("\n") : QString()) + line + QLatin1Char('\n'));
}

void fillPane(QPlainTextEdit* pane, const std::string& path) {
  // The core makes the bytes valid UTF-8 with CR LF line ends; the pane keeps lines
  // apart with '\n' only.
  QString text = QString::fromUtf8(throughPane(readWholeFile(path)));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  pane->setPlainText(text);
}

std::string paneBytes(const QPlainTextEdit* pane) {
  // toRawText keeps every character (toPlainText would turn no-break spaces into
  // blanks); blocks are parted by U+2029 there.
  QString text = pane->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return text.toStdString();
}

void savePane(const QPlainTextEdit* pane, const std::string& path) { writeWholeFile(path, paneBytes(pane)); }

std::string fsName(const QString& name) { return name.toStdString(); }

}  // namespace koordel::ui
