// Drives koordel.exe through its controls along the whole road of the test list, as a
// user would: TEST, a missing name and its error box, the list's name typed into the
// top field, load, order, the left exports, the conversion to MSK 74-2, TXT, AKT and
// the right exports; then a second window on the same folder, which must refuse to
// start, letters typed, deleted and pasted into the right pane of a Windows-1251 list
// and saved, a long press on a large list, and EXIT. It answers every box and checks
// the layout at start, every caption drawn whole, the hidden lock file, Tab through the
// controls and F4 in the top field, the box texts, titles and button words, the button
// states and the focus after every step against the model's tables. It reads the panes
// back through their own messages and through IAccessible, selects and copies in them
// by messages, keys and mouse, finds the left pane taking no typing, and asks the window
// during the long press whether it answers. Besides, it starts the program with a FILE,
// in the user's folder (where it works in Documents\Koordel), and with --version and
// --help. The road's files stay in the window's folder.
//
//   koordel_win_drive KOORDEL_EXE WORKDIR SIDEDIR
//
// WORKDIR is the window's current directory (the road's files end up there); SIDEDIR
// gets the test list as TEST wrote it (test-list.txt), a picture of the screen with the
// window as it opens (window.bmp) and one after the conversion (converted.bmp), and the
// lists typed into (typed\) and pressed long on (large\), and the documents saved through
// the panes' context menus (documents\).
// Exit status 0 when every check held.
#include <windows.h>

#include <oleacc.h>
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
#include "model/pane_documents.h"
#include "win/ControlIds.h"
#include "driving.h"

