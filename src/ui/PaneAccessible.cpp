#include "ui/PaneAccessible.h"

#include <QScrollBar>
#include <algorithm>
#include <limits>
#include <mutex>

#include "ui/PaneEdit.h"

namespace koordel::ui {

namespace {

struct Range {
  TextPos from;
  TextPos to;
};

int toInt(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<int>::max()));
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// How far a look for the next or the previous word goes over lines that hold none,
// so that a pane of empty lines does not make one question cost the whole text.
constexpr std::int64_t kWordSearchLines = 1000;

// The character at `p`: the line end after the text of a line that is not the last.
Range charAt(const PaneLines& lines, TextPos p) {
  const QString text = lines.line(p.line);
  if (p.column < text.size()) {
    const qsizetype n = text.at(p.column).isHighSurrogate() && p.column + 1 < text.size() ? 2 : 1;
    return {p, {p.line, p.column + n}};
  }
  if (p.line + 1 < lines.count()) return {p, {p.line + 1, 0}};
  return {p, p};
}

Range lineAt(const PaneLines& lines, std::int64_t line) {
  return {{line, 0}, {line, lines.line(line).size()}};
}

Range wordIn(const QString& text, std::int64_t line, qsizetype a) {
  qsizetype b = a;
  while (a > 0 && isWordChar(text.at(a - 1))) --a;
  while (b < text.size() && isWordChar(text.at(b))) ++b;
  return {{line, a}, {line, b}};
}

// The first word that starts at `p` or after it; none gives an empty range at the end.
Range nextWord(const PaneLines& lines, TextPos p) {
  const std::int64_t stop = std::min(lines.count(), p.line + kWordSearchLines);
  for (std::int64_t i = p.line; i < stop; ++i) {
    const QString text = lines.line(i);
    for (qsizetype c = i == p.line ? p.column : 0; c < text.size(); ++c)
      if (isWordChar(text.at(c))) return wordIn(text, i, c);
  }
  const TextPos end = lines.end();
  return {end, end};
}

// The last word that ends at `p` or before it; none gives an empty range at the start.
Range previousWord(const PaneLines& lines, TextPos p) {
  const std::int64_t stop = std::max<std::int64_t>(-1, p.line - kWordSearchLines);
  for (std::int64_t i = p.line; i > stop; --i) {
    const QString text = lines.line(i);
    for (qsizetype c = i == p.line ? p.column : text.size(); c > 0; --c)
      if (isWordChar(text.at(c - 1))) return wordIn(text, i, c - 1);
  }
  return {{0, 0}, {0, 0}};
}

// The word at `p`, or the one just before it on the line, or the one after it; as
// text editors answer, spaces belong to no word.
Range wordAt(const PaneLines& lines, TextPos p) {
  const QString text = lines.line(p.line);
  if (p.column < text.size() && isWordChar(text.at(p.column))) return wordIn(text, p.line, p.column);
  for (qsizetype c = p.column; c > 0; --c)
    if (isWordChar(text.at(c - 1))) return wordIn(text, p.line, c - 1);
  for (qsizetype c = p.column; c < text.size(); ++c)
    if (isWordChar(text.at(c))) return wordIn(text, p.line, c);
  return {p, p};
}

Range pieceAt(const PaneLines& lines, TextPos p, QAccessible::TextBoundaryType type) {
  switch (type) {
    case QAccessible::CharBoundary:
      return charAt(lines, p);
    case QAccessible::WordBoundary:
      return wordAt(lines, p);
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
      // A pane holds lists: every line is a sentence and a paragraph of its own.
      return lineAt(lines, p.line);
    case QAccessible::NoBoundary:
      break;
  }
  return {{0, 0}, lines.end()};
}

}  // namespace

PaneAccessible::PaneAccessible(PaneEdit* pane) : QAccessibleWidget(pane, QAccessible::EditableText) {}

PaneEdit* PaneAccessible::pane() const { return static_cast<PaneEdit*>(widget()); }

void* PaneAccessible::interface_cast(QAccessible::InterfaceType t) {
  if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (t == QAccessible::EditableTextInterface && !pane()->isReadOnly())
    return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(t);
}

QAccessible::State PaneAccessible::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  s.multiLine = true;
  s.selectableText = true;
  s.focusable = true;
  s.readOnly = pane()->isReadOnly();
  s.editable = !pane()->isReadOnly();
  return s;
}

QString PaneAccessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Value) return pane()->toPlainText();
  QString s = QAccessibleWidget::text(t);
  // With no label beside it, a pane goes by the name the window gave it.
  if (t == QAccessible::Name && s.isEmpty()) s = widget()->objectName();
  return s;
}

void PaneAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  if (selectionIndex != 0 || !pane()->hasSelection()) return;
  *startOffset = toInt(pane()->lines().offsetOf(pane()->selectionStart()));
  *endOffset = toInt(pane()->lines().offsetOf(pane()->selectionEnd()));
}

int PaneAccessible::selectionCount() const { return pane()->hasSelection() ? 1 : 0; }

void PaneAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void PaneAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) pane()->setCursorPos(pane()->cursorPos());
}

void PaneAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0) return;
  const PaneLines& lines = pane()->lines();
  pane()->setCursorPos(lines.posAt(startOffset));
  pane()->setCursorPos(lines.posAt(endOffset), true);
}

int PaneAccessible::cursorPosition() const { return toInt(pane()->lines().offsetOf(pane()->cursorPos())); }

void PaneAccessible::setCursorPosition(int position) { pane()->setCursorPos(pane()->lines().posAt(position)); }

QString PaneAccessible::text(int startOffset, int endOffset) const {
  const PaneLines& lines = pane()->lines();
  // -1 asks for everything up to the end.
  const TextPos to = endOffset < 0 ? lines.end() : lines.posAt(endOffset);
  return lines.text(lines.posAt(startOffset), to);
}

QString PaneAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                     int* endOffset) const {
  const PaneLines& lines = pane()->lines();
  const Range r = pieceAt(lines, lines.posAt(offset), boundaryType);
  *startOffset = toInt(lines.offsetOf(r.from));
  *endOffset = toInt(lines.offsetOf(r.to));
  return lines.text(r.from, r.to);
}

QString PaneAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const {
  const PaneLines& lines = pane()->lines();
  const Range at = pieceAt(lines, lines.posAt(offset), boundaryType);
  Range r{{0, 0}, {0, 0}};
  if (at.from != TextPos{0, 0}) {
    switch (boundaryType) {
      case QAccessible::CharBoundary:
        r = charAt(lines, lines.posAt(lines.offsetOf(at.from) - 1));
        if (r.to != at.from) r = charAt(lines, lines.posAt(lines.offsetOf(at.from) - 2));  // a surrogate pair
        break;
      case QAccessible::WordBoundary:
        r = previousWord(lines, at.from.column > 0 ? TextPos{at.from.line, at.from.column - 1}
                                                   : lines.posAt(lines.offsetOf(at.from) - 1));
        if (r.to > at.from) r = {{0, 0}, {0, 0}};
        break;
      case QAccessible::NoBoundary:
        break;
      default:
        r = lineAt(lines, at.from.line - 1);
        break;
    }
  }
  *startOffset = toInt(lines.offsetOf(r.from));
  *endOffset = toInt(lines.offsetOf(r.to));
  return lines.text(r.from, r.to);
}

QString PaneAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                        int* endOffset) const {
  const PaneLines& lines = pane()->lines();
  const Range at = pieceAt(lines, lines.posAt(offset), boundaryType);
  const TextPos end = lines.end();
  Range r{end, end};
  switch (boundaryType) {
    case QAccessible::CharBoundary:
      r = charAt(lines, at.to);
      break;
    case QAccessible::WordBoundary:
      r = nextWord(lines, at.to);
      break;
    case QAccessible::NoBoundary:
      break;
    default:
      if (at.from.line + 1 < lines.count()) r = lineAt(lines, at.from.line + 1);
      break;
  }
  *startOffset = toInt(lines.offsetOf(r.from));
  *endOffset = toInt(lines.offsetOf(r.to));
  return lines.text(r.from, r.to);
}

int PaneAccessible::characterCount() const { return toInt(pane()->lines().characterCount()); }

QRect PaneAccessible::characterRect(int offset) const {
  PaneEdit* p = pane();
  const QRect r = p->characterRect(p->lines().posAt(offset));
  // Only what is in view has a place on the screen.
  if (!p->viewport()->rect().intersects(r)) return QRect();
  return r.translated(p->viewport()->mapToGlobal(QPoint(0, 0)));
}

int PaneAccessible::offsetAtPoint(const QPoint& point) const {
  PaneEdit* p = pane();
  const QPoint at = p->viewport()->mapFromGlobal(point);
  if (!p->viewport()->rect().contains(at)) return -1;
  return toInt(p->lines().offsetOf(p->posAtPoint(at)));
}

void PaneAccessible::scrollToSubstring(int startIndex, int endIndex) {
  const PaneLines& lines = pane()->lines();
  pane()->ensureVisible(lines.posAt(endIndex));
  pane()->ensureVisible(lines.posAt(startIndex));
}

QString PaneAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  // One font and one colour over the whole text: no attributes to tell. The range
  // given is the line, so that the question does not cost the whole text.
  const PaneLines& lines = pane()->lines();
  const Range r = lineAt(lines, lines.posAt(offset).line);
  *startOffset = toInt(lines.offsetOf(r.from));
  *endOffset = toInt(lines.offsetOf(r.to));
  return QString();
}

void PaneAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, QString()); }

void PaneAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void PaneAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
  if (pane()->isReadOnly()) return;
  const PaneLines& lines = pane()->lines();
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  pane()->replaceRange(lines.posAt(startOffset), lines.posAt(endOffset), t);
}

namespace {

QAccessibleInterface* paneFactory(const QString& className, QObject* object) {
  if (className == QLatin1String(PaneEdit::staticMetaObject.className()) && object && object->isWidgetType())
    return new PaneAccessible(static_cast<PaneEdit*>(object));
  return nullptr;
}

}  // namespace

void installPaneAccessibility() {
  static std::once_flag once;
  std::call_once(once, [] { QAccessible::installFactory(paneFactory); });
}

}  // namespace koordel::ui
