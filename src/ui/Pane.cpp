#include "ui/Pane.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace koordel::ui {

namespace {

QString forView(std::string_view text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

bool endsWithLineEnd(const std::string& s) { return s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0; }

}  // namespace

PaneView::PaneView(QPlainTextEdit* view, std::function<void()> typed)
    : QObject(view), view_(view), typed_(std::move(typed)) {
  connect(view_->document(), &QTextDocument::contentsChanged, this, [this] {
    if (showing_) return;
    shownVersion_ = ~std::uint64_t{0};  // the widget no longer shows the model's text
    shown_ = road::Text();
    typed_();
  });
}

std::string PaneView::typedText() {
  // toRawText keeps every character (toPlainText would turn no-break spaces into
  // blanks); blocks are parted by U+2029 there.
  QString text = view_->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  // The model takes this as the pane's text: the widget shows it already.
  shown_ = road::Text(text.toStdString());
  return *shown_;
}

void PaneView::show(const road::PaneText& pane) {
  if (pane.version() == shownVersion_) return;
  const road::Text& text = pane.bytes();
  shownVersion_ = pane.version();
  if (shown_ && *text == *shown_) {
    shown_ = text;
    return;
  }
  showing_ = true;
  if (shown_ && !shown_->empty() && text->size() > shown_->size() &&
      text->compare(0, shown_->size(), *shown_) == 0 && endsWithLineEnd(*shown_)) {
    // Only lines were added (the total line after ordering): laying out the whole
    // text again would cost far more than the new lines.
    QTextCursor cursor(view_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(forView(std::string_view(*text).substr(shown_->size())));
  } else {
    view_->setPlainText(forView(*text));
  }
  showing_ = false;
  shown_ = text;
}

}  // namespace koordel::ui
