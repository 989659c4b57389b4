#pragma once
// A text pane of the native window that stays quick on a catalogue of a million points:
// a control of its own that draws only the lines in view, decoded from the pane's bytes
// (model::PaneLines) one line at a time, where an EDIT control would hold the whole list
// in UTF-16 and lay out every line of it. It offers what the panes need: selection by
// mouse and keyboard, copy, and in the editable pane typing, deleting, new lines and
// paste; both scroll bars always, no wrapping, the selection kept in sight when the
// focus goes, a caret. Tab is left to the window, so that it moves on to the next
// control. Assistive tools read it through IAccessible (win/PaneAccessible.h) and
// through the messages an edit control answers: WM_GETTEXT, EM_GETSEL, EM_SETSEL,
// EM_GETLINECOUNT, WM_COPY and, in the editable pane, WM_SETTEXT, EM_REPLACESEL,
// WM_PASTE, WM_CUT, WM_CLEAR.
//
// A line is drawn up to its first kShownMost characters, followed by a mark: no line's
// layout can take the memory of a line of megabytes. The line itself stays whole: it
// is copied, saved and read by assistive tools as it is.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/pane_lines.h"
#include "model/text.h"

namespace koordel::win32 {

class PaneAccessible;

class PaneControl {
 public:
  using TextPos = model::TextPos;
  // The cut and its mark are the faces' own: the Qt pane cuts a line alike.
  static constexpr std::size_t kShownMost = model::kShownMost;
  // What stands after a line cut for display.
  static constexpr wchar_t kCutMark[] = {static_cast<wchar_t>(model::kCutMark), L'\0'};

  // The window class, registered once per program.
  static void registerClass(HINSTANCE instance);
  // A new pane as a child of `parent`; `edited` is told of every change the user makes.
  static PaneControl* create(HWND parent, int id, const RECT& place, bool readOnly, std::string_view name,
                             std::function<void()> edited, HINSTANCE instance);

  HWND handle() const { return hwnd_; }
  const std::wstring& name() const { return name_; }
  bool readOnly() const { return readOnly_; }

  // Shows `text` from its start, the caret at the start and no edits. A text that only
  // adds lines to the one shown keeps the view and the caret where they are.
  void setText(const model::Text& text);
  // What the pane holds now, in the bytes a save writes.
  std::string bytes() const { return lines_.bytes(); }
  const model::PaneLines& lines() const { return lines_; }

  // Where the caret, the selection and the view stand, to be put back after the text
  // was let go and given again.
  struct View {
    TextPos cursor;
    TextPos anchor;
    std::int64_t top = 0;
    int left = 0;
  };
  View view() const { return {cursor_, anchor_, top_, left_}; }
  // Drops the text while an action runs, so that the old text and the new one are not
  // held at once; the pane keeps showing the picture it showed, and takes nothing from
  // the user until setText() gives it a text again.
  void letGo();
  // After letGo(): the text that was let go, the same bytes, shown again by the index
  // the pane kept of them; the view as `v`. Nothing tells assistive tools: the text only
  // comes back.
  void giveBack(const model::Text& text, const View& v);
  // While an action runs the pane takes no edits, however they come: the window's model
  // must not be told of them meanwhile.
  void hold(bool on) { holding_ = on; }
  // An assistive tool asked for the pane: it is told of every change from now on, and
  // the pane keeps its text while an action runs.
  bool accessibleInUse() const { return accessible_ != nullptr; }

  // The whole text as assistive tools get it, CR LF between lines: all of it up to
  // `most` characters, else as much and a line with the cut mark.
  std::wstring accessibleText(std::size_t most) const;
  // Puts `text` in place of the whole text, as typed; false when the pane takes no
  // typing (read-only, or an action runs).
  bool replaceAll(std::wstring_view text);

 private:
  // A line as drawn: its characters up to the cut, and where each column starts.
  struct Row {
    std::wstring text;
    bool cut = false;
    std::vector<int> x;  // x[k]: left edge of column k, from the line's start; size text.size() + 1
  };
  enum class Move { Left, Right, WordLeft, WordRight, Up, Down, PageUp, PageDown, Home, End, Start, Finish };

  PaneControl(HWND hwnd, bool readOnly, std::string_view name, std::function<void()> edited);
  ~PaneControl();
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM w, LPARAM l);
  LRESULT handle(UINT message, WPARAM w, LPARAM l);

  void restoreView(const View& v);
  TextPos selectionStart() const { return std::min(cursor_, anchor_); }
  TextPos selectionEnd() const { return std::max(cursor_, anchor_); }
  bool hasSelection() const { return cursor_ != anchor_; }
  // Moves the caret; with `keepAnchor` the selection reaches from the anchor to it.
  void setCursorPos(TextPos p, bool keepAnchor = false);
  Row rowOf(std::int64_t line) const;
  int xOf(const Row& row, std::int64_t column) const;
  std::int64_t columnAt(const Row& row, int x) const;
  int rows() const;       // lines shown whole
  int textWidth() const;  // the room for text across
  TextPos posAtPoint(int x, int y) const;
  void ensureVisible(TextPos p);
  void updateMetrics();
  void updateScrollBars();
  void scrollTo(std::int64_t top, int left);
  void updateCaret();
  void paint(HDC dc, const RECT& area);
  void drawLines(HDC dc, const RECT& area);

  TextPos moved(Move m) const;
  void move(Move m, bool keepAnchor);
  bool key(WPARAM vk);
  void typed(wchar_t c);
  bool editable() const { return !readOnly_ && !holding_ && !picture_; }
  void insert(std::u16string_view text);
  void replaceRange(TextPos from, TextPos to, std::u16string_view text);
  void erase(bool forward, bool word);
  void copy() const;
  void cut();
  void paste();
  void selectWordAt(TextPos p);
  void tellSelection(bool selectionChanged) const;

  // The messages of an edit control: offsets count CR LF as two characters.
  std::int64_t editOffsetOf(TextPos p) const;
  TextPos posAtEditOffset(std::int64_t offset) const;
  LRESULT getText(std::size_t room, wchar_t* out) const;
  std::int64_t textLength() const;

  HWND hwnd_;
  std::wstring name_;
  bool readOnly_;
  std::function<void()> edited_;
  model::PaneLines lines_;
  TextPos cursor_;
  TextPos anchor_;
  std::int64_t top_ = 0;  // the first line in view
  int left_ = 0;          // pixels scrolled across
  int wantedX_ = -1;      // kept over moves up and down, so the caret comes back to its column
  bool selecting_ = false;
  bool holding_ = false;
  bool focused_ = false;
  wchar_t highSurrogate_ = 0;  // the first half of a character typed in two
  int wheel_ = 0;              // wheel turns not yet a line
  int wheelAcross_ = 0;
  HFONT font_ = nullptr;
  HDC measure_ = nullptr;  // a DC of the pane's font, for widths
  int lineHeight_ = 1;
  int charWidth_ = 1;
  int markWidth_ = 1;
  int measured_ = 0;  // the widest line drawn so far, in pixels
  bool scrollBarsDue_ = false;
  HBITMAP picture_ = nullptr;  // what the pane showed when its text was let go
  PaneAccessible* accessible_ = nullptr;
};

}  // namespace koordel::win32
