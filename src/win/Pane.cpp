/*
 * Keeps text in a line store, shows it in a custom child window and lets the user select, copy and
 * edit it. Messages enter through windowProc and go on to handle, which calls the moves, the edits
 * or the painting; cursor moves end in setCursorPos and edits in replaceRange, and both scroll the
 * cursor into view and ask for a repaint. Scroll positions may be set out of range, because
 * updateScrollBars clamps them. From letGo until giveBack or setText, the pane holds only a
 * picture of its last view, and a non-null picture_ marks that state.
 */
#include "win/Pane.h"

#include <limits>

#include "win/PaneAccessible.h"

namespace koordel::win32 {

namespace {

constexpr wchar_t kPaneClass[] = L"KoordelPane";
// Room between the frame and the text, as an edit control leaves it.
constexpr int kMargin = 3;
// Runs while a drag is held outside the client area, where a mouse at rest sends no messages.
constexpr UINT_PTR kDragTimer = 1;
// Posted to itself: a line wider than the scroll range was drawn.
constexpr UINT kScrollBarsDue = WM_APP + 1;
// Tabs stand every eight characters, as in an edit control.
constexpr int kTabColumns = 8;

// Scroll bars take an int, line counts are 64-bit: a negative value becomes 0 and one too large
// stays at the greatest int instead of wrapping round.
int toInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<int>::max())); }

std::wstring toWide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }

// A character above U+FFFF takes two units and so two columns: U+1F600 is D83D followed by DE00.
// Moves and mouse hits use these two tests to keep the cursor out of the middle of such a pair.
bool isHigh(wchar_t c) { return c >= 0xD800 && c < 0xDC00; }
bool isLow(wchar_t c) { return c >= 0xDC00 && c < 0xE000; }

bool isWordChar(char16_t c) { return c == u'_' || IsCharAlphaNumericW(static_cast<wchar_t>(c)); }

// GetKeyState sets the high bit of its SHORT for a pressed key, which makes it negative. It tells
// the state as of the message being handled, not as of this instant.
bool down(int vk) { return GetKeyState(vk) < 0; }

// Pasted or set text may come with any line ends; the pane parts lines by '\n' alone.
std::u16string withNewlines(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // CR LF counts as one line end and a lone CR as one too: "a\r\nb\rc" becomes "a\nb\nc". A lone
    // LF passes through the branch below unchanged.
    if (text[i] == L'\r') {
      out.push_back(u'\n');
      if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    } else if (text[i] != L'\0') {
      // NULs are left out, since WM_GETTEXT and the clipboard hand the text on as a NUL-ended
      // string, which one inside would cut short.
      out.push_back(static_cast<char16_t>(text[i]));
    }
  }
  return out;
}

// The user's caret width, held to 1 to 8 pixels; if the system call fails, the 1 set beforehand
// stands.
int caretWidth() {
  DWORD width = 1;
  SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &width, 0);
  return static_cast<int>(std::clamp<DWORD>(width, 1, 8));
}

}  // namespace

// Called for each new pane; once the class is known to the system the call returns early, so it is
// registered once.
void PaneControl::registerClass(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExW(instance, kPaneClass, &wc)) return;
  // Without this style the second click would come as another WM_LBUTTONDOWN and no word would be
  // selected.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
  wc.lpszClassName = kPaneClass;
  RegisterClassExW(&wc);
}

// The window owns the pane object: WM_NCDESTROY deletes it, so the caller must neither delete the
// pointer nor use it after the window is gone. Null when the window can't be made. Messages sent
// while CreateWindowExW runs find no object yet and get the default handling, which is why the
// metrics and scroll bars are set up afterwards.
PaneControl* PaneControl::create(HWND parent, int id, const RECT& place, bool readOnly, std::string_view name,
                                 std::function<void()> edited, HINSTANCE instance) {
  registerClass(instance);
  HWND hwnd =
      CreateWindowExW(WS_EX_CLIENTEDGE, kPaneClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL,
                      place.left, place.top, place.right - place.left, place.bottom - place.top, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  if (!hwnd) return nullptr;
  auto* pane = new PaneControl(hwnd, readOnly, name, std::move(edited));
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pane));
  pane->updateMetrics();
  return pane;
}

PaneControl::PaneControl(HWND hwnd, bool readOnly, std::string_view name, std::function<void()> edited)
    : hwnd_(hwnd), name_(name.begin(), name.end()), readOnly_(readOnly), edited_(std::move(edited)) {
  // A memory DC that lets text be measured outside a paint. updateMetrics selects the font into
  // it, and rowOf relies on that font being there.
  measure_ = CreateCompatibleDC(nullptr);
}

PaneControl::~PaneControl() {
  // Accessible objects are reference counted and a client may still hold this one, so it is
  // detached from the pane before the pane's own reference goes.
  if (accessible_) {
    accessible_->detach();
    accessible_->Release();
  }
  if (picture_) DeleteObject(picture_);
  // font_ is not deleted: a font passed by WM_SETFONT stays the property of its sender.
  if (measure_) DeleteDC(measure_);
}

LRESULT CALLBACK PaneControl::windowProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<PaneControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, w, l);
  // The last message a window gets. The pointer is cleared before the delete, so that a message
  // arriving meanwhile finds no pane, and nothing of self may be touched after it.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    delete self;
    return DefWindowProcW(hwnd, message, w, l);
  }
  return self->handle(message, w, l);
}

// ---- Text and view

void PaneControl::setText(const model::Text& text) {
  // After the text was let go, nothing of it is left to add lines to.
  const bool fresh = picture_ != nullptr;
  if (picture_) {
    DeleteObject(picture_);
    picture_ = nullptr;
  }
  // When extend takes the text, cursor, selection and scroll position stay as they are. Otherwise
  // the pane starts again from the top, and measured_ goes back to 0 because the widths belonged
  // to the old lines.
  if (fresh || !lines_.extend(text)) {
    lines_.reset(text);
    cursor_ = anchor_ = TextPos{};
    wantedX_ = -1;
    measured_ = 0;
    top_ = 0;
    left_ = 0;
  }
  updateScrollBars();
  updateCaret();
  InvalidateRect(hwnd_, nullptr, FALSE);
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
}