namespace {

using namespace koordel;
using namespace koordel::drive;
using model::Action;
using model::ControlKind;
using model::Conversion;
using model::Format;
using model::Side;

int failures = 0;

void check(bool ok, const std::string& what) {
  if (ok) return;
  ++failures;
  std::printf("FAIL: %s\n", what.c_str());
  std::fflush(stdout);
}

// Runs `act` (which may block in the window while a box is open) on a thread of its
// own, answers every box with OK, and gives back the boxes' texts in order.
template <typename F>
std::vector<Box> withBoxesAnswered(const Target& t, F act) {
  Answered a = answerBoxes(t, act, std::chrono::seconds(60), std::chrono::milliseconds(20));
  check(a.done, "the action did not end within 60 s");
  return a.boxes;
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

void checkStates(const Target& t, const model::ButtonStates& expected, const std::string& after);

// ---- The panes -----------------------------------------------------------------------

// A control's pixels on the screen, row by row.
struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// Paints `c` anew and takes its pixels from the screen.
Shot shotOf(const Target& t, HWND c);


// The clipboard needs a window of its own to be set.
HWND clipboardOwner() {
  static HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  return owner;
}

void setClipboard(const std::wstring& text) {
  if (!OpenClipboard(clipboardOwner())) return;
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  if (memory) {
    auto* out = static_cast<wchar_t*>(GlobalLock(memory));
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = L'\0';
    GlobalUnlock(memory);
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
}

std::wstring clipboardText() {
  std::wstring text;
  if (!OpenClipboard(clipboardOwner())) return L"<no clipboard>";
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// What a screen reader learns of a control through IAccessible.
struct Accessible {
  bool found = false;
  long role = 0;
  long state = 0;
  std::wstring name, value;
  HRESULT setValue = E_FAIL;  // put_accValue of `newValue`, when given
};

Accessible accessibleOf(HWND w, const std::wstring* newValue = nullptr) {
  Accessible a;
  IAccessible* acc = nullptr;
  if (FAILED(AccessibleObjectFromWindow(w, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&acc))) ||
      !acc)
    return a;
  a.found = true;
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT v;
  VariantInit(&v);
  if (SUCCEEDED(acc->get_accRole(self, &v)) && v.vt == VT_I4) a.role = v.lVal;
  VariantClear(&v);
  if (SUCCEEDED(acc->get_accState(self, &v)) && v.vt == VT_I4) a.state = v.lVal;
  VariantClear(&v);
  BSTR text = nullptr;
  if (SUCCEEDED(acc->get_accName(self, &text)) && text) a.name.assign(text, SysStringLen(text));
  SysFreeString(text);
  text = nullptr;
  if (SUCCEEDED(acc->get_accValue(self, &text)) && text) a.value.assign(text, SysStringLen(text));
  SysFreeString(text);
  if (newValue) {
    BSTR value = SysAllocStringLen(newValue->data(), static_cast<UINT>(newValue->size()));
    a.setValue = acc->put_accValue(self, value);
    SysFreeString(value);
  }
  acc->Release();
  return a;
}

// Keys as the keyboard gives them, to the window in front: `held` down around `key`.
void keys(const Target& t, std::initializer_list<WORD> held, WORD key) {
  SetForegroundWindow(t.main);
  std::vector<INPUT> in;
  const auto push = [&in](WORD vk, bool up) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    // Home, End and the arrows are keys of the extended set.
    if (vk == VK_HOME || vk == VK_END || vk == VK_INSERT || vk == VK_DELETE || (vk >= VK_PRIOR && vk <= VK_DOWN))
      i.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    in.push_back(i);
  };
  for (WORD h : held) push(h, false);
  push(key, false);
  push(key, true);
  for (auto it = held.end(); it != held.begin();) push(*--it, true);
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
  // Answered once the window has taken them.
  Sleep(50);
  SendMessageTimeoutW(t.main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
  Sleep(50);
}

std::pair<DWORD, DWORD> selectionOf(HWND pane) {
  DWORD from = 0, to = 0;
  SendMessageW(pane, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  return {from, to};
}

HWND focusOf(const Target& t);

// The panes after loading: their text read back by their own messages and through
// IAccessible, as a screen reader reads them; selection by messages, keys and mouse,
// copied with Ctrl+C, Ctrl+Insert and WM_COPY; a caret; the selection still in sight
// once the focus went; both scroll bars; and the left pane taking no typing however it
// comes.
void checkPanes(const Target& t, const std::string& loaded) {
  std::printf("step: the panes\n");
  std::fflush(stdout);
  HWND memo1 = control(t, placeOf("Memo1"));
  HWND memo2 = control(t, placeOf("Memo2"));
  const std::wstring text = wide(loaded);
  check(SendMessageW(memo1, WM_GETTEXTLENGTH, 0, 0) == static_cast<LRESULT>(text.size()), "Memo1's text length");

  // Both scroll bars, even where the text fits: the client area leaves room for them.
  for (HWND pane : {memo1, memo2}) {
    const std::string name = pane == memo1 ? "Memo1" : "Memo2";
    const LONG style = GetWindowLongW(pane, GWL_STYLE);
    RECT frame{}, client{};
    GetWindowRect(pane, &frame);
    GetClientRect(pane, &client);
    check((style & WS_VSCROLL) && (style & WS_HSCROLL) &&
              client.right <= frame.right - frame.left - GetSystemMetrics(SM_CXVSCROLL) &&
              client.bottom <= frame.bottom - frame.top - GetSystemMetrics(SM_CYHSCROLL),
          name + " hides a scroll bar");
  }

  const Accessible left = accessibleOf(memo1);
  check(left.found, "Memo1 gives no IAccessible");
  check(left.role == ROLE_SYSTEM_TEXT, "Memo1's role " + std::to_string(left.role));
  check(left.name == L"Memo1", "Memo1's accessible name " + narrow(left.name));
  check(left.value == text, "Memo1's accessible value " + narrow(left.value.substr(0, 80)));
  check((left.state & STATE_SYSTEM_READONLY) && (left.state & STATE_SYSTEM_FOCUSABLE), "Memo1's state");
  const Accessible right = accessibleOf(memo2);
  check(right.found && right.role == ROLE_SYSTEM_TEXT && right.name == L"Memo2", "Memo2's role or name");
  check(!(right.state & STATE_SYSTEM_READONLY), "Memo2 is read-only");
  check(!right.value.empty() && right.value == textOf(memo2), "Memo2's accessible value " + narrow(right.value));

  // The left pane takes no typing, paste, new text or value, and the model hears of
  // none: the exports of the left pane after this are the batch's bytes.
  setClipboard(L"pasted");
  SendMessageW(memo1, EM_SETSEL, 0, 0);
  SendMessageW(memo1, WM_CHAR, L'x', 1);
  SendMessageW(memo1, WM_CHAR, L'\r', 1);
  SendMessageW(memo1, WM_CHAR, 0x08, 1);
  SendMessageW(memo1, WM_KEYDOWN, VK_DELETE, 1);
  SendMessageW(memo1, WM_PASTE, 0, 0);
  SendMessageW(memo1, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"replaced"));
  check(SendMessageW(memo1, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"set")) == FALSE, "Memo1 takes WM_SETTEXT");
  const std::wstring other = L"value";
  check(FAILED(accessibleOf(memo1, &other).setValue), "Memo1 takes a value through IAccessible");
  check(textOf(memo1) == text, "Memo1 changed by typing: " + narrow(textOf(memo1).substr(0, 80)));

  // Selection by messages, as an edit control counts: CR LF is two characters.
  const std::size_t secondLine = text.find(L"\r\n") + 2;
  SendMessageW(memo1, EM_SETSEL, secondLine + 2, static_cast<LPARAM>(secondLine + 8));
  check(selectionOf(memo1) == std::pair<DWORD, DWORD>(secondLine + 2, secondLine + 8), "EM_GETSEL after EM_SETSEL");
  SendMessageW(memo1, WM_COPY, 0, 0);
  check(clipboardText() == text.substr(secondLine + 2, 6), "WM_COPY gave " + narrow(clipboardText()));

  // By keys: the first line with Shift+End, copied by Ctrl+C; two lines with
  // Shift+Down, by Ctrl+Insert, line end and all.
  PostMessageW(memo1, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(memo1, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  for (int i = 0; i < 100 && focusOf(t) != memo1; ++i) Sleep(10);
  check(focusOf(t) == memo1, "Memo1 takes no focus from a click");
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  GetGUIThreadInfo(t.thread, &gui);
  check(gui.hwndCaret == memo1, "no caret in Memo1");
  keys(t, {VK_CONTROL}, VK_HOME);
  keys(t, {VK_SHIFT}, VK_END);
  keys(t, {VK_CONTROL}, 'C');
  check(clipboardText() == text.substr(0, secondLine - 2), "Shift+End, Ctrl+C copied " + narrow(clipboardText()));
  keys(t, {VK_CONTROL}, VK_HOME);
  keys(t, {VK_SHIFT}, VK_DOWN);
  keys(t, {VK_SHIFT}, VK_DOWN);
  keys(t, {VK_CONTROL}, VK_INSERT);
  const std::size_t thirdLine = text.find(L"\r\n", secondLine) + 2;
  check(clipboardText() == text.substr(0, thirdLine), "Shift+Down, Ctrl+Insert copied " + narrow(clipboardText()));

  // By the mouse: a word by a double click, a stretch by a drag.
  RECT r{};
  GetClientRect(memo1, &r);
  SendMessageW(memo1, EM_SETSEL, 0, 0);
  const LPARAM onSecondLine = MAKELPARAM(30, 3 + 13 + 6);
  // Sent, not posted: the selection is asked for after they were taken.
  SendMessageW(memo1, WM_LBUTTONDBLCLK, MK_LBUTTON, onSecondLine);
  SendMessageW(memo1, WM_LBUTTONUP, 0, onSecondLine);
  const auto [wordFrom, wordTo] = selectionOf(memo1);
  const std::wstring word = wordTo > wordFrom ? text.substr(wordFrom, wordTo - wordFrom) : L"";
  check(!word.empty() && word.find(L' ') == std::wstring::npos && text.find(word, secondLine) < thirdLine,
        "a double click selected \"" + narrow(word) + "\"");
  SendMessageW(memo1, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(memo1, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 5 + 2 * 13));
  SendMessageW(memo1, WM_LBUTTONUP, 0, MAKELPARAM(60, 5 + 2 * 13));
  const auto [dragFrom, dragTo] = selectionOf(memo1);
  check(dragFrom == 0 && dragTo > thirdLine,
        "a drag selected " + std::to_string(dragFrom) + ".." + std::to_string(dragTo));

  // The selection stays in sight once the focus goes elsewhere.
  SendMessageW(memo1, EM_SETSEL, 0, static_cast<LPARAM>(-1));
  HWND field = control(t, placeOf("FileNameEdit1"));
  PostMessageW(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(field, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  for (int i = 0; i < 100 && focusOf(t) != field; ++i) Sleep(10);
  check(focusOf(t) != memo1, "Memo1 keeps the focus");
  const Shot shot = shotOf(t, memo1);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const std::uint32_t wanted = (static_cast<std::uint32_t>(GetRValue(highlight)) << 16) |
                               (static_cast<std::uint32_t>(GetGValue(highlight)) << 8) | GetBValue(highlight);
  const auto lit = std::count_if(shot.pixels.begin(), shot.pixels.end(),
                                 [wanted](std::uint32_t p) { return (p & 0xFFFFFF) == wanted; });
  check(lit > 500, "the selection of Memo1 is not in sight without the focus: " + std::to_string(lit) + " pixels");
  SendMessageW(memo1, EM_SETSEL, 0, 0);
}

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
  SendMessageW(memo2, WM_CHAR, L'x', 1);
  SendMessageW(memo2, WM_CHAR, 0x08, 1);   // Backspace takes the "x" back
  SendMessageW(memo2, WM_CHAR, L'\r', 1);  // Enter: the count goes to a line of its own
  setClipboard(L"\u2116" L"9");           // "№9", pasted before it
  SendMessageW(memo2, WM_PASTE, 0, 0);
  SendMessageW(memo2, WM_KEYDOWN, VK_DELETE, 1);  // and the count deleted
  SendMessageW(memo2, WM_KEYUP, VK_DELETE, static_cast<LPARAM>(0xC0000001u));
  HWND saveTxt = control(t, placeOf(Action::save(Format::Txt, Side::Right)));
  const auto boxes = withBoxesAnswered(t, [saveTxt] { SendMessageW(saveTxt, BM_CLICK, 0, 0); });
  check(boxes.size() == 1 && boxes[0].text == wide(std::string(model::msg::kSeeFile) + converted),
        "the TXT of the typed pane: no box or another text");
  states.apply(Action::save(Format::Txt, Side::Right));
  checkStates(t, states, "the TXT of the typed pane");
  check(!shown.empty() && bytesOf(wide(converted)) == "\xD2\r\n\xB9" "9" + shown.substr(1),
        "the typed pane saved as " + bytesOf(wide(converted)));
}

// A long press on a large list: the window answers meanwhile, each time within a
// second, so that Windows never takes it for hung ("Не отвечает" after 5 s); by the
// time the click returns, the right pane shows the converted list.
void checkLongPress(const Target& t, model::ButtonStates& states, const std::wstring& workdir,
                    const std::wstring& sidedir) {
  std::printf("step: a long press\n");
  std::fflush(stdout);
  const std::wstring folder = sidedir + L"\\large";
  CreateDirectoryW(folder.c_str(), nullptr);
  constexpr unsigned kPoints = 300000;
  if (FILE* f = _wfopen((folder + L"\\big.txt").c_str(), L"wb")) {
    std::fprintf(f, "%u\r\n", kPoints);
    for (unsigned i = 0; i < kPoints; ++i)
      std::fprintf(f, "p%u %u.%03u -%u.%03u %u.%03u\r\n", i, 100000 + i % 60000, i % 1000, 3000 + i % 900, i % 997,
                   150 + i % 100, i % 991);
    std::fclose(f);
  }
  const std::wstring name = folder + L"\\big.txt";
  HWND field = control(t, placeOf("FileNameEdit1"));
  withBoxesAnswered(t, [field, &name] { SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str())); });
  states.apply(Action::fileNameChange());
  HWND toMsk = control(t, placeOf(Action::convert(Conversion::ToMsk)));
  std::atomic<bool> pressing{true};
  Answered answered;
  std::thread press([&] {
    answered = answerBoxes(t, [toMsk] { SendMessageW(toMsk, BM_CLICK, 0, 0); }, std::chrono::seconds(300),
                           std::chrono::milliseconds(20));
    pressing = false;
  });
  int asked = 0, unanswered = 0;
  while (pressing) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(t.main, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result)) ++unanswered;
    ++asked;
    Sleep(20);
  }
  press.join();
  check(answered.done && answered.boxes.empty(), "the long press did not end, or showed a box");
  check(unanswered == 0, "the window did not answer within a second " + std::to_string(unanswered) + " times of " +
                             std::to_string(asked) + " during a long press");
  check(asked >= 3, "the long press was over before the window was asked " + std::to_string(asked) + " times");
  const std::wstring shown = wide(bytesOf(workdir + L"\\" + wide(model::kWorkingOut)));
  check(shown.size() > 4095 && textOf(control(t, placeOf("Memo2"))) == shown.substr(0, 4095),
        "Memo2 does not show the converted list once the click returned");
  // A screen reader gets the first mebibyte of so large a pane and a line with a mark.
  const std::wstring value = accessibleOf(control(t, placeOf("Memo2"))).value;
  const std::size_t cut = value.rfind(L"\r\n");
  check(shown.size() > (std::size_t{1} << 20) && cut != std::wstring::npos && value.substr(cut + 2) == L"\u2026" &&
            cut >= (std::size_t{1} << 20) - 100 && cut <= (std::size_t{1} << 20) + 2 &&
            value.compare(0, cut, shown, 0, cut) == 0,
        "Memo2's accessible value of a large list: " + std::to_string(value.size()) + " characters, ending " +
            narrow(value.substr(value.size() > 20 ? value.size() - 20 : 0)));
  for (const Action& row : {Action::load(), Action::order(), Action::convert(Conversion::ToMsk)}) states.apply(row);
  checkStates(t, states, "a long press");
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
    // The text is short, the pipe holds it; a program that opens its window instead ends here.
    const Captured c = runCaptured(exe, args, sidedir, 30000);
    if (!c.started) {
      check(false, "cannot start koordel.exe " + narrow(args));
      continue;
    }
    check(c.ended, "koordel.exe " + narrow(args) + " did not end");
    check(c.code == 0 && c.out.rfind(expected, 0) == 0,
          "koordel.exe " + narrow(args) + ": " + std::to_string(c.code) + " \"" + c.out.substr(0, 80) + "\"");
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

// The program's popup menu on the screen, if one is open.
HWND openMenu(DWORD pid) { return openWindow(pid, L"#32768"); }

HWND waitForMenu(DWORD pid) {
  for (int i = 0; i < 150; ++i) {
    if (HWND m = openMenu(pid)) return m;
    Sleep(20);
  }
  return nullptr;
}

// The items of a menu as a screen reader reads them through MSAA, separators left out;
// a grayed item with " (off)" after its name.
std::vector<std::wstring> accessibleItems(HWND menu) {
  std::vector<std::wstring> items;
  IAccessible* acc = nullptr;
  if (FAILED(AccessibleObjectFromWindow(menu, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&acc))) ||
      !acc)
    return items;
  long count = 0;
  acc->get_accChildCount(&count);
  for (long i = 1; i <= count; ++i) {
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = i;
    VARIANT v;
    VariantInit(&v);
    if (SUCCEEDED(acc->get_accRole(child, &v)) && v.vt == VT_I4 && v.lVal == ROLE_SYSTEM_SEPARATOR) continue;
    VariantClear(&v);
    std::wstring name;
    BSTR text = nullptr;
    if (SUCCEEDED(acc->get_accName(child, &text)) && text) name.assign(text, SysStringLen(text));
    SysFreeString(text);
    if (SUCCEEDED(acc->get_accState(child, &v)) && v.vt == VT_I4 && (v.lVal & STATE_SYSTEM_UNAVAILABLE))
      name += L" (off)";
    items.push_back(name);
  }
  acc->Release();
  return items;
}

// The same as the menu itself holds them, read through its handle.
std::vector<std::wstring> menuItems(HWND menu) {
  std::vector<std::wstring> items;
  const auto m = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
  const int count = m ? GetMenuItemCount(m) : 0;
  for (int i = 0; i < count; ++i) {
    const UINT state = GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) continue;
    wchar_t text[256] = {};
    GetMenuStringW(m, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
    items.push_back(std::wstring(text) + ((state & MF_GRAYED) ? L" (off)" : L""));
  }
  return items;
}

std::wstring joined(const std::vector<std::wstring>& items) {
  std::wstring all;
  for (const std::wstring& i : items) all += (all.empty() ? L"" : L" | ") + i;
  return all;
}

// A pane's menu as a user asks for it: with the focus in the pane, by the context-menu
// key, Shift+F10 or the right mouse button. The menu's window, or none.
enum class Asked { AppsKey, ShiftF10, Mouse };
HWND menuByKey(const Target& t, HWND pane, Asked how) {
  PostMessageW(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(pane, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  for (int i = 0; i < 100 && focusOf(t) != pane; ++i) Sleep(10);
  switch (how) {
    case Asked::AppsKey:
      keys(t, {}, VK_APPS);
      break;
    case Asked::ShiftF10:
      keys(t, {VK_SHIFT}, VK_F10);
      break;
    case Asked::Mouse:
      PostMessageW(pane, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(30, 30));
      PostMessageW(pane, WM_RBUTTONUP, 0, MAKELPARAM(30, 30));
      break;
  }
  return waitForMenu(t.pid);
}

// Chooses the menu's item at `place` (separators not counted, from 0) by the arrow keys
// and Enter, answers the save dialog with `file` and the message box after it; gives
// back the dialog's title, its name proposed and its file types, and the box's text.
struct Saved {
  std::wstring title, proposed, box;
  std::vector<std::wstring> types;
};
Saved saveByMenu(const Target& t, int place, const std::wstring& file) {
  Saved s;
  for (int i = 0; i <= place; ++i) keys(t, {}, VK_DOWN);
  // Enter opens the dialog inside the window's thread; the keys are given from another
  // thread, since keys() waits for the window's answer.
  std::thread enter([&t] { keys(t, {}, VK_RETURN); });
  HWND dialog = waitForBox(t.pid, std::chrono::milliseconds(10000));
  check(dialog != nullptr, "the menu's item opened no save dialog");
  if (dialog) {
    Sleep(300);  // the dialog fills its controls once shown
    s.title = textOf(dialog);
    HWND name = GetDlgItem(dialog, 0x47C);
    if (!name) name = GetDlgItem(dialog, 0x480);
    s.proposed = textOf(name);
    HWND types = GetDlgItem(dialog, 0x470);
    const auto count = SendMessageW(types, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count && i < 10; ++i) {
      wchar_t item[256] = {};
      SendMessageW(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
      s.types.emplace_back(item);
    }
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    for (int i = 0; i < 500 && IsWindow(dialog); ++i) Sleep(20);
    HWND box = waitForBox(t.pid, std::chrono::milliseconds(10000));
    check(box != nullptr && box != dialog, "no box after the save dialog");
    if (box && box != dialog) {
      s.box = readBox(box).text;
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
      for (int i = 0; i < 500 && IsWindow(box); ++i) Sleep(20);
    }
  }
  enter.join();
  return s;
}

// Each pane's context menu, by the context-menu key, Shift+F10 and the mouse, read
// through MSAA; the right pane's catalogue and map file and the left pane's scheme saved through it into
// SIDEDIR\documents, which tools/wine_window.sh compares with koordel-batch's export.
void checkPaneMenus(const Target& t, const std::wstring& sidedir) {
  std::printf("step: the panes' context menus\n");
  std::fflush(stdout);
  // The Windows build has PROJ and no workbooks.
  const std::vector<model::DocumentItem> items = model::documentItems(false, true);
  std::vector<std::wstring> expected;
  for (const model::DocumentItem& item : items) expected.push_back(wide(item.caption));
  expected.push_back(wide(model::msg::kMenuCopy) + L" (off)");
  expected.push_back(wide(model::msg::kMenuSelectAll));
  for (const char* pane : {"Memo1", "Memo2"})
    for (const Asked asked : {Asked::AppsKey, Asked::ShiftF10, Asked::Mouse}) {
      const std::string how = std::string(pane) + (asked == Asked::AppsKey    ? ", the context-menu key"
                                                   : asked == Asked::ShiftF10 ? ", Shift+F10"
                                                                              : ", the mouse");
      HWND p = control(t, placeOf(pane));
      SendMessageW(p, EM_SETSEL, 0, 0);
      HWND menu = menuByKey(t, p, asked);
      check(menu != nullptr, how + ": no menu");
      if (!menu) continue;
      Sleep(100);  // the menu fills its window once shown
      // Wine does not always let another process read a popup menu, by its handle or
      // through MSAA (Windows does both): the items are then known by the dialogs they
      // open below.
      const std::vector<std::wstring> held = menuItems(menu), read = accessibleItems(menu);
      check(held.empty() || held == expected, how + ": the menu holds " + narrow(joined(held)));
      check(read.empty() || read == expected, how + ": a screen reader reads " + narrow(joined(read)));
      if (held.empty() && read.empty()) std::printf("note: %s: the menu's items cannot be read from here\n", how.c_str());
      keys(t, {}, VK_ESCAPE);
      for (int i = 0; i < 100 && openMenu(t.pid); ++i) Sleep(20);
      check(openMenu(t.pid) == nullptr, how + ": Escape left the menu open");
      check(focusOf(t) == p, how + ": the focus left the pane with the menu");
    }

  const std::wstring folder = sidedir + L"\\documents";
  CreateDirectoryW(folder.c_str(), nullptr);
  struct Case {
    const char* pane;
    Asked asked;
    int place;  // the item, by its place among the model's items
    std::string proposed;
    std::string saved;  // the name given in the dialog, in SIDEDIR\documents
  };
  const std::string converted = model::convertedOf(model::kTestList, model::directionOf(Conversion::ToMsk));
  const Case cases[] = {
      // A name of another type than the one proposed: its extension tells the format.
      {"Memo2", Asked::ShiftF10, 0, model::proposedName(converted, model::entryOf(Format::Catalogue)),
       "right_catalogue.csv"},
      {"Memo2", Asked::AppsKey, 0, model::proposedName(converted, model::entryOf(Format::Catalogue)), "right_catalogue.txt"},
      {"Memo1", Asked::AppsKey, 1, model::proposedName(model::kTestList, model::entryOf(Format::Scheme)), "left_scheme.svg"},
      // The map files: PROJ and its proj.db beside the program.
      {"Memo2", Asked::ShiftF10, 2, model::proposedName(converted, model::entryOf(Format::Kml)), "right.kml"},
  };
  for (const Case& c : cases) {
    const std::string how = std::string(c.pane) + ", " + c.saved;
    HWND menu = menuByKey(t, control(t, placeOf(c.pane)), c.asked);
    check(menu != nullptr, how + ": no menu");
    if (!menu) continue;
    const model::DocumentItem& item = items.at(static_cast<std::size_t>(c.place));
    const std::wstring file = folder + L"\\" + wide(c.saved);
    const Saved s = saveByMenu(t, c.place, file);
    check(s.title == wide(model::saveTitle(item)), how + ": the dialog's title " + narrow(s.title));
    check(s.proposed == wide(c.proposed), how + ": the dialog proposed " + narrow(s.proposed));
    std::vector<std::wstring> types;
    for (const model::FormatEntry* f : item.formats) types.push_back(wide(f->fileType));
    check(s.types == types, how + ": the dialog's types " + narrow(joined(s.types)));
    check(s.box == wide(model::msg::kSeeFile) + file, how + ": the box said " + narrow(s.box));
    check(GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES, how + ": not saved");
  }
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: koordel_win_drive KOORDEL_EXE WORKDIR SIDEDIR\n");
    return 2;
  }
  const std::wstring exe = argv[1];
  const std::wstring workdir = argv[2];
  const std::wstring sidedir = argv[3];
  // The panes are read through IAccessible, a COM interface.
  CoInitialize(nullptr);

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
    if (step.what == "Button1") checkPanes(t, bytesOf(workdir + L"\\" + wide(model::backupOf(chosen))));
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

  checkPaneMenus(t, sidedir);
  checkSecondWindow(exe, workdir);
  checkTypedPane(t, states, workdir, sidedir);
  checkLongPress(t, states, workdir, sidedir);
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
