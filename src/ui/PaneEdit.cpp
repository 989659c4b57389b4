/*
 * Draws and edits the text held in lines_, laying a line out afresh through layoutOf whenever a
 * paint, a click or a cursor move needs its geometry. Key and mouse handlers move the cursor
 * through setCursorPos, which also scrolls to it, and change the text through insertText and
 * replaceRange. The selection is the stretch between cursor_ and anchor_, so setting both to one
 * place drops it. The widest line met so far is kept in measured_, from which updateScrollBars
 * derives the horizontal range; that range has to be up to date before a scroll value is set,
 * since a scroll bar cuts values to its range.
 */
#include "ui/PaneEdit.h"

#include <QAccessible>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/PaneAccessible.h"

namespace koordel::ui {

namespace {

// Room between the frame and the text, as a text document leaves it.
constexpr int kMargin = 4;
// No line is wrapped, so its width only needs to hold the longest one.
constexpr qreal kUnbounded = 1 << 24;

// Scroll bars and accessibility events take int, while lines and offsets are counted in 64 bits.
// Values outside are held at the nearest end: -20 becomes 0.
int toInt(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<int>::max()));
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Pasted text may come with any line ends; the pane parts lines by '\n' alone.
QString withNewlines(QString text) {
  // The pair goes first: were single '\r' replaced before it, "a\r\nb" would become "a\n\nb", with
  // an empty line too many.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace

PaneEdit::PaneEdit(QWidget* parent) : QAbstractScrollArea(parent) {
  installPaneAccessibility();
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, true);
  viewport()->setCursor(Qt::IBeamCursor);
  updateMetrics();
}

PaneEdit::~PaneEdit() = default;

// Tries extend first: when that succeeds, the cursor and view stay and tools hear of the added
// tail alone. Otherwise the text is reset and everything derived from the old one starts again.
void PaneEdit::setText(const model::Text& text, bool tellTools) {
  const bool tell = tellTools && QAccessible::isActive();
  // Taken before extend changes lines_: afterwards this offset marks where the added part begins,
  // and posAt turns it into a position in the longer text.
  const std::int64_t oldEnd = tell ? lines_.characterCount() : 0;
  if (lines_.extend(text)) {
    if (tell && lines_.characterCount() != oldEnd) {
      QAccessibleTextInsertEvent ev(this, toInt(oldEnd), lines_.text(lines_.posAt(oldEnd), lines_.end()));
      QAccessible::updateAccessibility(&ev);
    }
  } else {
    // Has to be read before reset replaces the lines. The whole text is made as one string here,
    // so this is done just when a tool is listening.
    const QString oldText = tell ? toPlainText() : QString();
    lines_.reset(text);
    cursor_ = anchor_ = TextPos{};
    wantedX_ = -1;
    // The width belonged to the old text; kept, it would leave the horizontal range too wide for a
    // narrower one.
    measured_ = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    if (tell) {
      QAccessibleTextUpdateEvent ev(this, 0, oldText, toPlainText());
      QAccessible::updateAccessibility(&ev);
    }
  }
  updateScrollBars();
  viewport()->update();
}

PaneEdit::View PaneEdit::view() const {
  return {cursor_, anchor_, verticalScrollBar()->value(), horizontalScrollBar()->value()};
}

void PaneEdit::restoreView(const View& v) {
  cursor_ = lines_.clamp(v.cursor);
  anchor_ = lines_.clamp(v.anchor);
  // The ranges come before the values, because setValue cuts a value to the range in force. The
  // cursor and anchor were clamped above in case the text given back is shorter.
  updateScrollBars();
  verticalScrollBar()->setValue(v.top);
  horizontalScrollBar()->setValue(v.left);
  viewport()->update();
}

void PaneEdit::setReadOnly(bool on) {
  readOnly_ = on;
  setAttribute(Qt::WA_InputMethodEnabled, !on);
  if (QAccessible::isActive()) {
    // The set flags name the states that changed, not their new values, so both are true whichever
    // way the pane was switched; a tool reads the values from the interface's state().
    QAccessible::State changed;
    changed.readOnly = true;
    changed.editable = true;
    QAccessibleStateChangeEvent ev(this, changed);
    QAccessible::updateAccessibility(&ev);
  }
}

void PaneEdit::setCursorPos(TextPos p, bool keepAnchor) {
  // Both ends are computed from cursor_ and anchor_, so they must be copied before either field
  // moves, or there would be nothing to compare with below.
  const TextPos oldFrom = selectionStart();
  const TextPos oldTo = selectionEnd();
  const TextPos oldCursor = cursor_;
  cursor_ = lines_.clamp(p);
  if (!keepAnchor) anchor_ = cursor_;
  ensureVisible(cursor_);
  viewport()->update();
  // An empty selection is no selection, wherever it stands.
  const bool selectionChanged =
      (oldFrom != oldTo || hasSelection()) && (oldFrom != selectionStart() || oldTo != selectionEnd());
  if (cursor_ != oldCursor || selectionChanged) tellCursor(selectionChanged);
}

void PaneEdit::tellCursor(bool selectionChanged) {
  if (!QAccessible::isActive()) return;
  if (selectionChanged) {
    QAccessibleTextSelectionEvent sel(this, toInt(lines_.offsetOf(selectionStart())),
                                      toInt(lines_.offsetOf(selectionEnd())));
    QAccessible::updateAccessibility(&sel);
  }
  QAccessibleTextCursorEvent ev(this, toInt(lines_.offsetOf(cursor_)));
  QAccessible::updateAccessibility(&ev);
}

void PaneEdit::selectAll() {
  anchor_ = {0, 0};
  setCursorPos(lines_.end(), true);
}

void PaneEdit::copy() const {
  if (hasSelection()) QGuiApplication::clipboard()->setText(selectedText());
}

// An empty text deletes the selection, which cut and erase rely on. With neither a selection nor a
// text, replaceRange returns early and edited is not emitted.
void PaneEdit::insertText(const QString& text) {
  if (readOnly_) return;
  replaceRange(selectionStart(), selectionEnd(), withNewlines(text));
}

// The ends may come in either order; erase passes the cursor first even when deleting backwards.
// Line ends are taken as given here, as it is insertText that converts them.
void PaneEdit::replaceRange(TextPos from, TextPos to, const QString& text) {
  if (readOnly_) return;
  from = lines_.clamp(from);
  to = lines_.clamp(to);
  if (to < from) std::swap(from, to);
  if (from == to && text.isEmpty()) return;
  const bool tell = QAccessible::isActive();
  // The offset and the removed text describe the state before the edit, so both must be read
  // before lines_.replace.
  const std::int64_t at = tell ? lines_.offsetOf(from) : 0;
  const QString removed = tell ? lines_.text(from, to) : QString();
  cursor_ = anchor_ = lines_.replace(from, to, text);
  wantedX_ = -1;
  updateScrollBars();
  ensureVisible(cursor_);
  viewport()->update();
  if (tell) {
    // The kind of event follows from what happened: typing at a bare cursor is an insertion,
    // deleting is a removal, and typing over a selection is an update carrying both texts.
    if (removed.isEmpty()) {
      QAccessibleTextInsertEvent ev(this, toInt(at), text);
      QAccessible::updateAccessibility(&ev);
    } else if (text.isEmpty()) {
      QAccessibleTextRemoveEvent ev(this, toInt(at), removed);
      QAccessible::updateAccessibility(&ev);
    } else {
      QAccessibleTextUpdateEvent ev(this, toInt(at), removed, text);
      QAccessible::updateAccessibility(&ev);
    }
    tellCursor(false);
  }
  // Comes last, so that a connected slot finds the new text, cursor and scroll ranges in place.
  emit edited();
}

void PaneEdit::cut() {
  if (readOnly_ || !hasSelection()) return;
  copy();
  insertText(QString());
}

void PaneEdit::paste() {
  if (readOnly_) return;
  const QString text = QGuiApplication::clipboard()->text();
  // A clipboard without text, such as one holding an image, gives an empty string; passing that on
  // would delete the selection.
  if (!text.isEmpty()) insertText(text);
}

// ---- Geometry

int PaneEdit::Row::toLayout(std::int64_t column) const {
  // If 5 of a line's 9 characters are shown, columns 0 to 5 keep their place, and 6 to 9 all
  // become 6, the place after the mark.
  if (column <= shown) return static_cast<int>(std::max<std::int64_t>(0, column));
  return static_cast<int>(shown + 1);  // after the mark
}

// The place after the mark stands for the end of the whole line: with 5 of 9 characters shown, 6
// gives 9. A hidden column therefore does not survive the way to the layout and back.
std::int64_t PaneEdit::Row::fromLayout(int k) const { return cut && k > shown ? length : k; }

PaneEdit::Row PaneEdit::layoutOf(std::int64_t line) const {
  Row r;
  bool whole = true;
  QString text = lines_.lineStart(line, model::kShownMost, &whole);
  r.shown = text.size();
  r.cut = !whole;
  // The whole length is asked for just when the line is cut; otherwise the characters shown are
  // the line.
  r.length = r.cut ? lines_.lineLength(line) : r.shown;
  if (r.cut) text.append(QChar(model::kCutMark));
  r.layout = std::make_unique<QTextLayout>(text, font());
  QTextLayout* layout = r.layout.get();
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  layout->beginLayout();
  // One layout line is made, without wrapping, and callers take it as lineAt(0).
  QTextLine row = layout->createLine();
  if (row.isValid()) row.setLineWidth(kUnbounded);
  layout->endLayout();
  return r;
}

// Measured from the start of the line's text, with neither the margin nor the scroll position in
// it, so it compares directly with the horizontal scroll value.
qreal PaneEdit::xOf(TextPos p) const {
  const Row r = layoutOf(p.line);
  return r.layout->lineAt(0).cursorToX(r.toLayout(p.column));
}

std::int64_t PaneEdit::firstVisibleLine() const { return verticalScrollBar()->value(); }

std::int64_t PaneEdit::visibleLines() const {
  // With a height of 100 and lines of 16 this is 96 / 16 = 6. At least 1, so that a page step
  // still moves in a pane lower than one line.
  return std::max(1, (viewport()->height() - kMargin) / lineHeight_);
}

QRect PaneEdit::characterRect(TextPos p) const {
  p = lines_.clamp(p);
  const Row r = layoutOf(p.line);
  const QTextLine row = r.layout->lineAt(0);
  const int k = r.toLayout(p.column);
  const qreal x = row.cursorToX(k);
  qreal right = x + charWidth_;
  // The next cursor position, not k + 1, so that the box covers a surrogate pair or a letter with
  // its combining marks whole. At the end of the text the width of '0' stands in.
  if (k < r.layout->text().size()) right = row.cursorToX(r.layout->nextCursorPosition(k));
  const qreal left = kMargin - horizontalScrollBar()->value();
  const auto top = static_cast<int>(kMargin + (p.line - firstVisibleLine()) * lineHeight_);
  return QRect(static_cast<int>(std::floor(left + x)), top, std::max(1, static_cast<int>(std::ceil(right - x))),
               lineHeight_);
}

TextPos PaneEdit::posAtPoint(QPoint p) const {
  // Division in C++ rounds toward zero, so rows above the text need the shift below: with lines of
  // 16, dy = -1 and -16 give row -1, and -17 gives -2. Plain division would put -1 in row 0.
  const int dy = p.y() - kMargin;
  // Rows above the first and below the last are lines too: dragging past the edge
  // reaches them.
  const std::int64_t row = dy < 0 ? (dy - lineHeight_ + 1) / lineHeight_ : dy / lineHeight_;
  // The clamp needs at least one line: with count() at 0 its upper bound would be below the lower
  // one, which std::clamp does not allow.
  const std::int64_t line = std::clamp<std::int64_t>(firstVisibleLine() + row, 0, lines_.count() - 1);
  const Row r = layoutOf(line);
  const qreal x = p.x() - kMargin + horizontalScrollBar()->value();
  return {line, r.fromLayout(r.layout->lineAt(0).xToCursor(x))};
}

void PaneEdit::ensureVisible(TextPos p) {
  QScrollBar* v = verticalScrollBar();
  const std::int64_t first = firstVisibleLine();
  const std::int64_t rows = visibleLines();
  if (p.line < first)
    v->setValue(toInt(p.line));
  else if (p.line >= first + rows)
    v->setValue(toInt(p.line - rows + 1));

  QScrollBar* h = horizontalScrollBar();
  const qreal x = xOf(p);
  const int room = std::max(1, viewport()->width() - 2 * kMargin);
  // The range has to grow before the value is set below, or setValue would stop at the old maximum
  // and leave the cursor out of sight.
  if (x + charWidth_ > measured_) {
    // A line wider than the estimate: the scroll range grows to it.
    measured_ = x + charWidth_;
    updateScrollBars();
  } else if (scrollBarsDue_) {
    // A paint found a wider line and the range has not grown to it yet.
    updateScrollBars();
  }
  if (x < h->value())
    h->setValue(static_cast<int>(std::floor(x)));
  else if (x + 1 > h->value() + room)
    h->setValue(static_cast<int>(std::ceil(x + 1 - room)));
}

void PaneEdit::updateMetrics() {
  // At least 1, since visibleLines and posAtPoint divide by it.
  lineHeight_ = std::max(1, QFontMetrics(font()).lineSpacing());
  charWidth_ = std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0')));
  // Widths measured in the former font mean nothing in the new one; paints and cursor moves
  // collect them again.
  measured_ = 0;
  updateScrollBars();
  viewport()->update();
}

void PaneEdit::updateScrollBars() {
  // Clearing the flag makes an update still queued by a paint do nothing when it runs.
  scrollBarsDue_ = false;
  const std::int64_t rows = visibleLines();
  QScrollBar* v = verticalScrollBar();
  // With fewer lines than rows the difference is negative and toInt makes it 0, so the view cannot
  // scroll.
  v->setRange(0, toInt(lines_.count() - rows));
  v->setPageStep(toInt(rows));
  v->setSingleStep(1);
  // Fixed pitch: the widest line in characters gives the width without laying it out.
  const auto widest = std::min<std::int64_t>(lines_.widest(), static_cast<std::int64_t>(model::kShownMost) + 1);
  // The estimate falls short where characters are wider than '0'; then the measured width takes
  // over.
  const qreal width = std::max(measured_, static_cast<qreal>(widest) * charWidth_) + 2 * kMargin + 1;
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, std::max(0, static_cast<int>(std::ceil(width)) - viewport()->width()));
  h->setPageStep(viewport()->width());
  h->setSingleStep(std::max(1, static_cast<int>(charWidth_ * 2)));
}

