#include "win/Dialogs.h"

#include <commdlg.h>

#include <cstdlib>
#include <vector>

#include "model/messages.h"
#include "win/Encoding.h"

namespace koordel::win32 {

std::wstring applicationTitle() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::wstring name(path.begin(), path.end());
  const std::size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos && dot > 0) name.erase(dot);
  return name;
}

namespace {

// Windows words a message box's buttons in the language of the desktop ("ОК",
// "Отмена"); the error box's text tells the user to press "OK" or "Cancel". The box is
// the first window that this thread activates once the hook is set: its buttons get
// the box's own words before it is seen.
thread_local HHOOK boxHook = nullptr;

LRESULT CALLBACK nameButtons(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_ACTIVATE) {
    const auto box = reinterpret_cast<HWND>(w);
    if (HWND ok = GetDlgItem(box, IDOK)) SetWindowTextW(ok, wide(model::msg::kOk).c_str());
    if (HWND cancel = GetDlgItem(box, IDCANCEL)) SetWindowTextW(cancel, wide(model::msg::kCancel).c_str());
    UnhookWindowsHookEx(boxHook);
    boxHook = nullptr;
    return 0;
  }
  return CallNextHookEx(nullptr, code, w, l);
}

int boxWithOwnWords(HWND owner, const std::wstring& text, UINT type) {
  boxHook = SetWindowsHookExW(WH_CBT, nameButtons, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxW(owner, text.c_str(), applicationTitle().c_str(), type);
  if (boxHook) {
    UnhookWindowsHookEx(boxHook);
    boxHook = nullptr;
  }
  return answer;
}

}  // namespace

void messageBox(HWND owner, const std::wstring& text) { boxWithOwnWords(owner, text, MB_OK | MB_APPLMODAL); }

bool errorBox(HWND owner, const std::wstring& text) {
  const int answer = boxWithOwnWords(owner, text, MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON1 | MB_APPLMODAL);
  // The box could not be shown: nothing can tell the user, so the program ends.
  if (answer == 0) std::_Exit(0);
  return answer == IDOK;
}

std::optional<std::wstring> chooseFile(HWND owner, const std::wstring& filter) {
  std::vector<wchar_t> file(32768, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;  // the first pair
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  if (!GetOpenFileNameW(&ofn)) return std::nullopt;
  return std::wstring(file.data());
}

}  // namespace koordel::win32
