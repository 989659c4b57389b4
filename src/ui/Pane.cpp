#include "ui/Pane.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include "pointlist/files.h"

namespace koordel::ui {

namespace {

QString forView(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

std::string fromView(const QPlainTextEdit* view) {
  // toRawText keeps every character (toPlainText would turn no-break spaces into
  // blanks); blocks are parted by U+2029 there.
  QString text = view->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return text.toStdString();
}

bool endsWithLineEnd(const std::string& s) { return s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0; }

}  // namespace

Pane::Pane(QPlainTextEdit* view) : QObject(view), view_(view) {
  connect(view_->document(), &QTextDocument::contentsChanged, this, [this] {
    if (!showing_) typedSinceShown_ = true;
  });
}

const std::string& Pane::bytes() const {
  if (typedSinceShown_) {
    text_ = fromView(view_);
    shown_ = text_;
    typedSinceShown_ = false;
  }
  return text_;
}

void Pane::setText(std::string text) {
  typedSinceShown_ = false;
  text_ = std::move(text);
}

void Pane::clear() { setText(std::string()); }

void Pane::appendLine(const QString& line) {
  std::string text = bytes();
  // A last line without its line end gets one first, so the new line stands alone.
  if (!text.empty() && !endsWithLineEnd(text)) text += "\r\n";
  text += line.toStdString();
  text += "\r\n";
  setText(std::move(text));
}

void Pane::fill(const std::string& path) { setText(throughPane(readWholeFile(path))); }

void Pane::save(const std::string& path) const { writeWholeFile(path, bytes()); }

void Pane::show() {
  const std::string& text = bytes();
  if (text == shown_) return;
  showing_ = true;
  if (!shown_.empty() && text.size() > shown_.size() && text.compare(0, shown_.size(), shown_) == 0 &&
      endsWithLineEnd(shown_)) {
    // Only lines were added (the total line after ordering): laying out the whole
    // text again would cost far more than the new lines.
    QTextCursor cursor(view_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(forView(text.substr(shown_.size())));
  } else {
    view_->setPlainText(forView(text));
  }
  showing_ = false;
  shown_ = text;
}

std::string fsName(const QString& name) { return name.toStdString(); }

}  // namespace koordel::ui
