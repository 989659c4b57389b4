// Drives koordel.exe through its controls along the whole road of the test list, as a
// user would: TEST, a missing name and its error box, the list's name typed into the
// top field, load, order, the left exports, the conversion to MSK 74-2, TXT, AKT and
// the right exports; then a second window on the same folder, which must refuse to
// start, a letter typed into the right pane of a Windows-1251 list and saved, and EXIT.
// It answers every box and checks the layout at start, every caption drawn whole, the
// hidden lock file, Tab through the controls and F4 in the top field, the box texts,
// titles and button words, the button states and the focus after every step against
// the model's tables. Besides, it starts the program with a FILE, in the user's folder
// (where it works in Documents\Koordel), and with --version and --help. The road's
// files stay in the window's folder.
//
//   koordel_win_drive KOORDEL_EXE WORKDIR SIDEDIR
//
// WORKDIR is the window's current directory (the road's files end up there); SIDEDIR
// gets the test list as TEST wrote it (test-list.txt), a picture of the screen with the
// window as it opens (window.bmp) and one after the conversion (converted.bmp).
// Exit status 0 when every check held.
#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files/failure.h"
#include "model/controls.h"
#include "model/local_files.h"
#include "model/messages.h"
#include "model/outputs.h"
#include "win/ControlIds.h"

namespace {

using namespace koordel;
using model::Action;
using model::ControlKind;
using model::Conversion;
using model::Format;
using model::Side;

int failures = 0;

std::wstring wide(std::string_view s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string narrow(std::wstring_view w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

void check(bool ok, const std::string& what) {
  if (ok) return;
  ++failures;
  std::printf("FAIL: %s\n", what.c_str());
  std::fflush(stdout);
}

std::wstring textOf(HWND w) {
  wchar_t buf[4096] = {};
  SendMessageTimeoutW(w, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000, nullptr);
  return buf;
}

std::wstring classOf(HWND w) {
  wchar_t buf[64] = {};
  GetClassNameW(w, buf, 64);
  return buf;
}

struct Target {
  DWORD pid = 0;
  DWORD thread = 0;
  HWND main = nullptr;
};

struct BoxSearch {
  DWORD pid;
  HWND found;
};

// A visible dialog box of the program: a message box or an error box.
HWND openBox(DWORD pid) {
  BoxSearch s{pid, nullptr};
  EnumWindows(
      [](HWND w, LPARAM l) -> BOOL {
        auto* s = reinterpret_cast<BoxSearch*>(l);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == s->pid && IsWindowVisible(w) && classOf(w) == L"#32770") {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

std::string bytesOf(const std::wstring& path);

// The program's box or dialog once it shows, within `patience`; none after that.
HWND waitForBox(DWORD pid, std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (HWND box = openBox(pid)) return box;
    if (std::chrono::steady_clock::now() >= until) return nullptr;
    Sleep(20);
  }
}

HWND control(const Target& t, std::size_t place) { return GetDlgItem(t.main, win32::controlId(place)); }

std::size_t placeOf(Action a) { return static_cast<std::size_t>(model::controlOf(a) - model::controls().data()); }
std::size_t placeOf(std::string_view name) {
  const auto all = model::controls();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].name == name) return i;
  return 0;
}

// Runs `act` (which may block in the window while a box is open) on a thread of its
// own, answers every box with OK, and gives back the boxes' texts in order.
struct Box {
  std::wstring title, text;
  bool icon = false;    // shows an icon
  bool cancel = false;  // has a Cancel button
  std::wstring okWord, cancelWord;  // the buttons' captions
};

template <typename F>
std::vector<Box> withBoxesAnswered(const Target& t, F act) {
  std::vector<Box> boxes;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    act();
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    if (HWND box = openBox(t.pid)) {
      // The text of a message box is its static control 0xFFFF.
      Box b;
      b.title = textOf(box);
      b.text = textOf(GetDlgItem(box, 0xFFFF));
      for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const LONG style = GetWindowLongW(c, GWL_STYLE);
        if (IsWindowVisible(c) && classOf(c) == L"Static" && (style & SS_TYPEMASK) == SS_ICON &&
            SendMessageW(c, STM_GETICON, 0, 0) != 0)
          b.icon = true;
      }
      HWND cancel = GetDlgItem(box, IDCANCEL);
      b.cancel = cancel && IsWindowVisible(cancel);
      b.okWord = textOf(GetDlgItem(box, IDOK));
      if (b.cancel) b.cancelWord = textOf(cancel);
      boxes.push_back(b);
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
      for (int i = 0; i < 1000 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(10);
    }
    Sleep(20);
  }
  if (!done) {
    check(false, "the action did not end within 60 s");
    worker.detach();
    return boxes;
  }
  worker.join();
  return boxes;
}

// The window as it opens: places, sizes, captions, states and tab order. (Fonts are
// GDI objects of the window's process, which another process cannot look into.)
void checkLayout(const Target& t) {
  RECT client{};
  GetClientRect(t.main, &client);
  check(client.right == model::kWindowWidth && client.bottom == model::kWindowHeight,
        "client area " + std::to_string(client.right) + "x" + std::to_string(client.bottom));
  check(textOf(t.main) == wide(model::kWindowTitle), "window title " + narrow(textOf(t.main)));
  const LONG style = GetWindowLongW(t.main, GWL_STYLE);
  check(!(style & WS_THICKFRAME) && !(style & WS_MAXIMIZEBOX), "the window can be resized or maximised");

  const auto all = model::controls();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const model::ControlSpec& c = all[i];
    const std::string name(c.name);
    HWND w = control(t, i);
    check(w != nullptr, name + " missing");
    if (!w) continue;
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, t.main, reinterpret_cast<POINT*>(&r), 2);
    const int width = c.kind == ControlKind::FileName ? c.width - model::kBrowseButtonWidth : c.width;
    check(r.left == c.x && r.top == c.y && r.right - r.left == width && r.bottom - r.top == c.height,
          name + " at " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
              std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
    check((IsWindowEnabled(w) != 0) == c.enabled, name + " enabled at start");
    if (c.kind == ControlKind::Button || c.kind == ControlKind::Label)
      check(textOf(w) == wide(c.caption), name + " caption " + narrow(textOf(w)));
    if (c.kind == ControlKind::FileName) {
      HWND b = GetDlgItem(t.main, win32::browseId(i));
      RECT br{};
      GetWindowRect(b, &br);
      MapWindowPoints(nullptr, t.main, reinterpret_cast<POINT*>(&br), 2);
      check(b && br.right == c.x + c.width && br.right - br.left == model::kBrowseButtonWidth, name + " browse button");
    }
  }
  // The tab order is the order of the controls that take the focus.
  std::vector<int> order;
  for (HWND w = GetWindow(t.main, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (GetWindowLongW(w, GWL_STYLE) & WS_TABSTOP) order.push_back(GetDlgCtrlID(w));
  std::vector<int> expected;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].kind != ControlKind::Label) expected.push_back(win32::controlId(i));
    // a field's browse button straight after it
    if (all[i].kind == ControlKind::FileName) expected.push_back(win32::browseId(i));
  }
  check(order == expected, "tab order");
  // The panes start with their help texts.
  for (std::string_view pane : {"Memo1", "Memo2"})
    check(SendMessageW(control(t, placeOf(pane)), EM_GETLINECOUNT, 0, 0) > 3, std::string(pane) + " empty at start");
}

