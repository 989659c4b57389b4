#include "win/Window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdlib>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>

#include "model/messages.h"
#include "win/ControlIds.h"
#include "win/Dialogs.h"
#include "win/Encoding.h"
#include "win/PaneMenu.h"
#ifdef KOORDEL_WIN_MAPS
#include "engine/maps.h"
#endif

namespace koordel::win32 {

namespace {

using model::ControlKind;
using model::ControlSpec;

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
// A tool window of fixed size: a small title bar with only a close button; still on
// the task bar, as the program's one window.
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_APPWINDOW;
// Sent by the thread of an action: run this function here, on the window's thread.
constexpr UINT kRunHere = WM_APP + 1;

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

// The map files, where PROJ is.
model::MapWriter mapWriter() {
#ifdef KOORDEL_WIN_MAPS
  return engine::writeMapFileOf;
#else
  return {};
#endif
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance)
    : model_(files_, *this, engine_),
      documents_(model_, files_, *this, [this](std::string_view name) { return files_.scratch(name); }, {},
                 mapWriter()),
      instance_(instance),
      windowThread_(GetCurrentThreadId()) {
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
        // The input side shows lists the actions make, still selectable and copyable;
        // only the converted side takes typing.
        const model::Side side = *c.side;
        const RECT rect{c.x, c.y, c.x + c.width, c.y + c.height};
        PaneControl* pane = PaneControl::create(hwnd_, controlId(place), rect, side == model::Side::Left, c.name,
                                                [this, side] { paneEdited(side); }, instance_);
        Pane& p = panes_[sideIndex(side)];
        p.control = pane;
        p.hwnd = pane ? pane->handle() : nullptr;
        w = p.hwnd;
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
  if (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd)) return false;
  HWND focus = GetFocus();
  // A pane's menu by the keyboard: the context-menu key and Shift+F10, taken here
  // whatever the system makes of them; the key's release would ask for it a second time.
  if (isPane(focus)) {
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if ((msg.message == WM_KEYDOWN && msg.wParam == VK_APPS) ||
        (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F10 && shift)) {
      paneMenu(focus, std::nullopt);
      return true;
    }
    if ((msg.message == WM_KEYUP && msg.wParam == VK_APPS) || (msg.message == WM_SYSKEYUP && msg.wParam == VK_F10 && shift))
      return true;
  }
  if (msg.message != WM_KEYDOWN) return false;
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
    case kRunHere:
      (*reinterpret_cast<const std::function<void()>*>(l))();
      return 0;
    case WM_CONTEXTMENU:
      // A pane passes the mouse's request on to its parent.
      if (isPane(reinterpret_cast<HWND>(w))) {
        paneMenu(reinterpret_cast<HWND>(w), contextMenuPoint(l));
        return 0;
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
      if (pressing_ && boxes_ == 0) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_CLOSE:
      // Closing the window ends the program and leaves every file as it is; while an
      // action runs, once it is done.
      if (pressing_)
        closeAsked_ = true;
      else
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
    if (code == BN_CLICKED && c.side && !pressing_) browse(*c.side);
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
        // Not while an action runs on its own thread: the model hears of it after.
        if (pressing_) {
          fieldChanged_ = true;
          break;
        }
        model_.setTypedName(utf8(windowText(fields_[0])));
        showModel();
      }
      break;
    case ControlKind::Pane:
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
  if (!p.control) return;
  const model::PaneText& pane = model_.pane(side);
  if (pane.version() == p.version) return;
  const model::Text& text = pane.bytes();
  if (p.letGo) {
    p.letGo = false;
    if (pane.version() == p.letGoVersion) {
      // The action left this pane alone: the same text, where the user left it.
      p.control->giveBack(text, p.letGoView);
      p.version = pane.version();
      p.shown = text;
      return;
    }
  }
  p.version = pane.version();
  // The model took what was typed: the control keeps its edits, caret and view.
  if (p.shown && (text.sameAs(p.shown) || text.view() == p.shown.view())) {
    p.shown = text;
    return;
  }
  // Lines only added (the total line after ordering) keep the view where it is.
  p.control->setText(text);
  p.shown = text;
}

void MainWindow::letGo(Pane& p) {
  if (p.letGo || !p.control || !p.shown || p.control->lines().edited() || p.control->accessibleInUse()) return;
  p.letGo = true;
  p.letGoVersion = p.version;
  p.letGoView = p.control->view();
  p.control->letGo();
  p.shown = model::Text();
  p.version = ~std::uint64_t{0};
}

void MainWindow::paneEdited(model::Side side) {
  Pane& p = panes_[sideIndex(side)];
  p.version = ~std::uint64_t{0};  // the control no longer shows the model's text
  p.shown = model::Text();
  model_.paneTyped(side);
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
  // One action at a time: a click in code that comes while one runs (from an assistive
  // tool, say) is not taken; the user's own clicks do not reach the window meanwhile.
  if (pressing_) return;
  // The button with the focus when the action starts; the model says where the focus
  // goes once the action disabled it.
  const std::optional<model::Action> had = actionOf(GetFocus());
  focusAsked_ = false;
  // The panes hold no text while the action makes new ones; showModel() gives it back.
  for (Pane& p : panes_) {
    letGo(p);
    if (p.control) p.control->hold(true);
  }
  pressing_ = true;
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  // The action runs on a thread of its own, so that the window answers meanwhile and
  // Windows does not take it for hung on a long list; the window touches the model
  // only in the questions the model asks, while that thread waits for the answer.
  runAside([this, a] { model_.press(a); });
  if (hwnd_) {
    showModel();
    for (const Pane& p : panes_)
      if (p.hwnd) UpdateWindow(p.hwnd);
  }
  for (Pane& p : panes_)
    if (p.control) p.control->hold(false);
  pressing_ = false;
  // The wait cursor goes once the panes show the result.
  POINT at{};
  GetCursorPos(&at);
  SetCursorPos(at.x, at.y);
  if (!hwnd_ || ending_) return;
  if (closeAsked_) {
    DestroyWindow(hwnd_);
    return;
  }
  if (fieldChanged_) {
    fieldChanged_ = false;
    model_.setTypedName(utf8(windowText(fields_[0])));
    showModel();
  }
  if (!had || focusAsked_) return;
  const ControlSpec& next = model::focusAfter(
      *had, [this](const model::Action& b) { return model_.enabled(b); }, model_.fileName(model::Side::Left));
  const std::span<const ControlSpec> all = model::controls();
  HWND to = controls_[static_cast<std::size_t>(&next - all.data())];
  if (to && to != GetFocus()) SetFocus(to);
}

bool MainWindow::isUserInput(const MSG& msg) const {
  const bool key = msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
  const bool mouse = msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST;
  return (key || mouse) && hwnd_ && (msg.hwnd == hwnd_ || IsChild(hwnd_, msg.hwnd));
}

void MainWindow::runAside(const std::function<void()>& work) {
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::exception_ptr failure;
  std::thread worker;
  try {
    if (!done) throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
    worker = std::thread([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      SetEvent(done);
    });
  } catch (const std::system_error&) {
    // No thread to be had: the action runs here, as a plain call.
    if (done) CloseHandle(done);
    work();
    return;
  }
  std::optional<int> quit;
  while (WaitForSingleObject(done, 0) != WAIT_OBJECT_0) {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = static_cast<int>(msg.wParam);
        continue;
      }
      // The user's keys and clicks are not taken meanwhile, as by a disabled window.
      if (isUserInput(msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      continue;
    }
    MsgWaitForMultipleObjectsEx(1, &done, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
  worker.join();
  CloseHandle(done);
  if (quit) PostQuitMessage(*quit);
  if (failure) std::rethrow_exception(failure);
}

template <typename F>
auto MainWindow::onWindowThread(F&& f) -> decltype(f()) {
  if (GetCurrentThreadId() == windowThread_ || !hwnd_) return f();
  using Result = decltype(f());
  std::exception_ptr failure;
  if constexpr (std::is_void_v<Result>) {
    const std::function<void()> call = [&] {
      try {
        f();
      } catch (...) {
        failure = std::current_exception();
      }
    };
    SendMessageW(hwnd_, kRunHere, 0, reinterpret_cast<LPARAM>(&call));
    if (failure) std::rethrow_exception(failure);
  } else {
    std::optional<Result> result;
    const std::function<void()> call = [&] {
      try {
        result.emplace(f());
      } catch (...) {
        failure = std::current_exception();
      }
    };
    SendMessageW(hwnd_, kRunHere, 0, reinterpret_cast<LPARAM>(&call));
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
  }
}

void MainWindow::browse(model::Side side) {
  const bool chosen = side == model::Side::Left;
  const std::optional<std::wstring> file = chooseFile(hwnd_, chosen ? dialogFilter() : std::wstring());
  // The field's text changes as if typed: its change event forwards it.
  if (file) SetWindowTextW(fields_[sideIndex(side)], file->c_str());
}

// What the model asks of the user comes from the action's thread: each question is
// answered on the window's thread while that one waits.

void MainWindow::message(const std::string& text) {
  onWindowThread([&] {
    showModel();
    ++boxes_;
    // Names keep their bytes: shown as the panes show them.
    messageBox(hwnd_, wide(text));
    --boxes_;
  });
}

bool MainWindow::errorBox(const std::string& message) {
  return onWindowThread([&] {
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
  });
}

void MainWindow::focusFileName() {
  onWindowThread([&] {
    focusAsked_ = true;
    SetFocus(fields_[0]);
  });
}

// The window shows the wait cursor itself, from the click until the panes show the
// action's result (press()).
void MainWindow::busy(bool) {}

std::string MainWindow::typedText(model::Side side) {
  return onWindowThread([&] {
    Pane& p = panes_[sideIndex(side)];
    // The model takes this as the pane's text: the control shows it already.
    p.shown = model::Text(p.control ? p.control->bytes() : std::string());
    return *p.shown;
  });
}

void MainWindow::paneMenu(HWND pane, std::optional<POINT> at) {
  // No menu while an action runs: the window takes no input then.
  if (pressing_ || !hwnd_) return;
  const model::Side side = pane == panes_[0].hwnd ? model::Side::Left : model::Side::Right;
  ++boxes_;
  showPaneMenu(hwnd_, pane, side, documents_, at);
  --boxes_;
}

void MainWindow::openFile(const std::string& file) {
  onWindowThread([&] {
    const std::wstring path = wide(file);
    SHELLEXECUTEINFOW run{};
    run.cbSize = sizeof run;
    // Where Windows has no program for it, the file is saved all the same, and the user
    // has been told where: no box of the shell's own.
    run.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    run.hwnd = hwnd_;
    run.lpVerb = L"open";
    run.lpFile = path.c_str();
    run.nShow = SW_SHOWNORMAL;
    ShellExecuteExW(&run);
  });
}

void MainWindow::endProgram(int code) {
  // The message loop returns once the action has unwound; main then ends the program.
  onWindowThread([&] {
    ending_ = true;
    PostQuitMessage(code);
  });
}

}  // namespace koordel::win32