// ---- Events

bool PaneEdit::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress && !tabChangesFocus_ && !readOnly_) {
    // Seen before the widget would move the focus on.
    auto* k = static_cast<QKeyEvent*>(e);
    // Tab with Ctrl, Alt or Shift goes on to the base class and is not typed.
    if (k->key() == Qt::Key_Tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
      insertText(QStringLiteral("\t"));
      return true;
    }
  }
  if (e->type() == QEvent::ShortcutOverride) {
    // The pane's own keys go to it, not to a shortcut of the window.
    auto* k = static_cast<QKeyEvent*>(e);
    const bool typed = !readOnly_ && !k->text().isEmpty() && k->text().at(0).isPrint() &&
                       !(k->modifiers() & Qt::ControlModifier);
    if (typed || k == QKeySequence::Copy || k == QKeySequence::SelectAll ||
        (!readOnly_ && (k == QKeySequence::Paste || k == QKeySequence::Cut))) {
      // Accepting the override makes Qt send the key as an ordinary key press, which then reaches
      // keyPressEvent.
      e->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(e);
}

void PaneEdit::paintEvent(QPaintEvent* e) {
  QPainter p(viewport());
  const QPalette& pal = palette();
  // The selection stays in sight when the pane loses the focus.
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  QTextCharFormat selected;
  selected.setBackground(pal.brush(group, QPalette::Highlight));
  selected.setForeground(pal.brush(group, QPalette::HighlightedText));
  p.setPen(pal.color(group, QPalette::Text));

  const TextPos from = selectionStart();
  const TextPos to = selectionEnd();
  const std::int64_t first = firstVisibleLine();
  const qreal left = kMargin - horizontalScrollBar()->value();
  const QRect dirty = e->rect();
  qreal widest = measured_;
  for (std::int64_t i = first; i < lines_.count(); ++i) {
    const auto top = static_cast<int>(kMargin + (i - first) * lineHeight_);
    if (top > dirty.bottom()) break;
    // Lines wholly above the area to repaint are passed over before layoutOf, the costly step.
    if (top + lineHeight_ < dirty.top()) continue;
    const Row r = layoutOf(i);
    QTextLayout* layout = r.layout.get();
    const QTextLine row = layout->lineAt(0);
    QList<QTextLayout::FormatRange> ranges;
    if (from != to && i >= from.line && i <= to.line) {
      const qsizetype a = i == from.line ? r.toLayout(from.column) : 0;
      const qsizetype b = i == to.line ? r.toLayout(to.column) : layout->text().size();
      if (b > a) ranges.append({static_cast<int>(a), static_cast<int>(b - a), selected});
      // A selected line end shows as a blank after the line.
      if (i < to.line) p.fillRect(QRectF(left + row.naturalTextWidth(), top, charWidth_, lineHeight_), selected.background());
    }
    layout->draw(&p, QPointF(left, top), ranges);
    if (hasFocus() && i == cursor_.line) layout->drawCursor(&p, QPointF(left, top), r.toLayout(cursor_.column), 1);
    widest = std::max(widest, row.naturalTextWidth() + charWidth_);
  }
  if (widest > measured_) {
    measured_ = widest;
    // Not from inside the paint: a new range may scroll and paint again.
    if (!scrollBarsDue_) {
      scrollBarsDue_ = true;
      // Several paints may come before the queued call runs, and the flag keeps them to one. It is
      // checked again inside, as a resize or cursor move may have updated the bars meanwhile. With
      // `this` as context, the call is dropped if the pane is destroyed first.
      QMetaObject::invokeMethod(this, [this] { if (scrollBarsDue_) updateScrollBars(); }, Qt::QueuedConnection);
    }
  }
}

void PaneEdit::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  updateScrollBars();
}