// The text may have changed since the view was taken, so the cursor and anchor are clamped here
// and top_ and left_ in updateScrollBars. That call must come before updateCaret, which places the
// caret from both.
void PaneControl::restoreView(const View& v) {
  cursor_ = lines_.clamp(v.cursor);
  anchor_ = lines_.clamp(v.anchor);
  top_ = v.top;
  left_ = v.left;
  updateScrollBars();
  updateCaret();
  InvalidateRect(hwnd_, nullptr, FALSE);
}

// The picture has to be drawn first, while the lines, the selection and the scroll position are
// still there. A second call returns at once, or it would replace the picture with one of an empty
// pane.
void PaneControl::letGo() {
  if (picture_) return;
  RECT client{};
  GetClientRect(hwnd_, &client);
  HDC screen = GetDC(hwnd_);
  // Made to match the window's DC: a fresh memory DC holds a monochrome bitmap, and a bitmap
  // matching that would lose the colours. At least one pixel each way, as the client area may be
  // empty.
  HBITMAP picture = CreateCompatibleBitmap(screen, std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom));
  if (picture) {
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, picture);
    drawLines(dc, client);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  ReleaseDC(hwnd_, screen);
  // Without a picture the pane shows nothing meanwhile: still better than holding the
  // text.
  lines_.letGo();
  cursor_ = anchor_ = TextPos{};
  top_ = 0;
  left_ = 0;
  // picture_ also serves as the sign that the text is away, so it must not stay null when the
  // bitmap could not be made; a single-pixel one takes its place.
  picture_ = picture ? picture : static_cast<HBITMAP>(CreateBitmap(1, 1, 1, 1, nullptr));
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void PaneControl::giveBack(const model::Text& text, const View& v) {
  if (picture_) {
    DeleteObject(picture_);
    picture_ = nullptr;
  }
  // A false result means that the widths measured earlier no longer hold. Otherwise measured_
  // stays, so that restoreView does not clamp left_ to a narrower range than the view had.
  if (!lines_.giveBack(text)) measured_ = 0;
  restoreView(v);
}

// ---- Geometry

void PaneControl::updateMetrics() {
  // drawLines makes the same choice of font; the two must agree, or columns would be measured in
  // one font and drawn in another.
  HGDIOBJ font = font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(SYSTEM_FIXED_FONT);
  SelectObject(measure_, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(measure_, &tm);
  // At least 1 here and below, because rows, posAtPoint and the tab stops divide by these sizes.
  lineHeight_ = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
  charWidth_ = std::max<int>(1, tm.tmAveCharWidth);
  SIZE mark{};
  GetTextExtentPoint32W(measure_, kCutMark, 1, &mark);
  markWidth_ = std::max<int>(1, mark.cx);
  measured_ = 0;
  // A caret's height is fixed when it is created, so a new line height needs a new caret.
  if (focused_) {
    DestroyCaret();
    CreateCaret(hwnd_, nullptr, caretWidth(), lineHeight_);
    ShowCaret(hwnd_);
  }
  updateScrollBars();
  updateCaret();
  InvalidateRect(hwnd_, nullptr, FALSE);
}

// Reads and measures the shown part of a line, kShownMost units at most. x[k] is the left edge of
// column k and x[n] the end of the text, both without margin or scrolling. With characters 8
// pixels wide a tab stop is 64, and "ab", a tab and "c" give 0, 8, 16, 64, 72.
PaneControl::Row PaneControl::rowOf(std::int64_t line) const {
  Row row;
  bool whole = true;
  row.text = toWide(lines_.lineStart(line, kShownMost, &whole));
  row.cut = !whole;
  const std::size_t n = row.text.size();
  row.x.assign(n + 1, 0);
  if (n == 0) return row;
  // Widths as the font gives them, run by run between tabs, so that a character the
  // font lacks and another font stands in for takes its own width.
  std::vector<INT> extents;
  const int tab = kTabColumns * charWidth_;
  int x = 0;
  std::size_t k = 0;
  while (k < n) {
    if (row.text[k] == L'\t') {
      // A tab always moves on: from 16 to 64, and from exactly 64 to 128.
      x = (x / tab + 1) * tab;
      row.x[++k] = x;
      continue;
    }
    std::size_t end = k;
    while (end < n && row.text[end] != L'\t') ++end;
    const auto length = static_cast<int>(end - k);
    extents.assign(end - k, 0);
    SIZE size{};
    // The extents count from the start of the run, so x is added to each below. As no fitting
    // count is asked for, the maximum width of 0 has no effect.
    GetTextExtentExPointW(measure_, row.text.data() + k, length, 0, nullptr, extents.data(), &size);
    for (std::size_t j = 0; j < end - k; ++j) row.x[k + j + 1] = x + extents[j];
    x += size.cx;
    row.x[end] = x;
    k = end;
  }
  return row;
}

// The rest of a cut line is not measured, so each column past the shown part has the same place,
// right of the mark.
int PaneControl::xOf(const Row& row, std::int64_t column) const {
  const auto n = static_cast<std::int64_t>(row.text.size());
  if (column <= n) return row.x[static_cast<std::size_t>(std::max<std::int64_t>(0, column))];
  return row.x.back() + markWidth_;  // beyond the cut: at the mark
}

std::int64_t PaneControl::columnAt(const Row& row, int x) const {
  const std::size_t n = row.text.size();
  if (x <= 0 || n == 0) return 0;
  // Also keeps k + 1 within row.x in the steps below.
  if (x >= row.x[n]) return static_cast<std::int64_t>(n);
  const auto it = std::upper_bound(row.x.begin(), row.x.end(), x);
  auto k = static_cast<std::size_t>(it - row.x.begin()) - 1;
  // Goes to the nearer edge: with edges at 8 and 16, x 11 gives column 1 and x 13 gives column 2.
  if (x - row.x[k] > row.x[k + 1] - x) ++k;
  // Never between the halves of a character.
  if (k > 0 && k < n && isHigh(row.text[k - 1]) && isLow(row.text[k])) --k;
  return static_cast<std::int64_t>(k);
}

// Counts whole rows only: a height of 170 with 16-pixel lines gives 167 / 16 = 10. Never below 1,
// so that a page move always gets somewhere.
int PaneControl::rows() const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  return std::max(1, static_cast<int>((client.bottom - kMargin) / lineHeight_));
}

