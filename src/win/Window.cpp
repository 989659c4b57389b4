#include "win/Window.h"

#include <commctrl.h>

#include <cstdlib>
#include <optional>

#include "model/messages.h"
#include "win/ControlIds.h"
#include "win/Dialogs.h"
#include "win/Encoding.h"

namespace koordel::win32 {

namespace {

using model::ControlKind;
using model::ControlSpec;

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// A tool window of fixed size: a small title bar with only a close button; still on
// the task bar, as the program's one window.
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_APPWINDOW;

std::size_t sideIndex(model::Side side) { return side == model::Side::Left ? 0 : 1; }

// The dialog's filter in its own form: description NUL pattern NUL …, NUL at the end.
std::wstring dialogFilter() {
  std::wstring filter;
  for (const model::FilterEntry& e : model::chosenFileFilter()) {
    filter += wide(e.description);
    filter.push_back(L'\0');
    filter += wide(e.pattern);
    filter.push_back(L'\0');
  }
  return filter;
}

std::wstring windowText(HWND control) {
  const int n = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(control, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance) : model_(files_, *this, engine_), instance_(instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kWindowClass;
  RegisterClassExW(&wc);

  RECT frame{0, 0, model::kWindowWidth, model::kWindowHeight};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // Centred on the work area of the screen.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int x = work.left + (work.right - work.left - width) / 2;
  const int y = work.top + (work.bottom - work.top - height) / 2;
  hwnd_ = CreateWindowExW(kExStyle, kWindowClass, wide(model::kWindowTitle).c_str(), kStyle, x, y, width, height,
                          nullptr, nullptr, instance, this);
  red_ = CreateSolidBrush(RGB(255, 0, 0));
  buildControls();
  showModel();
}

MainWindow::~MainWindow() {
  if (hwnd_ && IsWindow(hwnd_)) {
    ending_ = true;
    DestroyWindow(hwnd_);
  }
  for (const auto& [key, font] : fonts_) DeleteObject(font);
  if (red_) DeleteObject(red_);
}

void MainWindow::show(int how) {
  ShowWindow(hwnd_, how);
  UpdateWindow(hwnd_);
  // The first control in tab order.
  for (HWND c : controls_)
    if (c && IsWindowEnabled(c) && (GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP)) {
      SetFocus(c);
      break;
    }
}

HFONT MainWindow::fontOfSize(model::Font font, int pixels) {
  const auto key = std::make_pair(font, pixels);
  if (const auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  LOGFONTW lf{};
  if (font == model::Font::Default) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) lf = metrics.lfMessageFont;
    lf.lfHeight = -pixels;
  } else {
    // Where "Lucida Console" is missing, the system's fixed-pitch font stands in.
    lf.lfHeight = -pixels;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = RUSSIAN_CHARSET;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    const std::wstring family = wide(model::kFixedFontFamily);
    family.copy(lf.lfFaceName, LF_FACESIZE - 1);
  }
  HFONT f = CreateFontIndirectW(&lf);
  fonts_.emplace(key, f);
  return f;
}

HFONT MainWindow::fontFor(model::Font font, const std::wstring& text, int room, int height) {
  int pixels = font == model::Font::Fixed11   ? 11
               : font == model::Font::Fixed16 ? 16
                                             : model::kWindowFontPixels;
  HFONT f = fontOfSize(font, pixels);
  if (text.empty()) return f;
  // The layout was drawn for narrow fonts of a small cell: a caption wider than its
  // control gets a smaller size until it fits, and so does one whose line is taller
  // than a label, which draws from its top and cuts what is below (a font that stands
  // in for "Lucida Console" has a taller cell for the same letters).
  HDC dc = GetDC(hwnd_);
  while (pixels > 8) {
    HGDIOBJ old = SelectObject(dc, f);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    const bool wide = room > 0 && size.cx + metrics.tmOverhang > room;
    const bool tall = height > 0 && metrics.tmHeight > height;
    if (!wide && !tall) break;
    f = fontOfSize(font, --pixels);
  }
  ReleaseDC(hwnd_, dc);
  return f;
}

void MainWindow::buildControls() {
  const std::span<const ControlSpec> all = model::controls();
  controls_.assign(all.size(), nullptr);
  for (std::size_t place = 0; place < all.size(); ++place) {
    const ControlSpec& c = all[place];
    const std::wstring caption = wide(c.caption);
    const auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId(place)));
    HWND w = nullptr;
    int room = 0;
    int height = 0;
    switch (c.kind) {
      case ControlKind::FileName: {
        // The field and its browse button share the layout's place, the button at the end.
        const int editWidth = c.width - model::kBrowseButtonWidth;
        w = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, c.x,
                            c.y, editWidth, c.height, hwnd_, id, instance_, nullptr);
        SendMessageW(w, EM_SETLIMITTEXT, 0, 0);
        // Reached by Tab after its field, or by F4 in the field.
        HWND b = CreateWindowExW(0, WC_BUTTONW, L"...", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                 c.x + editWidth, c.y, model::kBrowseButtonWidth, c.height, hwnd_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(browseId(place))), instance_, nullptr);
        SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(fontOfSize(model::Font::Default, model::kWindowFontPixels)),
                     FALSE);
        EnableWindow(b, c.enabled);
        fields_[sideIndex(*c.side)] = w;
        browse_[sideIndex(*c.side)] = b;
        break;
      }
      case ControlKind::Button:
        w = CreateWindowExW(0, WC_BUTTONW, caption.c_str(),
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | (c.red ? BS_OWNERDRAW : BS_PUSHBUTTON), c.x, c.y,
                            c.width, c.height, hwnd_, id, instance_, nullptr);
        room = c.width - 6;
        break;
      case ControlKind::Pane: {
        // Both scroll bars and no wrapping; only the converted side takes typing.
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                      ES_AUTOHSCROLL | ES_NOHIDESEL | ES_WANTRETURN;
        if (c.side == model::Side::Left) style |= ES_READONLY;
        w = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, L"", style, c.x, c.y, c.width, c.height, hwnd_, id, instance_,
                            nullptr);
        SendMessageW(w, EM_SETLIMITTEXT, 0, 0);
        panes_[sideIndex(*c.side)].hwnd = w;
        break;
      }
      case ControlKind::Label: {
        // One line each, cut nowhere: a folder too long for the status line loses its middle.
        const DWORD ellipsis = c.name == model::kStatusLine ? SS_PATHELLIPSIS : 0;
        w = CreateWindowExW(0, WC_STATICW, caption.c_str(),
                            WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX | ellipsis, c.x, c.y, c.width,
                            c.height, hwnd_, id, instance_, nullptr);
        room = c.width;
        height = c.height;
        break;
      }
    }
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(c.font, caption, room, height)), FALSE);
    EnableWindow(w, c.enabled);
    controls_[place] = w;
  }
}