// A changed scroll value just schedules a repaint, and paintEvent reads the new values then.
void PaneEdit::scrollContentsBy(int, int) { viewport()->update(); }

void PaneEdit::changeEvent(QEvent* e) {
  QAbstractScrollArea::changeEvent(e);
  if (e->type() == QEvent::FontChange) updateMetrics();
}

void PaneEdit::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  // The selection's colours and the drawn cursor depend on the focus, so both focus events
  // repaint.
  viewport()->update();
}

void PaneEdit::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  viewport()->update();
}

TextPos PaneEdit::moved(Move m) const {
  const TextPos c = cursor_;
  switch (m) {
    case Move::Left:
    case Move::WordLeft: {
      if (c.column == 0) return c.line > 0 ? TextPos{c.line - 1, lines_.lineLength(c.line - 1)} : c;
      const Row r = layoutOf(c.line);
      const auto mode = m == Move::Left ? QTextLayout::SkipCharacters : QTextLayout::SkipWords;
      // On a cut line, Left from the end steps from after the mark to before it, passing the
      // hidden characters in one move; Right goes the same way back.
      return {c.line, r.fromLayout(r.layout->previousCursorPosition(r.toLayout(c.column), mode))};
    }
    case Move::Right:
    case Move::WordRight: {
      const std::int64_t length = lines_.lineLength(c.line);
      if (c.column >= length) return c.line + 1 < lines_.count() ? TextPos{c.line + 1, 0} : c;
      const Row r = layoutOf(c.line);
      const auto mode = m == Move::Right ? QTextLayout::SkipCharacters : QTextLayout::SkipWords;
      return {c.line, r.fromLayout(r.layout->nextCursorPosition(r.toLayout(c.column), mode))};
    }
    case Move::Up:
    case Move::Down:
    case Move::PageUp:
    case Move::PageDown: {
      const std::int64_t step = m == Move::Up || m == Move::Down ? 1 : visibleLines();
      const std::int64_t line = m == Move::Up || m == Move::PageUp ? c.line - step : c.line + step;
      // Up or PageUp beyond the first line goes to the start of the text, and Down or PageDown
      // beyond the last to its end, whatever the column.
      if (line < 0) return {0, 0};
      if (line >= lines_.count()) return lines_.end();
      const qreal x = wantedX_ >= 0 ? wantedX_ : xOf(c);
      const Row r = layoutOf(line);
      return {line, r.fromLayout(r.layout->lineAt(0).xToCursor(x))};
    }
    case Move::Home:
      return {c.line, 0};
    case Move::End:
      return {c.line, lines_.lineLength(c.line)};
    case Move::Start:
      return {0, 0};
    case Move::Finish:
      return lines_.end();
  }
  return c;
}