int PaneControl::textWidth() const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  return std::max(1, static_cast<int>(client.right) - 2 * kMargin);
}

PaneControl::TextPos PaneControl::posAtPoint(int x, int y) const {
  // Above the text the division must round down, not towards zero: with lines of 16 pixels, dy -1
  // and -16 both give row -1 and -17 gives row -2. Plain division would turn -1 into row 0.
  const int dy = y - kMargin;
  // Rows above the first and below the last are lines too: dragging past the edge
  // reaches them.
  const std::int64_t row = dy < 0 ? (dy - lineHeight_ + 1) / lineHeight_ : dy / lineHeight_;
  // The clamp needs a line count of at least 1.
  const std::int64_t line = std::clamp<std::int64_t>(top_ + row, 0, lines_.count() - 1);
  const Row r = rowOf(line);
  std::int64_t column = columnAt(r, x - kMargin + left_);
  // Beyond the mark of a cut line: its end.
  if (r.cut && x - kMargin + left_ >= r.x.back() + markWidth_) column = lines_.lineLength(line);
  return {line, column};
}

void PaneControl::ensureVisible(TextPos p) {
  std::int64_t top = top_;
  const int shown = rows();
  if (p.line < top)
    top = p.line;
  else if (p.line >= top + shown)
    top = p.line - shown + 1;
  const Row row = rowOf(p.line);
  const int x = xOf(row, p.column);
  const int room = textWidth();
  const int caret = caretWidth();
  // This has to come before scrollTo, since updateScrollBars clamps left_ to the range that
  // measured_ gives; the caret at the end of a wide line could otherwise stay out of view.
  if (x + caret > measured_) {
    // A line wider than the estimate: the scroll range grows to it.
    measured_ = x + caret;
  }
  int left = left_;
  if (x < left)
    left = x;
  else if (x + caret > left + room)
    left = x + caret - room;
  scrollTo(top, left);
}

// Callers may pass a place out of range, such as -1 from a line up at the top; updateScrollBars
// clamps it. The caret comes last because it is placed from the clamped values.
void PaneControl::scrollTo(std::int64_t top, int left) {
  const bool moved = top != top_ || left != left_;
  top_ = top;
  left_ = left;
  updateScrollBars();
  if (moved) InvalidateRect(hwnd_, nullptr, FALSE);
  updateCaret();
}

void PaneControl::updateScrollBars() {
  // A kScrollBarsDue message still in the queue then finds nothing to do.
  scrollBarsDue_ = false;
  RECT client{};
  GetClientRect(hwnd_, &client);
  const std::int64_t count = lines_.count();
  const int shown = rows();
  // 100 lines in 10 rows let top_ reach 90; a text shorter than the pane stays at 0.
  top_ = std::clamp<std::int64_t>(top_, 0, std::max<std::int64_t>(0, count - shown));
  SCROLLINFO v{};
  v.cbSize = sizeof v;
  // A bar that is not needed is disabled instead of hidden, so the client area keeps its size
  // whatever the text.
  v.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  v.nMin = 0;
  // Windows lets the thumb reach nMax - nPage + 1, which for 100 lines and 10 rows is 99 - 10 + 1
  // = 90, the same limit as for top_.
  v.nMax = toInt(count - 1);
  v.nPage = static_cast<UINT>(shown);
  v.nPos = toInt(top_);
  SetScrollInfo(hwnd_, SB_VERT, &v, TRUE);
  // Fixed pitch: the widest line in characters gives the width without drawing it.
  const std::int64_t widest = std::min<std::int64_t>(lines_.widest(), static_cast<std::int64_t>(kShownMost) + 1);
  // The larger of what was really measured and the estimate by average width. 80 characters of 8
  // pixels make 640, with margins and a 1-pixel caret 647; in a client area 400 wide, left_ can
  // then reach 247.
  const std::int64_t width = std::max<std::int64_t>(measured_, widest * charWidth_) + 2 * kMargin + caretWidth();
  left_ = std::clamp(left_, 0, std::max(0, toInt(width) - static_cast<int>(client.right)));
  SCROLLINFO h{};
  h.cbSize = sizeof h;
  h.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  h.nMin = 0;
  h.nMax = toInt(width - 1);
  h.nPage = static_cast<UINT>(std::max<LONG>(1, client.right));
  h.nPos = left_;
  SetScrollInfo(hwnd_, SB_HORZ, &h, TRUE);
}

void PaneControl::updateCaret() {
  if (!focused_) return;
  const std::int64_t row = cursor_.line - top_;
  // The row just past the whole ones may show in part, so it still gets the caret. Out of view or
  // without text the caret is parked outside the window, not destroyed, and so it comes back with
  // the next call.
  if (row < 0 || row > rows() || picture_) {
    SetCaretPos(-100, -100);
    return;
  }
  const Row r = rowOf(cursor_.line);
  SetCaretPos(kMargin - left_ + xOf(r, cursor_.column), kMargin + static_cast<int>(row) * lineHeight_);
}

// ---- Drawing