bool MainWindow::isPane(HWND control) const {
  return control && (control == panes_[0].hwnd || control == panes_[1].hwnd);
}

HWND MainWindow::controlNamed(std::string_view name) const {
  const std::span<const ControlSpec> all = model::controls();
  for (std::size_t place = 0; place < all.size(); ++place)
    if (all[place].name == name) return controls_[place];
  return nullptr;
}

void MainWindow::typeChosenName(const std::string& name) {
  // Not setText(): the field's change event forwards the name, as for typing.
  SetWindowTextW(fields_[0], wide(name).c_str());
}

void MainWindow::showStatus(const std::string& status) {
  if (HWND line = controlNamed(model::kStatusLine)) SetWindowTextW(line, wide(status).c_str());
}

bool MainWindow::preTranslate(MSG& msg) {
  if (msg.message != WM_KEYDOWN || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
  HWND focus = GetFocus();
  if (msg.wParam == VK_TAB && isPane(focus) && !(GetKeyState(VK_CONTROL) & 0x8000)) {
    // Tab moves on in tab order in both panes: no tab character ends up in a saved file.
    const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (HWND next = GetNextDlgTabItem(hwnd_, focus, back)) SetFocus(next);
    return true;
  }
  if (msg.wParam == VK_RETURN)
    if (const std::optional<model::Action> a = actionOf(focus)) {
      press(*a);
      return true;
    }
  // A file field's dialog: Enter on its browse button, or F4 in the field, as in the
  // system's own file fields. (Alt+F4 comes as a system key and closes the window.)
  const bool plain = !(GetKeyState(VK_CONTROL) & 0x8000) && !(GetKeyState(VK_SHIFT) & 0x8000);
  for (const model::Side side : {model::Side::Left, model::Side::Right}) {
    const std::size_t i = sideIndex(side);
    if ((msg.wParam == VK_RETURN && focus == browse_[i]) || (msg.wParam == VK_F4 && plain && focus == fields_[i])) {
      browse(side);
      return true;
    }
  }
  return IsDialogMessageW(hwnd_, &msg) != 0;
}

LRESULT CALLBACK MainWindow::windowProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, w, l);
  return self->handleMessage(message, w, l);
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      command(LOWORD(w), HIWORD(w));
      return 0;
    case WM_DRAWITEM:
      drawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(l));
      return TRUE;
    case WM_CTLCOLORSTATIC:
      // The read-only pane looks like the other one: it still shows lists.
      if (reinterpret_cast<HWND>(l) == panes_[0].hwnd) {
        SetBkColor(reinterpret_cast<HDC>(w), GetSysColor(COLOR_WINDOW));
        SetTextColor(reinterpret_cast<HDC>(w), GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    case WM_ACTIVATE:
      // The focus leaves with the window and comes back to the control that had it,
      // else to the first one in tab order.
      if (LOWORD(w) == WA_INACTIVE) {
        HWND focus = GetFocus();
        lastFocus_ = focus && IsChild(hwnd_, focus) ? focus : nullptr;
        return 0;
      }
      if (!HIWORD(w)) {
        HWND to = lastFocus_ && IsWindow(lastFocus_) && IsWindowEnabled(lastFocus_)
                      ? lastFocus_
                      : GetNextDlgTabItem(hwnd_, nullptr, FALSE);
        if (to) {
          SetFocus(to);
          return 0;
        }
      }
      break;
    case WM_SETCURSOR:
      if (busyDepth_ > 0 && boxes_ == 0) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_CLOSE:
      // Closing the window ends the program and leaves every file as it is.
      DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      if (!ending_) PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, w, l);
}