void PaneEdit::move(Move m, bool keepAnchor) {
  const bool vertical = m == Move::Up || m == Move::Down || m == Move::PageUp || m == Move::PageDown;
  // The first of several vertical moves fixes the x to aim at. Passing through a short line then
  // does not pull the cursor to the left for the longer lines after it.
  if (vertical && wantedX_ < 0) wantedX_ = xOf(cursor_);
  TextPos target = moved(m);
  if (!keepAnchor && hasSelection() && (m == Move::Left || m == Move::Right))
    target = m == Move::Left ? selectionStart() : selectionEnd();  // a selection folds to its edge
  if (m == Move::PageUp || m == Move::PageDown) {
    // The view moves with the cursor by a page.
    QScrollBar* v = verticalScrollBar();
    // Scrolling by as many lines as the cursor moves keeps it on the same row of the screen. This
    // must come before setCursorPos, while cursor_ still holds the old line.
    v->setValue(toInt(firstVisibleLine() + (target.line - cursor_.line)));
  }
  const qreal keep = wantedX_;
  setCursorPos(target, keepAnchor);
  wantedX_ = vertical ? keep : -1;
}

// The key bindings are the platform's own, through QKeySequence. The second key of a pair makes
// the same move but keeps the anchor, which extends the selection. False means no move matched and
// the key may still be an edit.
bool PaneEdit::handleMove(QKeyEvent* e) {
  struct Key {
    QKeySequence::StandardKey plain, select;
    Move move;
  };
  static const Key keys[] = {
      {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Move::Left},
      {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Move::Right},
      {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Move::WordLeft},
      {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Move::WordRight},
      {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Move::Up},
      {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Move::Down},
      {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Move::PageUp},
      {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Move::PageDown},
      {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Move::Home},
      {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Move::End},
      {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Move::Start},
      {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Move::Finish},
  };
  for (const Key& k : keys) {
    if (e->matches(k.plain)) {
      move(k.move, false);
      return true;
    }
    if (e->matches(k.select)) {
      move(k.move, true);
      return true;
    }
  }
  return false;
}