void PaneControl::paint(HDC dc, const RECT& area) {
  RECT client{};
  GetClientRect(hwnd_, &client);
  // Drawn off the screen first, so that a line is never seen half drawn.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom));
  HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
  if (picture_) {
    HDC from = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(from, picture_);
    // The window may have grown since the picture was taken; the background fills what the picture
    // doesn't cover.
    FillRect(mem, &client, GetSysColorBrush(COLOR_WINDOW));
    BitBlt(mem, 0, 0, client.right, client.bottom, from, 0, 0, SRCCOPY);
    SelectObject(from, old);
    DeleteDC(from);
  } else {
    drawLines(mem, client);
  }
  BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, mem, area.left, area.top, SRCCOPY);
  // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(mem, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(mem);
}

// Serves both paint and letGo. Each row is drawn plain, then its mark if it is cut, and the
// selected stretch is then filled and drawn again over it.
void PaneControl::drawLines(HDC dc, const RECT& client) {
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ oldFont = SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(SYSTEM_FIXED_FONT));
  SetBkMode(dc, TRANSPARENT);
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  const COLORREF selectedText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  const COLORREF gray = GetSysColor(COLOR_GRAYTEXT);
  HBRUSH selected = GetSysColorBrush(COLOR_HIGHLIGHT);
  const TextPos from = selectionStart();
  const TextPos to = selectionEnd();
  const int x0 = kMargin - left_;
  int widest = measured_;
  for (std::int64_t i = top_; i < lines_.count(); ++i) {
    const int y = kMargin + static_cast<int>(i - top_) * lineHeight_;
    // The test is on the row's top edge, so a last row that shows only in part is drawn too.
    if (y >= client.bottom) break;
    const Row row = rowOf(i);
    const std::size_t n = row.text.size();
    // Columns [a, b) drawn at their places, tabs left blank.
    const auto draw = [&](std::size_t a, std::size_t b) {
      std::size_t k = a;
      while (k < b) {
        if (row.text[k] == L'\t') {
          ++k;
          continue;
        }
        std::size_t end = k;
        while (end < b && row.text[end] != L'\t') ++end;
        // Each run starts at its measured x, which keeps the drawing in step with columnAt and the
        // caret.
        ExtTextOutW(dc, x0 + row.x[k], y, 0, nullptr, row.text.data() + k, static_cast<UINT>(end - k), nullptr);
        k = end;
      }
    };
    // Only what lies in view is drawn of a long line.
    const auto first = static_cast<std::size_t>(
        std::max<std::ptrdiff_t>(0, (std::upper_bound(row.x.begin(), row.x.end(), left_) - row.x.begin()) - 2));
    // A spare column is kept on both sides. With columns of 8 pixels and left_ 20, column 2 lies
    // across the left edge and drawing starts at column 1; with a client width of 100 the right
    // side is at 120, the edge of column 15, and drawing stops before 16.
    const auto beyond = std::lower_bound(row.x.begin(), row.x.end(), left_ + client.right) - row.x.begin();
    const auto last = std::min(n, static_cast<std::size_t>(beyond) + 1);
    SetTextColor(dc, text);
    if (last > first) draw(first, last);
    if (row.cut) {
      SetTextColor(dc, gray);
      ExtTextOutW(dc, x0 + row.x[n], y, 0, nullptr, kCutMark, 1, nullptr);
    }
    if (from != to && i >= from.line && i <= to.line) {
      const auto length = static_cast<std::int64_t>(n);
      // In a cut line the selection may reach past the shown part, so both ends are held to its
      // length.
      const auto a = static_cast<std::size_t>(std::min<std::int64_t>(i == from.line ? from.column : 0, length));
      const auto b = static_cast<std::size_t>(std::min<std::int64_t>(i == to.line ? to.column : length, length));
      RECT r{x0 + row.x[a], y, x0 + row.x[b], y + lineHeight_};
      // A selected line end shows as a blank after the line.
      if (i < to.line) r.right = x0 + row.x[n] + (row.cut ? markWidth_ : 0) + charWidth_;
      FillRect(dc, &r, selected);
      SetTextColor(dc, selectedText);
      if (std::min(b, last) > std::max(a, first)) draw(std::max(a, first), std::min(b, last));
      if (row.cut && i < to.line) ExtTextOutW(dc, x0 + row.x[n], y, 0, nullptr, kCutMark, 1, nullptr);
    }
    widest = std::max(widest, row.x[n] + (row.cut ? markWidth_ : 0) + caretWidth());
  }
  SelectObject(dc, oldFont);
  // Drawing only ever raises measured_; a new text, a new font or a giveBack that returns false
  // sets it back to 0.
  if (widest > measured_) {
    measured_ = widest;
    // Not from inside the paint: a new range may scroll and paint again.
    if (!scrollBarsDue_) {
      scrollBarsDue_ = true;
      PostMessageW(hwnd_, kScrollBarsDue, 0, 0);
    }
  }
}

// ---- Moves