void checkStates(const Target& t, const model::ButtonStates& expected, const std::string& after) {
  for (const model::ControlSpec& c : model::controls()) {
    if (c.kind != ControlKind::Button) continue;
    const bool on = IsWindowEnabled(control(t, placeOf(c.name))) != 0;
    check(on == expected.enabled(c.name), std::string(c.name) + (on ? " enabled" : " disabled") + " after " + after);
  }
  check(!IsWindowEnabled(control(t, placeOf("FileNameEdit2"))), "FileNameEdit2 enabled after " + after);
  check(IsWindowEnabled(control(t, placeOf("FileNameEdit1"))) != 0, "FileNameEdit1 disabled after " + after);
}

HWND focusOf(const Target& t) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(t.thread, &info);
  return info.hwndFocus;
}

HWND focusOf(const Target& t);

// Shift+Tab as the keyboard gives it, to the window in front.
void shiftTab(const Target& t) {
  SetForegroundWindow(t.main);
  INPUT keys[4] = {};
  const WORD codes[4] = {VK_SHIFT, VK_TAB, VK_TAB, VK_SHIFT};
  for (int i = 0; i < 4; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = codes[i];
    keys[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
  }
  HWND from = focusOf(t);
  SendInput(4, keys, sizeof(INPUT));
  for (int i = 0; i < 100 && focusOf(t) == from; ++i) Sleep(10);
}

// Tab from the top field through the controls enabled at start, in tab order, round
// to the top field again; a field's browse button comes straight after it, and Tab
// leaves the panes too.
void checkTabWalk(const Target& t) {
  const auto all = model::controls();
  std::vector<std::pair<HWND, std::string>> ring;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const model::ControlSpec& c = all[i];
    if (c.kind == ControlKind::Label || !c.enabled) continue;
    ring.emplace_back(control(t, i), std::string(c.name));
    if (c.kind == ControlKind::FileName)
      ring.emplace_back(GetDlgItem(t.main, win32::browseId(i)), std::string(c.name) + "'s browse button");
  }
  std::vector<std::pair<HWND, std::string>> expected(ring.begin() + 1, ring.end());
  expected.insert(expected.end(), ring.begin(), ring.begin() + 2);
  check(focusOf(t) == control(t, 0), "the top field has no focus at start");
  for (const auto& [to, name] : expected) {
    HWND from = focusOf(t);
    PostMessageW(from, WM_KEYDOWN, VK_TAB, 1);
    PostMessageW(from, WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC0000001u));
    for (int i = 0; i < 100 && focusOf(t) == from; ++i) Sleep(10);
    check(focusOf(t) == to, "Tab from " + std::to_string(GetDlgCtrlID(from)) + " went to " +
                                std::to_string(GetDlgCtrlID(focusOf(t))) + ", not " + name);
  }
  // Shift+Tab goes back: from the browse button to its field, and from there round to
  // the last control enabled.
  shiftTab(t);
  check(focusOf(t) == ring[0].first,
        "Shift+Tab from the browse button went to " + std::to_string(GetDlgCtrlID(focusOf(t))));
  shiftTab(t);
  check(focusOf(t) == ring.back().first,
        "Shift+Tab from the top field went to " + std::to_string(GetDlgCtrlID(focusOf(t))));
  // No tab character went into a pane.
  const std::wstring memo2 = textOf(control(t, placeOf("Memo2")));
  check(memo2.find(L'\t') == std::wstring::npos, "a tab character in Memo2");
}