void PaneEdit::erase(bool forward, bool word) {
  if (hasSelection()) {
    insertText(QString());
    return;
  }
  TextPos other;
  if (forward) {
    other = moved(word ? Move::WordRight : Move::Right);
  } else if (!word && cursor_.column > 0) {
    // Backspace takes one character back, not a whole cluster: a combining mark
    // typed by mistake goes alone.
    const QString text = lines_.lineStart(cursor_.line, static_cast<std::size_t>(cursor_.column));
    // With "e" and a combining accent before the cursor at column 2, c is 1 and the accent goes
    // alone. A surrogate pair there steps back once more to 0, since half a pair is not a
    // character.
    qsizetype c = std::min<qsizetype>(text.size(), cursor_.column) - 1;
    if (c > 0 && text.at(c).isLowSurrogate() && text.at(c - 1).isHighSurrogate()) --c;
    other = {cursor_.line, c};
  } else {
    other = moved(word ? Move::WordLeft : Move::Left);
  }
  // At the very start or end of the text moved returns the cursor itself, and nothing is deleted.
  // Backspace at column 0 gives the end of the line before, so the two lines join.
  if (other != cursor_) replaceRange(cursor_, other, QString());
}

bool PaneEdit::handleEdit(QKeyEvent* e) {
  if (e->matches(QKeySequence::Cut)) {
    cut();
  } else if (e->matches(QKeySequence::Paste)) {
    paste();
  } else if (e->matches(QKeySequence::Delete)) {
    erase(true, false);
  } else if (e->matches(QKeySequence::DeleteEndOfWord)) {
    erase(true, true);
  } else if (e->matches(QKeySequence::DeleteStartOfWord)) {
    erase(false, true);
  } else if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier)) {
    erase(false, false);
  } else if (e->matches(QKeySequence::InsertParagraphSeparator) || e->matches(QKeySequence::InsertLineSeparator)) {
    insertText(QStringLiteral("\n"));
  } else {
    const QString text = e->text();
    // Ctrl with Alt is AltGr on some keyboards, which types characters.
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool control = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
    if (text.isEmpty() || control || !text.at(0).isPrint()) return false;
    insertText(text);
  }
  return true;
}