void MainWindow::command(int id, int code) {
  const std::span<const ControlSpec> all = model::controls();
  if (id >= kFirstBrowseId && id < kFirstBrowseId + static_cast<int>(all.size())) {
    const ControlSpec& c = all[static_cast<std::size_t>(id - kFirstBrowseId)];
    if (code == BN_CLICKED && c.side) browse(*c.side);
    return;
  }
  if (id < kFirstControlId || id >= kFirstControlId + static_cast<int>(all.size())) return;
  const ControlSpec& c = all[static_cast<std::size_t>(id - kFirstControlId)];
  switch (c.kind) {
    case ControlKind::Button:
      if (code == BN_CLICKED) press(*c.action);
      break;
    case ControlKind::FileName:
      if (code == EN_CHANGE && !settingText_ && c.side == model::Side::Left) {
        model_.setTypedName(utf8(windowText(fields_[0])));
        showModel();
      }
      break;
    case ControlKind::Pane:
      if (code == EN_CHANGE && !settingText_) model_.paneTyped(*c.side);
      break;
    case ControlKind::Label:
      break;
  }
}

void MainWindow::drawButton(const DRAWITEMSTRUCT& item) {
  RECT r = item.rcItem;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  FillRect(item.hDC, &r, red_);
  DrawEdge(item.hDC, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  const std::wstring caption = windowText(item.hwndItem);
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, (item.itemState & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_BTNTEXT));
  RECT text = r;
  if (pressed) OffsetRect(&text, 1, 1);
  DrawTextW(item.hDC, caption.c_str(), static_cast<int>(caption.size()), &text,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (item.itemState & ODS_FOCUS) {
    InflateRect(&r, -3, -3);
    DrawFocusRect(item.hDC, &r);
  }
}

void MainWindow::setText(HWND control, const std::wstring& text) {
  settingText_ = true;
  SetWindowTextW(control, text.c_str());
  settingText_ = false;
}

void MainWindow::showPane(model::Side side) {
  Pane& p = panes_[sideIndex(side)];
  const model::PaneText& text = model_.pane(side);
  if (text.version() == p.version) return;
  p.version = text.version();
  const model::Text& bytes = text.bytes();
  // The model took what was typed: the control keeps its edits, caret and view.
  if (p.typedGiven && *bytes == p.typed) {
    p.typedGiven = false;
    p.typed.clear();
    p.shown = bytes;
    return;
  }
  p.typedGiven = false;
  p.typed.clear();
  p.shown = bytes;
  p.foreign = hasForeignBytes(*bytes);
  setText(p.hwnd, paneWide(*bytes, p.foreign));
}

void MainWindow::showModel() {
  if (!hwnd_) return;
  const std::span<const ControlSpec> all = model::controls();
  for (std::size_t place = 0; place < all.size(); ++place)
    if (all[place].kind == ControlKind::Button && controls_[place])
      EnableWindow(controls_[place], model_.enabled(all[place].name));
  showPane(model::Side::Left);
  showPane(model::Side::Right);
  // The bottom field only shows what a conversion proposes.
  const std::wstring proposed = wide(model_.fileName(model::Side::Right));
  if (windowText(fields_[1]) != proposed) setText(fields_[1], proposed);
}

std::optional<model::Action> MainWindow::actionOf(HWND control) const {
  const std::span<const ControlSpec> all = model::controls();
  for (std::size_t place = 0; place < all.size(); ++place)
    if (control && controls_[place] == control) return all[place].action;
  return std::nullopt;
}

void MainWindow::press(const model::Action& a) {
  // The button with the focus when the action starts; the model says where the focus
  // goes once the action disabled it.
  const std::optional<model::Action> had = actionOf(GetFocus());
  focusAsked_ = false;
  model_.press(a);
  showModel();
  if (!hwnd_ || ending_ || !had || focusAsked_) return;
  const ControlSpec& next = model::focusAfter(
      *had, [this](const model::Action& b) { return model_.enabled(b); }, model_.fileName(model::Side::Left));
  const std::span<const ControlSpec> all = model::controls();
  HWND to = controls_[static_cast<std::size_t>(&next - all.data())];
  if (to && to != GetFocus()) SetFocus(to);
}

void MainWindow::browse(model::Side side) {
  const bool chosen = side == model::Side::Left;
  const std::optional<std::wstring> file = chooseFile(hwnd_, chosen ? dialogFilter() : std::wstring());
  // The field's text changes as if typed: its change event forwards it.
  if (file) SetWindowTextW(fields_[sideIndex(side)], file->c_str());
}

void MainWindow::message(const std::string& text) {
  showModel();
  ++boxes_;
  // Names keep their bytes: shown as the panes show them.
  messageBox(hwnd_, wide(text));
  --boxes_;
}

bool MainWindow::errorBox(const std::string& message) {
  try {
    showModel();
    ++boxes_;
    const bool ok = win32::errorBox(hwnd_, wide(model::errorBoxText(message)));
    --boxes_;
    return ok;
  } catch (...) {
    // A failure while the error box is prepared or shown ends the program at once.
    std::_Exit(0);
  }
}

void MainWindow::focusFileName() {
  focusAsked_ = true;
  SetFocus(fields_[0]);
}

void MainWindow::busy(bool on) {
  if (on) {
    ++busyDepth_;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  } else if (busyDepth_ > 0) {
    --busyDepth_;
    if (busyDepth_ == 0) {
      POINT at{};
      GetCursorPos(&at);
      SetCursorPos(at.x, at.y);  // the cursor of what lies under it comes back
    }
  }
}

std::string MainWindow::typedText(model::Side side) {
  Pane& p = panes_[sideIndex(side)];
  const std::string_view shown = p.shown ? std::string_view(*p.shown) : std::string_view();
  p.typed = typedBytes(windowText(p.hwnd), shown, p.foreign);
  p.typedGiven = true;
  return p.typed;
}

void MainWindow::endProgram(int code) {
  // The message loop returns once the action has unwound; main then ends the program.
  ending_ = true;
  PostQuitMessage(code);
}

}  // namespace koordel::win32
