// The program's temporaries on Windows. There are no signals: Ctrl+C, Ctrl+Break and
// the closing of the console (or the end of the session) come to a console control
// handler, which runs on a thread of its own while the program goes on, removes the
// temporaries and lets the default handler end the program as it would have ended. A
// program without a console gets no such events; what it leaves when it is killed is
// removed by the next run, by the process id in the names, as on Linux.
#ifdef _WIN32

// rand_s, for the random part of the names.
#define _CRT_RAND_S
#include <stdlib.h>

#include "files/cleanup.h"
#include "files/cleanup_parts.h"
#include "files/wide.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <set>
#include <string_view>
#include <utility>

namespace koordel {

namespace {

bool isDotOrDotDot(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

bool eraseWide(const std::wstring& path) {
  if (::DeleteFileW(path.c_str())) return true;
  // A read-only file is erased all the same: it is this program's own.
  if (::GetLastError() == ERROR_ACCESS_DENIED && ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL))
    return ::DeleteFileW(path.c_str()) != 0;
  return false;
}

void removeTreeWide(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (isDotOrDotDot(found.cFileName)) continue;
      const std::wstring child = path + L"\\" + found.cFileName;
      const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if (folder && !link)
        removeTreeWide(child);
      else if (folder)
        ::RemoveDirectoryW(child.c_str());  // a link or junction goes, never followed
      else
        eraseWide(child);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(path.c_str());
}

BOOL WINAPI onEndingEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      temporaries::removeAll();
      break;
    default:
      break;
  }
  // The next handler, in the end the system's, ends the program as it would have.
  return FALSE;
}

// The process is gone. One that cannot be asked (another user's) lives. An id beyond 32
// bits is no process of this system's.
bool ended(std::uint64_t id) {
  if (id == 0 || id > 0xffffffffu) return false;
  const auto pid = static_cast<DWORD>(id);
  if (pid == ::GetCurrentProcessId()) return false;
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
  if (!process) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  const bool gone = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return gone;
}

// Calls `leftover` with the path and attributes of every entry of `folder` whose name
// `taggedIn` finds the process of, when that process is gone. Whose the entry is is not
// asked: the folder for temporary files is the user's own, and a name of this form
// beside a user's file is this program's.
template <class Tagged, class Leftover>
void forEachLeftover(const std::string& folder, Tagged taggedIn, Leftover leftover) {
  std::wstring wide;
  if (!win::widen(folder, wide)) return;
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileW((wide + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  std::vector<std::pair<std::wstring, DWORD>> gone;
  do {
    const std::uint64_t pid = taggedIn(std::string_view(win::narrow(found.cFileName)));
    if (pid != 0 && ended(pid)) gone.emplace_back(wide + L"\\" + found.cFileName, found.dwFileAttributes);
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
  for (const auto& [path, attributes] : gone) leftover(path, attributes);
}

// ".NAME.koordel-PID-XXXXXX.old", the old file that a replacement moved aside for a
// moment, when NAME (whole, not cut short) is there again beside it: then the new file
// is in place and the old one may go. Without NAME it is the only copy, and stays.
std::uint64_t backupProcess(std::string_view name, const std::wstring& folder) {
  constexpr std::string_view kOld = ".old";
  if (name.size() <= kOld.size() || name.substr(name.size() - kOld.size()) != kOld) return 0;
  const std::string_view replacement = name.substr(0, name.size() - kOld.size());
  const std::uint64_t pid = temporaries::replacementProcess(replacement);
  if (pid == 0) return 0;
  const std::string_view target = replacement.substr(1, replacement.rfind(std::string(".") + kTemporaryTag) - 1);
  constexpr std::size_t kCut = 200;  // the longest part of a name that a replacement's name keeps
  std::wstring wide;
  if (target.empty() || target.size() >= kCut || !win::widen(target, wide)) return 0;
  const DWORD attributes = ::GetFileAttributesW((folder + L"\\" + wide).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? pid : 0;
}

}  // namespace

void removeTree(const std::string& path) noexcept {
  std::wstring wide;
  if (win::widen(path, wide)) removeTreeWide(wide);
}

std::string temporaryFolder() {
  wchar_t buf[MAX_PATH + 2];
  const DWORD n = ::GetTempPathW(MAX_PATH + 2, buf);
  if (n == 0 || n > MAX_PATH + 1) return ".";
  std::wstring folder(buf, n);
  // "C:\Users\me\AppData\Local\Temp\" without its last backslash; a drive's root keeps it.
  if (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return win::narrow(folder);
}

Temporary::Temporary(const std::string& path, bool folder) {
  // Made full now, so that the handler need not ask where the program stands.
  std::wstring wide;
  if (path.empty() || !win::widen(path, wide)) return;
  const DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return;
  std::wstring full(need, L'\0');
  const DWORD got = ::GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return;
  full.resize(got);
  slot_ = temporaries::list(win::narrow(full), folder);
}

namespace temporaries {

void waitAMoment() noexcept { ::Sleep(1); }

void waitForEver() noexcept {
  for (;;) ::Sleep(INFINITE);
}

void removeListed(const char* path, bool folder) noexcept {
  std::wstring wide;
  if (!win::widen(path, wide)) return;
  if (folder)
    removeTreeWide(wide);
  else
    eraseWide(wide);
}

std::string randomPart() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string part;
  static std::atomic<unsigned long> serial{0};
  unsigned long long fallback =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<unsigned long long>(serial++) << 20);
  for (int i = 0; i < 6; ++i) {
    unsigned int r = 0;
    if (::rand_s(&r) != 0) {
      // Only unique among this process's names; the names of others differ in the id.
      fallback = fallback * 6364136223846793005ULL + 1442695040888963407ULL;
      r = static_cast<unsigned int>(fallback >> 33);
    }
    part += kAlphabet[r % (sizeof kAlphabet - 1)];
  }
  return part;
}

}  // namespace temporaries

void removeTemporariesOnSignals() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  // Ctrl+C that the parent ignores (a program started in the background) stays ignored:
  // the system then calls no handler for it.
  ::SetConsoleCtrlHandler(onEndingEvent, TRUE);
}

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  const bool drive = path.size() >= 2 && path[1] == ':';
  if (slash == std::string::npos) return drive ? path.substr(0, 2) : std::string(".");
  // The root of a drive ("C:\") or of the current drive ("\") keeps its slash.
  if (slash == 0 || (drive && slash == 2)) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

void removeLeftoversOfEndedRuns(const std::vector<std::string>& folders) {
  forEachLeftover(temporaryFolder(), temporaries::scratchProcess, [](const std::wstring& path, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
      removeTreeWide(path);
  });
  // Each folder once, however it is named.
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  for (const std::string& folder : folders) {
    win::Info info;
    if (!win::infoOfPath(folder, info) || !info.folder || !seen.insert({info.volume, info.index}).second) continue;
    std::wstring wide;
    if (!win::widen(folder, wide)) continue;
    const auto replacementOrBackup = [&wide](std::string_view name) {
      const std::uint64_t pid = temporaries::replacementProcess(name);
      return pid != 0 ? pid : backupProcess(name, wide);
    };
    forEachLeftover(folder, replacementOrBackup, [](const std::wstring& path, DWORD attributes) {
      if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) ::DeleteFileW(path.c_str());
    });
  }
}

}  // namespace koordel

#endif  // _WIN32