void checkStates(const Target& t, const model::ButtonStates& expected, const std::string& after);

// The top field's browse button: the file dialog with the field's filter, the first
// pair selected; the file chosen there goes into the field as typed, and the
// process's current directory stays where it was (the road after this one writes
// there by relative names).
void checkBrowse(const Target& t, model::ButtonStates& states, const std::wstring& file) {
  std::printf("step: the browse button\n");
  std::fflush(stdout);
  HWND browse = GetDlgItem(t.main, win32::browseId(placeOf("FileNameEdit1")));
  std::atomic<bool> done{false};
  std::thread worker([&] {
    SendMessageW(browse, BM_CLICK, 0, 0);
    done = true;
  });
  HWND dialog = nullptr;
  for (int i = 0; i < 1000 && !dialog && !done; ++i) {
    dialog = openBox(t.pid);
    if (!dialog) Sleep(20);
  }
  check(dialog != nullptr, "the browse button opened no dialog");
  if (dialog) {
    Sleep(300);  // the dialog fills its controls once shown
    HWND types = GetDlgItem(dialog, 0x470);  // the dialog's list of file types
    std::vector<std::wstring> filter;
    const auto count = SendMessageW(types, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count && i < 10; ++i) {
      wchar_t item[256] = {};
      SendMessageW(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
      filter.emplace_back(item);
    }
    std::vector<std::wstring> expected;
    for (const model::FilterEntry& e : model::chosenFileFilter()) expected.push_back(wide(e.description));
    check(filter == expected, "the dialog's file types");
    check(SendMessageW(types, CB_GETCURSEL, 0, 0) == 0, "the dialog's first file type not selected");
    HWND name = GetDlgItem(dialog, 0x47C);  // the file name, a combo box
    if (!name) name = GetDlgItem(dialog, 0x480);
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  for (int i = 0; i < 1000 && !done; ++i) Sleep(20);
  if (!done) {
    check(false, "the file dialog did not close");
    worker.detach();
    return;
  }
  worker.join();
  check(textOf(control(t, placeOf("FileNameEdit1"))) == file,
        "the top field after the dialog: " + narrow(textOf(control(t, placeOf("FileNameEdit1")))));
  states.apply(Action::fileNameChange());
  checkStates(t, states, "the browse button");
}

// A second window on the same folder says so in a box and ends, with code 0.
void checkSecondWindow(const std::wstring& exe, const std::wstring& workdir) {
  std::printf("step: a second window\n");
  std::fflush(stdout);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring command = L"\"" + exe + L"\"";
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, workdir.c_str(), &si, &pi)) {
    check(false, "cannot start a second window");
    return;
  }
  HWND box = waitForBox(pi.dwProcessId, std::chrono::seconds(15));
  check(box != nullptr, "the second window showed no box");
  if (box) {
    // The message names the folder; what is around the name is the model's.
    const std::string marked = model::msg::folderInUse("\x01");
    const std::wstring before = wide(marked.substr(0, marked.find('\x01')));
    const std::wstring after = wide(marked.substr(marked.find('\x01') + 1));
    const std::wstring text = textOf(GetDlgItem(box, 0xFFFF));
    check(text.size() > before.size() + after.size() && text.compare(0, before.size(), before) == 0 &&
              text.compare(text.size() - after.size(), after.size(), after) == 0,
          "the second window's box says " + narrow(text));
    check(textOf(box) == L"koordel", "the second window's box title " + narrow(textOf(box)));
    check(
        !FindWindowW(win32::kWindowClass, nullptr) ||
            [&] {
              DWORD owner = 0;
              GetWindowThreadProcessId(FindWindowW(win32::kWindowClass, nullptr), &owner);
              return owner != pi.dwProcessId;
            }(),
        "the second window opened");
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
  }
  check(WaitForSingleObject(pi.hProcess, 20000) == WAIT_OBJECT_0, "the second window did not end");
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  check(code == 0, "the second window ended with " + std::to_string(code));
  if (code == STILL_ACTIVE) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

std::string bytesOf(const std::wstring& path) {
  std::string bytes;
  if (FILE* f = _wfopen(path.c_str(), L"rb")) {
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

void checkStates(const Target& t, const model::ButtonStates& expected, const std::string& after);

// A converted list whose names are in Windows-1251, a letter typed into the right pane,
// then TXT: the file holds what was typed, in the pane's code page, and every other
// byte as the pane was filled with it.
void checkTypedPane(const Target& t, model::ButtonStates& states, const std::wstring& workdir,
                    const std::wstring& sidedir) {
  std::printf("step: typing into Memo2\n");
  std::fflush(stdout);
  const std::wstring folder = sidedir + L"\\typed";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::string list =
      "     2\r\n\xD2\xEE\xF7\xEA\xE0 117564.952 -3743.873 217.120\r\n\xB9"
      "7 117437.024 -3264.958 0\r\n";
  if (FILE* f = _wfopen((folder + L"\\pts.txt").c_str(), L"wb")) {
    std::fwrite(list.data(), 1, list.size(), f);
    std::fclose(f);
  }
  const std::string chosen = narrow(folder) + "\\pts.txt";
  const std::string converted = model::convertedOf(chosen, model::directionOf(Conversion::ToMsk));
  const std::wstring name = wide(chosen);
  HWND field = control(t, placeOf("FileNameEdit1"));
  withBoxesAnswered(t, [field, &name] { SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str())); });
  states.apply(Action::fileNameChange());
  HWND toMsk = control(t, placeOf(Action::convert(Conversion::ToMsk)));
  check(withBoxesAnswered(t, [toMsk] { SendMessageW(toMsk, BM_CLICK, 0, 0); }).empty(), "boxes in the conversion");
  for (const Action& row : {Action::load(), Action::order(), Action::convert(Conversion::ToMsk)}) states.apply(row);
  checkStates(t, states, "the conversion of a Windows-1251 list");
  const std::string shown = bytesOf(workdir + L"\\" + wide(model::kWorkingOut));
  HWND memo2 = control(t, placeOf("Memo2"));
  SendMessageW(memo2, EM_SETSEL, 0, 0);
  SendMessageW(memo2, WM_CHAR, 0x0422, 1);  // "Т" at the start of the first line
  HWND saveTxt = control(t, placeOf(Action::save(Format::Txt, Side::Right)));
  const auto boxes = withBoxesAnswered(t, [saveTxt] { SendMessageW(saveTxt, BM_CLICK, 0, 0); });
  check(boxes.size() == 1 && boxes[0].text == wide(std::string(model::msg::kSeeFile) + converted),
        "the TXT of the typed pane: no box or another text");
  states.apply(Action::save(Format::Txt, Side::Right));
  checkStates(t, states, "the TXT of the typed pane");
  check(!shown.empty() && bytesOf(wide(converted)) == "\xD2" + shown,
        "the typed pane saved as " + bytesOf(wide(converted)));
}

// The screen's pixels in `r`, as a DIB of `bitCount` bits a pixel (bottom-up, as BMP
// files are, when `height` > 0, else top-down); `use` gets its header and its bits.
template <typename F>
void withScreen(const RECT& r, LONG height, WORD bitCount, F use) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = r.right - r.left;
  bi.bmiHeader.biHeight = height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = bitCount;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  use(bi.bmiHeader, bits);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// The whole screen as a 24-bit BMP.
void screenshot(const std::wstring& path) {
  const RECT all{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  withScreen(all, all.bottom, 24, [&](const BITMAPINFOHEADER& header, const void* bits) {
    const DWORD stride = static_cast<DWORD>((all.right * 3 + 3) & ~3);
    const DWORD size = stride * static_cast<DWORD>(all.bottom);
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof header;
    fh.bfSize = fh.bfOffBits + size;
    if (FILE* f = _wfopen(path.c_str(), L"wb")) {
      std::fwrite(&fh, sizeof fh, 1, f);
      std::fwrite(&header, sizeof header, 1, f);
      std::fwrite(bits, 1, size, f);
      std::fclose(f);
    }
  });
}

// ---- Captions: the pixels a caption takes on the screen --------------------------------

// A control's pixels on the screen, row by row.
struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// Paints `c` anew and takes its pixels from the screen.
Shot shotOf(const Target& t, HWND c) {
  RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
  SendMessageTimeoutW(t.main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
  Sleep(60);
  RECT r{};
  GetWindowRect(c, &r);
  Shot shot;
  shot.width = r.right - r.left;
  shot.height = r.bottom - r.top;
  withScreen(r, -shot.height, 32, [&shot](const BITMAPINFOHEADER&, const void* bits) {
    const auto* p = static_cast<const std::uint32_t*>(bits);
    shot.pixels.assign(p, p + static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
  });
  return shot;
}

void setTextOf(HWND c, const std::wstring& text) {
  SendMessageTimeoutW(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000, nullptr);
}

// Where the caption of `c` is drawn: the pixels in which it differs from itself without
// its caption. Empty when it shows none.
RECT captionInk(const Target& t, HWND c) {
  const std::wstring caption = textOf(c);
  const Shot with = shotOf(t, c);
  setTextOf(c, L"");
  const Shot without = shotOf(t, c);
  setTextOf(c, caption);
  RECT ink{with.width, with.height, -1, -1};
  for (int y = 0; y < with.height && y < without.height; ++y)
    for (int x = 0; x < with.width && x < without.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(with.width) +
                             static_cast<std::size_t>(x);
      if (with.pixels[at] == without.pixels[at]) continue;
      ink.left = std::min(ink.left, static_cast<LONG>(x));
      ink.top = std::min(ink.top, static_cast<LONG>(y));
      ink.right = std::max(ink.right, static_cast<LONG>(x + 1));
      ink.bottom = std::max(ink.bottom, static_cast<LONG>(y + 1));
    }
  if (ink.right < 0) return RECT{};
  return ink;
}

std::string shown(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

// Every caption drawn whole in the size the layout gives its control: its pixels take
// as much room as when the control is drawn with room to spare, in the space of the
// panes, hidden meanwhile. A button's caption keeps clear of its bevel.
void checkCaptions(const Target& t, const std::string& when) {
  std::printf("step: captions %s\n", when.c_str());
  std::fflush(stdout);
  const auto all = model::controls();
  HWND panes[2] = {control(t, placeOf("Memo1")), control(t, placeOf("Memo2"))};
  for (HWND pane : panes) ShowWindow(pane, SW_HIDE);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const model::ControlSpec& c = all[i];
    if (c.kind != ControlKind::Button && c.kind != ControlKind::Label) continue;
    HWND w = control(t, i);
    const std::string what = std::string(c.name) + " \"" + narrow(textOf(w)) + "\" " + when;
    const RECT ink = captionInk(t, w);
    SetWindowPos(w, nullptr, 10, 100, std::min(c.width + 120, 700), c.height + 30, SWP_NOACTIVATE | SWP_NOZORDER);
    const RECT free = captionInk(t, w);
    SetWindowPos(w, nullptr, c.x, c.y, c.width, c.height, SWP_NOACTIVATE | SWP_NOZORDER);
    check(ink.right > ink.left, what + " shows no caption");
    check(ink.right - ink.left == free.right - free.left && ink.bottom - ink.top == free.bottom - free.top,
          what + " is cut: " + shown(ink) + " of " + shown(free) + " in " + std::to_string(c.width) + "x" +
              std::to_string(c.height));
    if (c.kind == ControlKind::Button)
      check(ink.left >= 3 && ink.top >= 2 && ink.right <= c.width - 3 && ink.bottom <= c.height - 2,
            what + " touches its bevel: " + shown(ink) + " in " + std::to_string(c.width) + "x" +
                std::to_string(c.height));
  }
  for (HWND pane : panes) ShowWindow(pane, SW_SHOWNA);
  RedrawWindow(t.main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// ---- Other windows of the program ----------------------------------------------------

struct Started {
  PROCESS_INFORMATION pi{};
  Target t;
};

// koordel.exe with `args` in the folder `cwd`, once its window is up; none when it
// shows none within 60 s.
std::optional<Started> startWindow(const std::wstring& exe, const std::wstring& args, const std::wstring& cwd) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  Started s;
  std::wstring command = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd.c_str(), &si, &s.pi))
    return std::nullopt;
  WaitForInputIdle(s.pi.hProcess, 30000);
  s.t.pid = s.pi.dwProcessId;
  for (int i = 0; i < 600 && !s.t.main; ++i) {
    for (HWND w = FindWindowW(win32::kWindowClass, nullptr); w;
         w = FindWindowExW(nullptr, w, win32::kWindowClass, nullptr)) {
      DWORD owner = 0;
      const DWORD thread = GetWindowThreadProcessId(w, &owner);
      if (owner == s.t.pid && IsWindowVisible(w)) {
        s.t.main = w;
        s.t.thread = thread;
      }
    }
    if (!s.t.main) Sleep(100);
  }
  if (s.t.main) return s;
  TerminateProcess(s.pi.hProcess, 1);
  CloseHandle(s.pi.hThread);
  CloseHandle(s.pi.hProcess);
  return std::nullopt;
}

// Closes a window by its close button: the program ends with 0 and deletes nothing.
void closeWindow(Started& s, const std::string& what) {
  PostMessageW(s.t.main, WM_CLOSE, 0, 0);
  check(WaitForSingleObject(s.pi.hProcess, 30000) == WAIT_OBJECT_0, what + ": the program did not end on ×");
  DWORD code = 1;
  GetExitCodeProcess(s.pi.hProcess, &code);
  check(code == 0, what + ": ended with " + std::to_string(code));
  if (code == STILL_ACTIVE) TerminateProcess(s.pi.hProcess, 1);
  CloseHandle(s.pi.hThread);
  CloseHandle(s.pi.hProcess);
}

bool isFile(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// "koordel.exe FILE", as "Open with" starts it: FILE in the top field as if typed.
void checkFileOfTheCommandLine(const std::wstring& exe, const std::wstring& sidedir) {
  std::printf("step: koordel.exe FILE\n");
  std::fflush(stdout);
  const std::wstring folder = sidedir + L"\\opened";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring file = folder + L"\\Съёмка 1.txt";
  std::optional<Started> s = startWindow(exe, L"\"" + file + L"\"", folder);
  check(s.has_value(), "koordel.exe FILE showed no window");
  if (!s) return;
  const std::wstring field = textOf(GetDlgItem(s->t.main, win32::controlId(placeOf("FileNameEdit1"))));
  check(field == file, "koordel.exe FILE: the top field holds " + narrow(field));
  model::ButtonStates states;
  states.apply(Action::fileNameChange());
  checkStates(s->t, states, "koordel.exe FILE");
  closeWindow(*s, "koordel.exe FILE");
}

std::wstring knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

// Started in %USERPROFILE%, as a shortcut without a folder of its own starts it, the
// window works in Documents\Koordel, made for it, and says so at its foot; TEST writes
// there, and closing by × leaves the test list there and nothing in the user's folder.
void checkStartedInTheUsersFolder(const std::wstring& exe) {
  std::printf("step: started in the user's folder\n");
  std::fflush(stdout);
  wchar_t profile[MAX_PATH] = {};
  GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
  const std::wstring home = profile;
  const std::wstring own = knownFolder(FOLDERID_Documents) + L"\\Koordel";
  // As at the first start, with nothing of an earlier run in either folder.
  for (const std::wstring& folder : {own, home}) DeleteFileW((folder + L"\\" + wide(model::kTestList)).c_str());
  RemoveDirectoryW(own.c_str());
  check(GetFileAttributesW(own.c_str()) == INVALID_FILE_ATTRIBUTES, "Documents\\Koordel is there before the start");
  std::optional<Started> s = startWindow(exe, L"", home);
  check(s.has_value(), "started in the user's folder, no window");
  if (!s) return;
  const DWORD made = GetFileAttributesW(own.c_str());
  check(made != INVALID_FILE_ATTRIBUTES && (made & FILE_ATTRIBUTE_DIRECTORY), "no folder " + narrow(own) + " made");
  const std::wstring status = textOf(GetDlgItem(s->t.main, win32::controlId(placeOf(model::kStatusLine))));
  check(status == wide(model::msg::workFolder(narrow(own))), "the status line says " + narrow(status));
  check(isFile(own + L"\\" + wide(model::kWorkingListsLock)), "no lock on Documents\\Koordel");
  check(!isFile(home + L"\\" + wide(model::kWorkingListsLock)), "a lock on the user's folder");
  HWND test = GetDlgItem(s->t.main, win32::controlId(placeOf(Action::testList())));
  const auto boxes = withBoxesAnswered(s->t, [test] { SendMessageW(test, BM_CLICK, 0, 0); });
  check(boxes.size() == 1, "TEST in Documents\\Koordel showed " + std::to_string(boxes.size()) + " boxes");
  closeWindow(*s, "started in the user's folder");
  check(isFile(own + L"\\" + wide(model::kTestList)), "the test list is not in Documents\\Koordel after ×");
  check(!isFile(home + L"\\" + wide(model::kTestList)), "the test list landed in the user's folder");
}

// --help and --version print where the output goes, and end with 0; no window opens.
void checkCommandLine(const std::wstring& exe, const std::wstring& sidedir) {
  std::printf("step: koordel.exe --version and --help\n");
  std::fflush(stdout);
  for (const auto& [args, expected] : {std::pair<std::wstring, std::string>{L"--version", "koordel 1.12\n"},
                                       {L"--help", "Usage: koordel [FILE]\n"}}) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    CreatePipe(&read, &write, &sa, 0);
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write;
    si.hStdError = write;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + exe + L"\" " + args;
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, sidedir.c_str(), &si, &pi)) {
      check(false, "cannot start koordel.exe " + narrow(args));
      continue;
    }
    CloseHandle(write);
    // The text is short, the pipe holds it; a program that opens its window instead ends here.
    const bool ended = WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
    check(ended, "koordel.exe " + narrow(args) + " did not end");
    if (!ended) TerminateProcess(pi.hProcess, 1);
    std::string out;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(read, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
    CloseHandle(read);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    check(code == 0 && out.rfind(expected, 0) == 0,
          "koordel.exe " + narrow(args) + ": " + std::to_string(code) + " \"" + out.substr(0, 80) + "\"");
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}

// F4 in the top field opens its dialog, as the browse button does; a dialog given up
// leaves the field as it was.
void checkF4(const Target& t) {
  std::printf("step: F4 in the top field\n");
  std::fflush(stdout);
  HWND field = control(t, placeOf("FileNameEdit1"));
  const std::wstring before = textOf(field);
  PostMessageW(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(field, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  for (int i = 0; i < 100 && focusOf(t) != field; ++i) Sleep(10);
  check(focusOf(t) == field, "the top field takes no focus");
  PostMessageW(field, WM_KEYDOWN, VK_F4, 1);
  PostMessageW(field, WM_KEYUP, VK_F4, static_cast<LPARAM>(0xC0000001u));
  HWND dialog = waitForBox(t.pid, std::chrono::seconds(10));
  check(dialog != nullptr, "F4 in the top field opened no dialog");
  if (dialog) {
    Sleep(300);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    for (int i = 0; i < 500 && IsWindow(dialog); ++i) Sleep(20);
  }
  check(textOf(field) == before, "the dialog given up changed the top field to " + narrow(textOf(field)));
}

struct Step {
  std::string what;
  std::optional<Action> press;  // else `typed` is typed into the top field
  std::string typed;
  std::vector<Action> rows;       // what the step sets, inner actions first
  std::vector<std::string> boxes;  // the messages it shows, in order
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: koordel_win_drive KOORDEL_EXE WORKDIR SIDEDIR\n");
    return 2;
  }
  const std::wstring exe = argv[1];
  const std::wstring workdir = argv[2];
  const std::wstring sidedir = argv[3];

  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring command = L"\"" + exe + L"\"";
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, workdir.c_str(), &si, &pi)) {
    std::printf("FAIL: cannot start %s (%lu)\n", narrow(exe).c_str(), GetLastError());
    return 1;
  }
  WaitForInputIdle(pi.hProcess, 30000);
  Target t;
  t.pid = pi.dwProcessId;
  for (int i = 0; i < 600 && !t.main; ++i) {
    HWND w = FindWindowW(win32::kWindowClass, wide(model::kWindowTitle).c_str());
    DWORD owner = 0;
    if (w) t.thread = GetWindowThreadProcessId(w, &owner);
    if (w && owner == t.pid && IsWindowVisible(w))
      t.main = w;
    else
      Sleep(100);
  }
  if (!t.main) {
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    HWND box = openBox(t.pid);
    std::printf("FAIL: no window (%s%s)\n",
                code == STILL_ACTIVE ? "still running" : ("ended with " + std::to_string(code)).c_str(),
                box ? (", showing " + narrow(textOf(GetDlgItem(box, 0xFFFF)))).c_str() : "");
    EnumWindows(
        [](HWND w, LPARAM) -> BOOL {
          DWORD owner = 0;
          GetWindowThreadProcessId(w, &owner);
          std::printf("  window %s \"%s\" of %lu%s\n", narrow(classOf(w)).c_str(), narrow(textOf(w)).c_str(), owner,
                      IsWindowVisible(w) ? ", visible" : "");
          return TRUE;
        },
        0);
    TerminateProcess(pi.hProcess, 1);
    return 1;
  }
  Sleep(300);
  screenshot(sidedir + L"\\window.bmp");
  checkLayout(t);
  checkCaptions(t, "at start");
  // The lock on the working lists is none of the user's files: Explorer hides it.
  const DWORD lock = GetFileAttributesW((workdir + L"\\" + wide(model::kWorkingListsLock)).c_str());
  check(lock != INVALID_FILE_ATTRIBUTES && (lock & FILE_ATTRIBUTE_HIDDEN), "the lock file is not hidden");

  checkTabWalk(t);

  const std::string chosen = model::kTestList;
  const std::string converted = model::convertedOf(chosen, model::directionOf(Conversion::ToMsk));
  const std::string see = model::msg::kSeeFile;
  const std::string missing = "missing.txt";
  // A file that cannot be opened abandons loading; the error box's OK goes on.
  const std::string cannotOpen = model::errorBoxText(model::windowMessage(Failure(FailureKind::UnableToOpen, missing)));
  const std::vector<Step> road = {
      {"TEST", Action::testList(), "", {}, {model::msg::kTestListWritten}},
      {"a missing name typed", std::nullopt, missing, {Action::fileNameChange()}, {}},
      {"Button1 on a missing file", Action::load(), "", {}, {cannotOpen}},
      {"the name typed", std::nullopt, chosen, {Action::fileNameChange()}, {}},
      {"Button1", Action::load(), "", {Action::load()}, {}},
      {"Button2", Action::order(), "", {Action::load(), Action::order()}, {}},
      {"Button10", Action::save(Format::Csv, Side::Left), "", {Action::save(Format::Csv, Side::Left)}, {see + model::outputOf(chosen, Format::Csv)}},
      {"Button11", Action::save(Format::Dxf, Side::Left), "", {Action::save(Format::Dxf, Side::Left)}, {see + model::outputOf(chosen, Format::Dxf)}},
      {"Button5", Action::convert(Conversion::ToMsk), "", {Action::load(), Action::order(), Action::convert(Conversion::ToMsk)}, {}},
      {"Button4", Action::save(Format::Txt, Side::Right), "", {Action::save(Format::Txt, Side::Right)}, {see + converted}},
      {"Button12", Action::save(Format::Akt, Side::Right), "", {Action::save(Format::Akt, Side::Right)}, {see + model::outputOf(converted, Format::Akt)}},
      {"Button6", Action::save(Format::Csv, Side::Right), "", {Action::save(Format::Csv, Side::Right)}, {see + model::outputOf(converted, Format::Csv)}},
      {"Button7", Action::save(Format::Dxf, Side::Right), "", {Action::save(Format::Dxf, Side::Right)}, {see + model::outputOf(converted, Format::Dxf)}},
  };
  model::ButtonStates states;
  for (const Step& step : road) {
    std::printf("step: %s\n", step.what.c_str());
    std::fflush(stdout);
    std::vector<Box> boxes;
    if (step.press) {
      HWND b = control(t, placeOf(*step.press));
      boxes = withBoxesAnswered(t, [b] { SendMessageW(b, BM_CLICK, 0, 0); });
    } else {
      const std::wstring name = wide(step.typed);
      HWND field = control(t, placeOf("FileNameEdit1"));
      boxes = withBoxesAnswered(
          t, [field, &name] { SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str())); });
    }
    check(boxes.size() == step.boxes.size(),
          step.what + ": " + std::to_string(boxes.size()) + " boxes, not " + std::to_string(step.boxes.size()));
    for (std::size_t i = 0; i < boxes.size() && i < step.boxes.size(); ++i) {
      check(boxes[i].text == wide(step.boxes[i]), step.what + ": box text " + narrow(boxes[i].text));
      check(boxes[i].title == L"koordel", step.what + ": box title " + narrow(boxes[i].title));
      // A message has no icon and one OK; the error box an error icon, OK and Cancel.
      const bool error = step.boxes[i] == cannotOpen;
      check(boxes[i].icon == error && boxes[i].cancel == error, step.what + ": the box has " +
                                                                    (boxes[i].icon ? "an" : "no") + " icon, " +
                                                                    (boxes[i].cancel ? "a" : "no") + " Cancel");
      // The buttons are those the error box's text names, in any language of Windows.
      check(boxes[i].okWord == wide(model::msg::kOk), step.what + ": the box's OK reads " + narrow(boxes[i].okWord));
      if (error)
        check(boxes[i].cancelWord == wide(model::msg::kCancel),
              step.what + ": the box's Cancel reads " + narrow(boxes[i].cancelWord));
    }
    for (const Action& row : step.rows) states.apply(row);
    checkStates(t, states, step.what);
    if (step.press) {
      const model::ControlSpec& next = model::focusAfter(*step.press, states, chosen);
      HWND focus = focusOf(t);
      check(focus == control(t, static_cast<std::size_t>(&next - model::controls().data())),
            step.what + ": focus on " + std::to_string(GetDlgCtrlID(focus)) + ", not " + std::string(next.name));
    }
    // The panes show what the action filled them with.
    if (step.press == Action::load())
      check(textOf(control(t, placeOf("Memo1"))) == wide(bytesOf(workdir + L"\\" + wide(model::backupOf(chosen)))),
            "Memo1 does not show the loaded list");
    if (step.press == Action::convert(Conversion::ToMsk))
      check(textOf(control(t, placeOf("Memo2"))) == wide(bytesOf(workdir + L"\\" + wide(model::kWorkingOut))),
            "Memo2 does not show the converted list");
    if (step.what == "Button1 on a missing file")
      check(GetWindowTextLengthW(control(t, placeOf("Memo1"))) == 0, "Memo1 not emptied by a failed load");
    if (step.press == Action::testList()) {
      check(CopyFileW((workdir + L"\\" + wide(model::kTestList)).c_str(), (sidedir + L"\\test-list.txt").c_str(), FALSE),
            "no test list written");
      checkBrowse(t, states, sidedir + L"\\test-list.txt");
      checkF4(t);
    }
    if (step.press == Action::order()) checkCaptions(t, "after ordering");
    if (step.press == Action::convert(Conversion::ToMsk)) {
      check(textOf(control(t, placeOf("FileNameEdit2"))) == wide(converted), "FileNameEdit2 after the conversion");
      Sleep(200);
      screenshot(sidedir + L"\\converted.bmp");
    }
  }

  checkSecondWindow(exe, workdir);
  checkTypedPane(t, states, workdir, sidedir);
  checkFileOfTheCommandLine(exe, sidedir);
  checkStartedInTheUsersFolder(exe);
  checkCommandLine(exe, sidedir);

  std::printf("step: EXIT\n");
  std::fflush(stdout);
  HWND exitButton = control(t, placeOf(Action::exit()));
  PostMessageW(exitButton, BM_CLICK, 0, 0);
  check(WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0, "the program did not end after EXIT");
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  check(code == 0, "exit code " + std::to_string(code));
  for (const char* list : {model::kWorkingIn, model::kWorkingOut})
    check(GetFileAttributesW((workdir + L"\\" + wide(list)).c_str()) == INVALID_FILE_ATTRIBUTES,
          std::string(list) + " left after EXIT");
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::printf(failures ? "%d checks failed\n" : "every check held\n", failures);
  return failures ? 1 : 0;
}
