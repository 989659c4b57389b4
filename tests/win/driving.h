#pragma once
// Driving koordel.exe from another process as a user would: finding its window and
// controls by the model's table, pressing a button while its boxes are answered, and
// starting it in a folder. Shared by the window's driver (drive.cpp) and the bench of
// its presses (bench/win_window_bench.cpp).
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "model/controls.h"
#include "win/ControlIds.h"

namespace koordel::drive {

inline std::wstring wide(std::string_view s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

inline std::string narrow(std::wstring_view w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

inline std::wstring textOf(HWND w) {
  wchar_t buf[4096] = {};
  SendMessageTimeoutW(w, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000, nullptr);
  return buf;
}

inline std::wstring classOf(HWND w) {
  wchar_t buf[64] = {};
  GetClassNameW(w, buf, 64);
  return buf;
}

inline std::string bytesOf(const std::wstring& path) {
  std::string bytes;
  if (FILE* f = _wfopen(path.c_str(), L"rb")) {
    char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

struct Target {
  DWORD pid = 0;
  DWORD thread = 0;
  HWND main = nullptr;
};

// A visible top-level window of the program of that class.
inline HWND openWindow(DWORD pid, std::wstring_view windowClass) {
  struct Search {
    DWORD pid;
    std::wstring_view windowClass;
    HWND found;
  } s{pid, windowClass, nullptr};
  EnumWindows(
      [](HWND w, LPARAM l) -> BOOL {
        auto* s = reinterpret_cast<Search*>(l);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == s->pid && IsWindowVisible(w) && classOf(w) == s->windowClass) {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// A visible dialog box of the program: a message box or an error box.
inline HWND openBox(DWORD pid) { return openWindow(pid, L"#32770"); }

// The program's box or dialog once it shows, within `patience`; none after that.
inline HWND waitForBox(DWORD pid, std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (HWND box = openBox(pid)) return box;
    if (std::chrono::steady_clock::now() >= until) return nullptr;
    Sleep(20);
  }
}

inline HWND control(const Target& t, std::size_t place) { return GetDlgItem(t.main, win32::controlId(place)); }

inline std::size_t placeOf(model::Action a) {
  return static_cast<std::size_t>(model::controlOf(a) - model::controls().data());
}
inline std::size_t placeOf(std::string_view name) {
  const auto all = model::controls();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].name == name) return i;
  return 0;
}

struct Box {
  std::wstring title, text;
  bool icon = false;                // shows an icon
  bool cancel = false;              // has a Cancel button
  std::wstring okWord, cancelWord;  // the buttons' captions
};

inline Box readBox(HWND box) {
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
  return b;
}

struct Answered {
  std::vector<Box> boxes;
  bool done = false;  // the action ended within the patience given
  // How long the boxes stood open, found open to found closed: the user's time, not
  // the action's.
  std::chrono::duration<double> boxTime{0};
};

// Runs `act` (which may block in the window while a box is open) on a thread of its
// own, answers every box with OK, and gives back the boxes' texts in order.
template <typename F>
Answered answerBoxes(const Target& t, F act, std::chrono::seconds patience, std::chrono::milliseconds poll) {
  Answered a;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    act();
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!done && std::chrono::steady_clock::now() < deadline) {
    if (HWND box = openBox(t.pid)) {
      const auto shown = std::chrono::steady_clock::now();
      a.boxes.push_back(readBox(box));
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
      for (int i = 0; i < 10000 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(1);
      a.boxTime += std::chrono::steady_clock::now() - shown;
    }
    Sleep(static_cast<DWORD>(poll.count()));
  }
  a.done = done;
  if (!done) {
    worker.detach();
    return a;
  }
  worker.join();
  return a;
}

// The first visible main window of process `pid`, within `patience`.
inline std::optional<Target> windowOf(DWORD pid, std::chrono::seconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    for (HWND w = FindWindowW(win32::kWindowClass, nullptr); w;
         w = FindWindowExW(nullptr, w, win32::kWindowClass, nullptr)) {
      DWORD owner = 0;
      const DWORD thread = GetWindowThreadProcessId(w, &owner);
      if (owner == pid && IsWindowVisible(w)) return Target{pid, thread, w};
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    Sleep(100);
  }
}

// What a program printed and how it ended.
struct Captured {
  bool started = false;
  bool ended = false;  // within the patience given; else it was killed
  DWORD code = 1;
  std::string out;  // standard output and standard error
};

// `exe` with `args` in `cwd`, its output caught in a pipe. The output is read once the
// program has ended: it must be short enough for the pipe to hold.
inline Captured runCaptured(const std::wstring& exe, const std::wstring& args, const std::wstring& cwd,
                            DWORD patience) {
  Captured c;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &sa, 0)) return c;
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write;
  si.hStdError = write;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::wstring command = L"\"" + exe + L"\" " + args;
  c.started = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             cwd.empty() ? nullptr : cwd.c_str(), &si, &pi) != 0;
  CloseHandle(write);
  if (!c.started) {
    CloseHandle(read);
    return c;
  }
  c.ended = WaitForSingleObject(pi.hProcess, patience) == WAIT_OBJECT_0;
  if (!c.ended) TerminateProcess(pi.hProcess, 1);
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(read, buf, sizeof buf, &n, nullptr) && n > 0) c.out.append(buf, n);
  CloseHandle(read);
  GetExitCodeProcess(pi.hProcess, &c.code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return c;
}

struct Started {
  PROCESS_INFORMATION pi{};
  Target t;
};

// koordel.exe with `args` in the folder `cwd`, once its window is up; none when it
// shows none within 60 s.
inline std::optional<Started> startWindow(const std::wstring& exe, const std::wstring& args, const std::wstring& cwd) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  Started s;
  std::wstring command = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd.c_str(), &si, &s.pi))
    return std::nullopt;
  WaitForInputIdle(s.pi.hProcess, 30000);
  if (std::optional<Target> t = windowOf(s.pi.dwProcessId, std::chrono::seconds(60))) {
    s.t = *t;
    return s;
  }
  TerminateProcess(s.pi.hProcess, 1);
  CloseHandle(s.pi.hThread);
  CloseHandle(s.pi.hProcess);
  return std::nullopt;
}

}  // namespace koordel::drive