// The order matters: selecting, copying and moving work in a read-only pane, and readOnly_ is
// tested before handleEdit so that no edit is tried there. An ignored key goes on to the parent
// widget.
void PaneEdit::keyPressEvent(QKeyEvent* e) {
  if (e->matches(QKeySequence::SelectAll)) {
    selectAll();
  } else if (e->matches(QKeySequence::Copy)) {
    copy();
  } else if (handleMove(e)) {
  } else if (readOnly_ || !handleEdit(e)) {
    e->ignore();
    return;
  }
  e->accept();
}

void PaneEdit::mousePressEvent(QMouseEvent* e) {
  const TextPos p = posAtPoint(e->position().toPoint());
  if (e->button() == Qt::LeftButton) {
    selecting_ = true;
    setCursorPos(p, e->modifiers() & Qt::ShiftModifier);
    e->accept();
  } else if (e->button() == Qt::MiddleButton && !readOnly_ && QGuiApplication::clipboard()->supportsSelection()) {
    // Moving the cursor first drops the selection, so the text goes in where the click fell and
    // replaces nothing.
    setCursorPos(p);
    insertText(QGuiApplication::clipboard()->text(QClipboard::Selection));
    e->accept();
  } else {
    e->ignore();
  }
}

void PaneEdit::mouseMoveEvent(QMouseEvent* e) {
  if (!selecting_ || !(e->buttons() & Qt::LeftButton)) return;
  const QPoint at = e->position().toPoint();
  setCursorPos(posAtPoint(at), true);
  // Held beyond the edge, the view keeps scrolling.
  if (viewport()->rect().contains(at))
    dragScroll_.stop();
  else if (!dragScroll_.isActive())
    dragScroll_.start(50, this);
}

