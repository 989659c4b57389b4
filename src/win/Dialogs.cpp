#include "win/Dialogs.h"

#include <commdlg.h>

#include <algorithm>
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

std::optional<SaveChoice> chooseSaveFile(HWND owner, const std::wstring& title, const std::wstring& proposed,
                                         const std::vector<std::wstring>& types) {
  // The dialog's filter: each description, then the pattern inside its parentheses.
  std::wstring filter;
  for (const std::wstring& t : types) {
    const std::size_t open = t.rfind(L"(*."), close = t.rfind(L')');
    const std::wstring pattern =
        open != std::wstring::npos && close > open ? t.substr(open + 1, close - open - 1) : std::wstring(L"*.*");
    filter.append(t).push_back(L'\0');
    filter.append(pattern).push_back(L'\0');
  }
  filter.push_back(L'\0');
  // The folder and the name apart, the folder whole: a relative name is the current
  // directory's.
  std::vector<wchar_t> full(32768, L'\0');
  const DWORD n = GetFullPathNameW(proposed.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  std::wstring path = n > 0 && n < full.size() ? std::wstring(full.data(), n) : proposed;
  const std::size_t slash = path.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
  const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  std::vector<wchar_t> file(32768, L'\0');
  name.copy(file.data(), std::min(name.size(), file.size() - 1));
  // The extension of the first type, added where the user types a name without one.
  std::wstring extension;
  if (!types.empty()) {
    const std::size_t dot = types.front().rfind(L"(*.");
    if (dot != std::wstring::npos) extension = types.front().substr(dot + 3, types.front().size() - dot - 4);
  }
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = title.c_str();
  ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
  if (!GetSaveFileNameW(&ofn)) return std::nullopt;
  return SaveChoice{std::wstring(file.data()), ofn.nFilterIndex > 0 ? ofn.nFilterIndex - 1u : 0u};
}

}  // namespace koordel::win32