PaneControl::TextPos PaneControl::moved(Move m) const {
  // Works out where a move would lead and changes nothing: move goes there, and erase takes it as
  // the far end of what to delete. At either end of the text the result is the cursor itself,
  // which tells erase that there is nothing to do.
  const TextPos c = cursor_;
  switch (m) {
    case Move::Left: {
      if (c.column == 0) return c.line > 0 ? TextPos{c.line - 1, lines_.lineLength(c.line - 1)} : c;
      // Only as much of the line as the move looks at: a line may be megabytes long.
      const std::u16string text = lines_.lineStart(c.line, static_cast<std::size_t>(c.column));
      std::int64_t k = c.column - 1;
      // With a pair in columns 3 and 4, a step left from 5 lands on 4, the low half, and goes on
      // to 3.
      if (k > 0 && isLow(static_cast<wchar_t>(text[static_cast<std::size_t>(k)])) &&
          isHigh(static_cast<wchar_t>(text[static_cast<std::size_t>(k - 1)])))
        --k;
      return {c.line, k};
    }
    case Move::Right: {
      bool whole = true;
      // Two units past the cursor are enough to see a whole pair, and to learn through `whole`
      // whether the line ends there.
      const std::u16string text = lines_.lineStart(c.line, static_cast<std::size_t>(c.column) + 2, &whole);
      const auto length = static_cast<std::int64_t>(text.size());
      if (c.column >= length && whole) return c.line + 1 < lines_.count() ? TextPos{c.line + 1, 0} : c;
      std::int64_t k = c.column + 1;
      if (k < length && isLow(static_cast<wchar_t>(text[static_cast<std::size_t>(k)])) &&
          isHigh(static_cast<wchar_t>(text[static_cast<std::size_t>(k - 1)])))
        ++k;
      return {c.line, k};
    }
    case Move::WordLeft: {
      if (c.column == 0) return c.line > 0 ? TextPos{c.line - 1, lines_.lineLength(c.line - 1)} : c;
      const std::u16string text = lines_.line(c.line);
      // Back over what is not a word, then over the word: in "foo  bar" column 8 leads to 5, and 5
      // leads to 0.
      auto k = static_cast<std::size_t>(c.column);
      while (k > 0 && !isWordChar(text[k - 1])) --k;
      while (k > 0 && isWordChar(text[k - 1])) --k;
      return {c.line, static_cast<std::int64_t>(k)};
    }
    case Move::WordRight: {
      const std::u16string text = lines_.line(c.line);
      auto k = static_cast<std::size_t>(c.column);
      if (k >= text.size()) return c.line + 1 < lines_.count() ? TextPos{c.line + 1, 0} : c;
      // To the start of the next word, as an edit control goes.
      while (k < text.size() && isWordChar(text[k])) ++k;
      while (k < text.size() && !isWordChar(text[k])) ++k;
      return {c.line, static_cast<std::int64_t>(k)};
    }
    case Move::Up:
    case Move::Down:
    case Move::PageUp:
    case Move::PageDown: {
      const std::int64_t step = m == Move::Up || m == Move::Down ? 1 : rows();
      const std::int64_t line = m == Move::Up || m == Move::PageUp ? c.line - step : c.line + step;
      if (line < 0) return {0, 0};
      if (line >= lines_.count()) return lines_.end();
      // The place is kept in pixels, not as a column, since tabs and characters of other widths
      // put the same column elsewhere on another line.
      const int x = wantedX_ >= 0 ? wantedX_ : xOf(rowOf(c.line), c.column);
      return {line, columnAt(rowOf(line), x)};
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

void PaneControl::move(Move m, bool keepAnchor) {
  const bool vertical = m == Move::Up || m == Move::Down || m == Move::PageUp || m == Move::PageDown;
  // The first vertical move notes its x and later ones reuse it, so a cursor passing through a
  // short line returns to its old place on the next long one.
  if (vertical && wantedX_ < 0) wantedX_ = xOf(rowOf(cursor_.line), cursor_.column);
  TextPos target = moved(m);
  if (!keepAnchor && hasSelection() && (m == Move::Left || m == Move::Right))
    target = m == Move::Left ? selectionStart() : selectionEnd();                    // a selection folds to its edge
  if (m == Move::PageUp || m == Move::PageDown) top_ += target.line - cursor_.line;  // the view moves by a page too
  // setCursorPos resets wantedX_ to -1, so the value is saved here and put back after a vertical
  // move.
  const int keep = wantedX_;
  setCursorPos(target, keepAnchor);
  wantedX_ = vertical ? keep : -1;
}

// With keepAnchor the selection stretches from the old anchor to the new place; without it the
// selection ends up empty. The old ends are read first, to compare with the new ones afterwards.
void PaneControl::setCursorPos(TextPos p, bool keepAnchor) {
  const TextPos oldFrom = selectionStart();
  const TextPos oldTo = selectionEnd();
  cursor_ = lines_.clamp(p);
  if (!keepAnchor) anchor_ = cursor_;
  wantedX_ = -1;
  ensureVisible(cursor_);
  InvalidateRect(hwnd_, nullptr, FALSE);
  // An empty selection is no selection, wherever it stands.
  const bool selectionChanged =
      (oldFrom != oldTo || hasSelection()) && (oldFrom != selectionStart() || oldTo != selectionEnd());
  tellSelection(selectionChanged);
}

void PaneControl::tellSelection(bool selectionChanged) const {
  if (selectionChanged) NotifyWinEvent(EVENT_OBJECT_TEXTSELECTIONCHANGED, hwnd_, OBJID_CLIENT, CHILDID_SELF);
}

void PaneControl::selectWordAt(TextPos p) {
  // A click lands on what is drawn of a line.
  const std::u16string text = lines_.lineStart(p.line, kShownMost);
  // posAtPoint may give the true end of a cut line, beyond the part read here, so the column is
  // held to that part.
  auto a = static_cast<std::size_t>(std::min<std::int64_t>(p.column, static_cast<std::int64_t>(text.size())));
  std::size_t b = a;
  while (a > 0 && isWordChar(text[a - 1])) --a;
  while (b < text.size() && isWordChar(text[b])) ++b;
  if (a == b && b < text.size()) ++b;  // not on a word: the character itself
  // The first call puts the anchor at the word's start and the second carries the cursor to its
  // end: in "foo bar" a click at column 5 selects 4 to 7.
  setCursorPos({p.line, static_cast<std::int64_t>(a)});
  setCursorPos({p.line, static_cast<std::int64_t>(b)}, true);
}

// ---- Edits

void PaneControl::replaceRange(TextPos from, TextPos to, std::u16string_view text) {
  // Typing, pasting, deleting and WM_SETTEXT all come through here, so this test guards them
  // together.
  if (!editable()) return;
  from = lines_.clamp(from);
  to = lines_.clamp(to);
  // The ends may come in either order: erase passes the cursor first, and when deleting backwards
  // the other end lies before it.
  if (to < from) std::swap(from, to);
  if (from == to && text.empty()) return;
  cursor_ = anchor_ = lines_.replace(from, to, text);
  wantedX_ = -1;
  updateScrollBars();
  ensureVisible(cursor_);
  InvalidateRect(hwnd_, nullptr, FALSE);
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
  // Called last, when text, cursor and scroll bars agree again, because the callback may look at
  // the pane.
  if (edited_) edited_();
}

// Without a selection the range is empty and this is a plain insertion; with one, an empty text
// deletes it.
void PaneControl::insert(std::u16string_view text) { replaceRange(selectionStart(), selectionEnd(), text); }

bool PaneControl::replaceAll(std::wstring_view text) {
  if (!editable()) return false;
  replaceRange({0, 0}, lines_.end(), withNewlines(text));
  return true;
}

void PaneControl::erase(bool forward, bool word) {
  if (!editable()) return;
  if (hasSelection()) {
    insert(u"");
    return;
  }
  const TextPos other = moved(forward ? (word ? Move::WordRight : Move::Right) : (word ? Move::WordLeft : Move::Left));
  if (other != cursor_) replaceRange(cursor_, other, u"");
}

void PaneControl::typed(wchar_t c) {
  if (c == L'\r' || c == L'\n') {
    insert(u"\n");
    return;
  }
  if (c == L'\b' || c == 0x7F) {
    erase(false, c == 0x7F);  // Ctrl+Backspace takes the word before
    return;
  }
  // Control characters (Ctrl with a letter) and Tab type nothing: no tab character
  // ends up in a saved file.
  if (c < 0x20) return;
  // Such a character arrives as two WM_CHAR messages. The first half waits for the second, so the
  // pair goes in as one edit; a second half without a first is dropped.
  if (isHigh(c)) {
    highSurrogate_ = c;
    return;
  }
  if (isLow(c)) {
    if (highSurrogate_) {
      const char16_t pair[2] = {static_cast<char16_t>(highSurrogate_), static_cast<char16_t>(c)};
      insert(std::u16string_view(pair, 2));
    }
    highSurrogate_ = 0;
    return;
  }
  highSurrogate_ = 0;
  const char16_t one = static_cast<char16_t>(c);
  insert(std::u16string_view(&one, 1));
}

void PaneControl::copy() const {
  if (!hasSelection()) return;
  // The selection with CR LF between lines, as other programs take text, counted first
  // so that a selection of the whole list is held once.
  std::size_t length = 0;
  lines_.text(selectionStart(), selectionEnd(),
              [&length](std::u16string_view piece) { length += piece == u"\n" ? 2 : piece.size(); });
  // "ab", a line end and "c" count 2 + 2 + 1 = 5 units, with the NUL 12 bytes. The pass below must
  // write exactly what the first one counted, or it would run past the block.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (length + 1) * sizeof(wchar_t));
  if (!memory) return;
  auto* out = static_cast<wchar_t*>(GlobalLock(memory));
  if (!out) {
    GlobalFree(memory);
    return;
  }
  std::size_t at = 0;
  lines_.text(selectionStart(), selectionEnd(), [&](std::u16string_view piece) {
    if (piece == u"\n") {
      out[at++] = L'\r';
      out[at++] = L'\n';
      return;
    }
    for (const char16_t c : piece) out[at++] = static_cast<wchar_t>(c);
  });
  out[at] = L'\0';
  GlobalUnlock(memory);
  if (!OpenClipboard(hwnd_)) {
    GlobalFree(memory);
    return;
  }
  EmptyClipboard();
  // Once the clipboard takes the block, the system owns it; only after a refusal is it still ours
  // to free.
  if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
  CloseClipboard();
}

void PaneControl::cut() {
  if (!editable() || !hasSelection()) return;
  copy();
  insert(u"");
}

void PaneControl::paste() {
  // Opening comes last in the condition, so that an early return never leaves the clipboard open.
  if (!editable() || !IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(hwnd_)) return;
  std::u16string text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      const std::size_t room = GlobalSize(data) / sizeof(wchar_t);
      // The block comes from another program and may lack its NUL, so the search for one stops at
      // the block's size.
      text = withNewlines(std::wstring_view(chars, wcsnlen(chars, room)));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  // Inserted only after the clipboard is closed, since the edited_ callback runs within insert. An
  // empty text leaves the selection alone.
  if (!text.empty()) insert(text);
}

// ---- Keys

bool PaneControl::key(WPARAM vk) {
  // True means that the key is used up; after false the message goes on to DefWindowProcW.
  const bool control = down(VK_CONTROL) && !down(VK_MENU);  // Ctrl with Alt is AltGr, which types
  const bool shift = down(VK_SHIFT);
  switch (vk) {
    case VK_LEFT:
      move(control ? Move::WordLeft : Move::Left, shift);
      return true;
    case VK_RIGHT:
      move(control ? Move::WordRight : Move::Right, shift);
      return true;
    case VK_UP:
      move(Move::Up, shift);
      return true;
    case VK_DOWN:
      move(Move::Down, shift);
      return true;
    case VK_PRIOR:
      move(Move::PageUp, shift);
      return true;
    case VK_NEXT:
      move(Move::PageDown, shift);
      return true;
    case VK_HOME:
      move(control ? Move::Start : Move::Home, shift);
      return true;
    case VK_END:
      move(control ? Move::Finish : Move::End, shift);
      return true;
    case VK_INSERT:
      if (control && !shift) copy();
      if (shift && !control) paste();
      return true;
    case VK_DELETE:
      if (shift && !control)
        cut();
      else
        erase(true, control);
      return true;
    default:
      break;
  }
  // The letters count only with Ctrl alone. The control characters that such keys also send are
  // dropped by typed.
  if (!control || shift) return false;
  switch (vk) {
    case 'A':
      anchor_ = {0, 0};
      setCursorPos(lines_.end(), true);
      return true;
    case 'C':
      copy();
      return true;
    case 'X':
      cut();
      return true;
    case 'V':
      paste();
      return true;
    default:
      return false;
  }
}

// ---- What an edit control answers

std::int64_t PaneControl::editOffsetOf(TextPos p) const {
  p = lines_.clamp(p);
  return lines_.offsetOf(p) + p.line;
}

PaneControl::TextPos PaneControl::posAtEditOffset(std::int64_t offset) const {
  if (offset <= 0) return {0, 0};
  // The last line whose start, CR LF counting two, is at the offset or before it; no
  // later than the line the offset would reach with single line ends.
  std::int64_t lo = 0;
  std::int64_t hi = lines_.posAt(offset).line;
  while (lo < hi) {
    // Rounded up, because lo = mid has to make progress: with lo 0 and hi 1, rounding down would
    // repeat for ever.
    const std::int64_t mid = lo + (hi - lo + 1) / 2;
    if (lines_.offsetOf({mid, 0}) + mid <= offset)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lines_.clamp({lo, offset - (lines_.offsetOf({lo, 0}) + lo)});
}

// Adds one unit for each line end, to agree with the CR LF that getText writes: "ab" and "cd" make
// 6.
std::int64_t PaneControl::textLength() const { return lines_.characterCount() + lines_.count() - 1; }

LRESULT PaneControl::getText(std::size_t room, wchar_t* out) const {
  if (room == 0 || !out) return 0;
  std::size_t at = 0;
  // One unit is kept for the NUL, which the returned count leaves out. With room 5, "ab" and "cd"
  // give "ab", CR and LF and the result 4.
  const std::size_t most = room - 1;
  for (std::int64_t i = 0; i < lines_.count() && at < most; ++i) {
    if (i > 0) {
      out[at++] = L'\r';
      if (at < most) out[at++] = L'\n';
      if (at >= most) break;
    }
    const std::u16string part = lines_.lineStart(i, most - at);
    for (const char16_t c : part) out[at++] = static_cast<wchar_t>(c);
  }
  out[at] = L'\0';
  return static_cast<LRESULT>(at);
}

// Stops once `most` units are reached and adds the cut mark when something was left out; line ends
// and the mark may take the result a little over `most`.
std::wstring PaneControl::accessibleText(std::size_t most) const {
  std::wstring text;
  bool whole = true;
  for (std::int64_t i = 0; i < lines_.count(); ++i) {
    if (i > 0) text.append(L"\r\n");
    if (text.size() >= most) {
      whole = false;
      break;
    }
    bool lineWhole = true;
    text.append(toWide(lines_.lineStart(i, most - text.size(), &lineWhole)));
    if (!lineWhole) {
      whole = false;
      text.append(L"\r\n");
      break;
    }
  }
  if (!whole) text.append(kCutMark);
  return text;
}

// ---- Messages

LRESULT PaneControl::handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd_, &ps);
      paint(dc, ps.rcPaint);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    // paint covers the whole background itself, and erasing before it would flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      updateScrollBars();
      updateCaret();
      return 0;
    case kScrollBarsDue:
      if (scrollBarsDue_) updateScrollBars();
      return 0;
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(w);
      updateMetrics();
      if (LOWORD(l)) InvalidateRect(hwnd_, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_GETDLGCODE:
      // Every key, Enter and the arrows included; Tab the window takes before it comes here.
      return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
    case WM_SETFOCUS:
      focused_ = true;
      // Windows has one caret for a message queue, so it exists only while the pane has the focus.
      // It is placed before it is shown, so that it doesn't flash at an old spot.
      CreateCaret(hwnd_, nullptr, caretWidth(), lineHeight_);
      updateCaret();
      ShowCaret(hwnd_);
      InvalidateRect(hwnd_, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      highSurrogate_ = 0;
      DestroyCaret();
      InvalidateRect(hwnd_, nullptr, FALSE);
      return 0;
    case WM_VSCROLL: {
      if (picture_) return 0;
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_ALL;
      GetScrollInfo(hwnd_, SB_VERT, &si);
      std::int64_t top = top_;
      switch (LOWORD(w)) {
        case SB_LINEUP:
          --top;
          break;
        case SB_LINEDOWN:
          ++top;
          break;
        case SB_PAGEUP:
          top -= rows();
          break;
        case SB_PAGEDOWN:
          top += rows();
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          top = si.nTrackPos;
          break;
        case SB_TOP:
          top = 0;
          break;
        case SB_BOTTOM:
          top = lines_.count();
          break;
        default:
          break;
      }
      scrollTo(top, left_);
      return 0;
    }
    case WM_HSCROLL: {
      if (picture_) return 0;
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_ALL;
      GetScrollInfo(hwnd_, SB_HORZ, &si);
      int left = left_;
      switch (LOWORD(w)) {
        case SB_LINELEFT:
          left -= 2 * charWidth_;
          break;
        case SB_LINERIGHT:
          left += 2 * charWidth_;
          break;
        case SB_PAGELEFT:
          left -= textWidth();
          break;
        case SB_PAGERIGHT:
          left += textWidth();
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          left = si.nTrackPos;
          break;
        case SB_LEFT:
          left = 0;
          break;
        case SB_RIGHT:
          left = si.nMax;
          break;
        default:
          break;
      }
      scrollTo(top_, left);
      return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      if (picture_) return 0;
      const bool across = message == WM_MOUSEHWHEEL;
      int& turned = across ? wheelAcross_ : wheel_;
      // Fine wheels send parts of a notch, which add up here. Three turns of 50 make 150: one
      // notch of 120 is used and 30 stay for the next message.
      turned += GET_WHEEL_DELTA_WPARAM(w);
      const int notches = turned / WHEEL_DELTA;
      turned -= notches * WHEEL_DELTA;
      if (notches == 0) return 0;
      UINT each = 3;
      SystemParametersInfoW(across ? SPI_GETWHEELSCROLLCHARS : SPI_GETWHEELSCROLLLINES, 0, &each, 0);
      if (across) {
        scrollTo(top_, left_ + notches * static_cast<int>(each) * charWidth_);
      } else {
        const std::int64_t step = each == WHEEL_PAGESCROLL ? rows() : static_cast<std::int64_t>(each);
        // A positive turn is away from the user and scrolls up, hence the minus; across, positive
        // means to the right, hence the plus above.
        scrollTo(top_ - notches * step, left_);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      // Before the picture test, so that a click gives the pane the focus even while its text is
      // away.
      SetFocus(hwnd_);
      if (picture_) return 0;
      selecting_ = true;
      SetCapture(hwnd_);
      // The casts to short keep the sign: left of or above the pane, -1 would otherwise read as
      // 65535.
      setCursorPos(posAtPoint(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))), (w & MK_SHIFT) != 0);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (picture_) return 0;
      selectWordAt(posAtPoint(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))));
      return 0;
    case WM_MOUSEMOVE: {
      if (!selecting_ || !(w & MK_LBUTTON)) return 0;
      const int x = static_cast<short>(LOWORD(l));
      const int y = static_cast<short>(HIWORD(l));
      setCursorPos(posAtPoint(x, y), true);
      // Held beyond the edge, the view keeps scrolling.
      RECT client{};
      GetClientRect(hwnd_, &client);
      const POINT at{x, y};
      // Outside, a tick every 50 ms repeats the last step of the drag; inside, the mouse messages
      // are enough. Setting the timer again under the same id only restarts it.
      if (PtInRect(&client, at))
        KillTimer(hwnd_, kDragTimer);
      else
        SetTimer(hwnd_, kDragTimer, 50, nullptr);
      return 0;
    }
    case WM_TIMER:
      if (w == kDragTimer && selecting_) {
        POINT at{};
        // A timer message carries no mouse place, so it is asked for and turned into client
        // coordinates.
        GetCursorPos(&at);
        ScreenToClient(hwnd_, &at);
        setCursorPos(posAtPoint(at.x, at.y), true);
      }
      return 0;
    case WM_LBUTTONUP:
      if (selecting_) {
        selecting_ = false;
        KillTimer(hwnd_, kDragTimer);
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Ends the drag also when another window takes the capture and no button-up arrives here.
      selecting_ = false;
      KillTimer(hwnd_, kDragTimer);
      return 0;
    case WM_KEYDOWN:
      if (!picture_ && key(w)) return 0;
      break;
    case WM_CHAR:
      if (!picture_) typed(static_cast<wchar_t>(w));
      return 0;
    case WM_COPY:
      copy();
      return 0;
    case WM_CUT:
      cut();
      return 0;
    case WM_PASTE:
      paste();
      return 0;
    case WM_CLEAR:
      if (hasSelection()) insert(u"");
      return 0;
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(std::min<std::int64_t>(textLength(), std::numeric_limits<int>::max()));
    case WM_GETTEXT:
      return getText(static_cast<std::size_t>(w), reinterpret_cast<wchar_t*>(l));
    case WM_SETTEXT:
      // An action fills a pane through the window; from outside, only the editable one
      // takes a new text, as typed.
      return replaceAll(l ? std::wstring_view(reinterpret_cast<const wchar_t*>(l)) : std::wstring_view()) ? TRUE
                                                                                                          : FALSE;
    case EM_REPLACESEL:
      if (l && editable()) insert(withNewlines(reinterpret_cast<const wchar_t*>(l)));
      return 0;
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(std::min<std::int64_t>(lines_.count(), std::numeric_limits<int>::max()));
    case EM_GETSEL: {
      const std::int64_t from = editOffsetOf(selectionStart());
      const std::int64_t to = editOffsetOf(selectionEnd());
      const auto dword = [](std::int64_t v) { return static_cast<DWORD>(std::min<std::int64_t>(v, 0xFFFFFFFF)); };
      // The pointers receive full 32-bit offsets, while the result has 16 bits for each end and
      // stops at 65535.
      if (w) *reinterpret_cast<DWORD*>(w) = dword(from);
      if (l) *reinterpret_cast<DWORD*>(l) = dword(to);
      const auto word = [](std::int64_t v) { return static_cast<WORD>(std::min<std::int64_t>(v, 0xFFFF)); };
      return static_cast<LRESULT>(MAKELONG(word(from), word(to)));
    }
    case EM_SETSEL: {
      if (picture_) return 0;
      // Cut to 32 bits with a sign, so that -1 is recognised whether or not the sender widened it
      // to 64 bits.
      const auto start = static_cast<std::int32_t>(w);
      const auto end = static_cast<std::int32_t>(l);
      if (start < 0) {
        setCursorPos(cursor_);  // no selection, the caret where it is
        return 0;
      }
      const TextPos a = posAtEditOffset(start);
      // An end of -1 means the end of the text, so 0 and -1 select it all. The anchor goes to the
      // first place and the cursor to the second, even if that lies before it.
      const TextPos b = end < 0 ? lines_.end() : posAtEditOffset(end);
      setCursorPos(a);
      setCursorPos(b, true);
      return 0;
    }
    case WM_GETOBJECT:
      // OBJID_CLIENT is negative and may arrive with or without sign extension, so only the low 32
      // bits are compared.
      if (static_cast<DWORD>(l) == static_cast<DWORD>(OBJID_CLIENT)) {
        // Made at the first request and kept for later ones; the destructor drops this reference.
        if (!accessible_) accessible_ = new PaneAccessible(this);
        return LresultFromObject(__uuidof(IAccessible), w, accessible_);
      }
      break;
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
      InvalidateRect(hwnd_, nullptr, FALSE);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, w, l);
}

}  // namespace koordel::win32