void PaneEdit::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  selecting_ = false;
  dragScroll_.stop();
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Done on release and not during the drag, so that selectedText is made once for a selection.
  if (hasSelection() && clipboard->supportsSelection()) clipboard->setText(selectedText(), QClipboard::Selection);
}

void PaneEdit::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const TextPos p = posAtPoint(e->position().toPoint());
  // Words are looked for in the part of the line that is shown.
  const QString text = lines_.lineStart(p.line, model::kShownMost);
  if (p.column > text.size()) return;
  qsizetype a = p.column;
  qsizetype b = p.column;
  while (a > 0 && isWordChar(text.at(a - 1))) --a;
  while (b < text.size() && isWordChar(text.at(b))) ++b;
  if (a == b && b < text.size()) ++b;  // not on a word: the character itself
  // The first call puts the anchor at the word's start, the second extends to its end: in "ab cd",
  // a double click at column 4 selects 3 to 5.
  setCursorPos({p.line, a});
  setCursorPos({p.line, b}, true);
  // Moving the mouse with the button still down would otherwise shrink or stretch the word just
  // selected.
  selecting_ = false;
}

void PaneEdit::timerEvent(QTimerEvent* e) {
  if (e->timerId() != dragScroll_.timerId()) return QAbstractScrollArea::timerEvent(e);
  // The timer event carries no position, so the pointer is asked for. Beyond an edge posAtPoint
  // gives a line out of view, setCursorPos scrolls to it, and the next tick reaches further.
  setCursorPos(posAtPoint(viewport()->mapFromGlobal(QCursor::pos())), true);
}

void PaneEdit::inputMethodEvent(QInputMethodEvent* e) {
  if (readOnly_) {
    e->ignore();
    return;
  }
  if (e->replacementLength() > 0) {
    // The start is relative to the cursor: at column 5, a start of -3 and a length of 3 select
    // columns 2 to 5, which the committed text then replaces.
    const qsizetype a = std::max<qsizetype>(0, cursor_.column + e->replacementStart());
    anchor_ = {cursor_.line, a};
    cursor_ = lines_.clamp({cursor_.line, a + e->replacementLength()});
  }
  // An empty commit with a replacement length still has to run, as it deletes the replaced
  // characters.
  if (!e->commitString().isEmpty() || e->replacementLength() > 0) insertText(e->commitString());
  e->accept();
}

QVariant PaneEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return !readOnly_;
    case Qt::ImCursorRectangle:
      // cursorRect is in the viewport's coordinates, while the input method expects the widget's,
      // so the viewport's offset is added.
      return QRect(cursorRect().topLeft() + viewport()->pos(), QSize(1, lineHeight_));
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return static_cast<int>(cursor_.column);
    case Qt::ImAnchorPosition:
      // Positions count within the surrounding text, which is the cursor's line. An anchor on
      // another line has no place there, so the cursor's column is given instead.
      return static_cast<int>(anchor_.line == cursor_.line ? anchor_.column : cursor_.column);
    case Qt::ImSurroundingText:
      return lines_.lineStart(cursor_.line, model::kShownMost);
    case Qt::ImCurrentSelection:
      return selectedText();
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace koordel::ui
