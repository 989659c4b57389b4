#pragma once
// A text pane that stays quick on a catalogue of a million points: it lays out only the
// lines in view, one at a time, over the pane's bytes (PaneLines), where a general text
// editor would lay out and hold every line. It offers what the panes need: selection by
// mouse and keyboard, copy, and in an editable pane typing, deleting, new lines and
// paste; both scroll bars always, no wrapping, the selection kept when the focus goes.
// Tab is left to the window, so that it moves on to the next control.
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QRect>
#include <cstdint>
#include <memory>
#include <string>

#include "model/text.h"
#include "ui/PaneLines.h"

class QTextLayout;

namespace koordel::ui {

class PaneEdit : public QAbstractScrollArea {
  Q_OBJECT
  // As in Qt's text editors: whether Tab moves the focus on (the default here) or types
  // a tab character in an editable pane.
  Q_PROPERTY(bool tabChangesFocus READ tabChangesFocus WRITE setTabChangesFocus)

 public:
  explicit PaneEdit(QWidget* parent = nullptr);
  ~PaneEdit() override;

  // Shows `text` from its start, the cursor at the start and no edits. A text that only
  // adds lines to the one shown keeps the view and the cursor where they are. Without
  // `tell`, assistive tools are not told: the text only comes back.
  void setText(const model::Text& text, bool tell = true);
  // Shows the same bytes from `text` from now on, everything else as it is; false when
  // they are not the bytes shown.
  bool takeSame(const model::Text& text) { return lines_.takeSame(text); }

  // Where the cursor, the selection and the view stand, to be put back after the text
  // was let go and given again.
  struct View {
    TextPos cursor;
    TextPos anchor;
    int top = 0;
    int left = 0;
  };
  View view() const;
  void restoreView(const View& v);
  // What the pane holds now, in the bytes a save writes.
  std::string bytes() const { return lines_.bytes(); }
  const PaneLines& lines() const { return lines_; }

  bool isReadOnly() const { return readOnly_; }
  void setReadOnly(bool on);
  bool tabChangesFocus() const { return tabChangesFocus_; }
  void setTabChangesFocus(bool on) { tabChangesFocus_ = on; }

  std::int64_t lineCount() const { return lines_.count(); }
  QString lineText(std::int64_t i) const { return lines_.line(i); }
  // The whole text as shown, '\n' between lines.
  QString toPlainText() const { return lines_.text({0, 0}, lines_.end()); }

  TextPos cursorPos() const { return cursor_; }
  bool hasSelection() const { return cursor_ != anchor_; }
  TextPos selectionStart() const { return std::min(cursor_, anchor_); }
  TextPos selectionEnd() const { return std::max(cursor_, anchor_); }
  QString selectedText() const { return lines_.text(selectionStart(), selectionEnd()); }
  // Moves the cursor; with `keepAnchor` the selection reaches from the anchor to it.
  void setCursorPos(TextPos p, bool keepAnchor = false);
  void selectAll();
  void copy() const;

  // Edits as the user makes them; a read-only pane takes none.
  void insertText(const QString& text);  // in place of the selection
  void replaceRange(TextPos from, TextPos to, const QString& text);
  void cut();
  void paste();

  // Geometry, in the viewport's coordinates.
  std::int64_t firstVisibleLine() const;
  std::int64_t visibleLines() const;  // rows shown whole
  QRect characterRect(TextPos p) const;
  QRect cursorRect() const { return characterRect(cursor_); }
  TextPos posAtPoint(QPoint p) const;
  void ensureVisible(TextPos p);

 signals:
  // The user changed the text.
  void edited();

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void scrollContentsBy(int dx, int dy) override;
  void timerEvent(QTimerEvent* e) override;

 private:
  enum class Move { Left, Right, WordLeft, WordRight, Up, Down, PageUp, PageDown, Home, End, Start, Finish };

  // A line as laid out: its first kShownMost characters, and the cut mark after them
  // where the line goes on. A column beyond the cut stands after the mark.
  struct Row {
    std::unique_ptr<QTextLayout> layout;
    qsizetype shown = 0;  // the characters of the line laid out
    bool cut = false;
    std::int64_t length = 0;  // the whole line's
    int toLayout(std::int64_t column) const;
    std::int64_t fromLayout(int k) const;
  };
  Row layoutOf(std::int64_t line) const;
  qreal xOf(TextPos p) const;
  TextPos moved(Move m) const;
  void move(Move m, bool keepAnchor);
  bool handleMove(QKeyEvent* e);
  bool handleEdit(QKeyEvent* e);
  void erase(bool forward, bool word);
  void updateMetrics();
  void updateScrollBars();
  void tellCursor(bool selectionChanged);

  PaneLines lines_;
  bool readOnly_ = false;
  bool tabChangesFocus_ = true;
  TextPos cursor_;
  TextPos anchor_;
  qreal wantedX_ = -1;  // kept over moves up and down, so the cursor comes back to its column
  bool selecting_ = false;
  QBasicTimer dragScroll_;
  int lineHeight_ = 1;
  qreal charWidth_ = 1;
  qreal measured_ = 0;  // the widest line laid out so far, in pixels
  bool scrollBarsDue_ = false;
};

}  // namespace koordel::ui
