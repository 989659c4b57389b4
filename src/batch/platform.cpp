/*
 * Answers what the batch program asks of the system: what kind of file a path or descriptor is,
 * whether it is a terminal and how wide, and which arguments the command line holds. There is one
 * set of functions for Windows and one for POSIX systems, with the same signatures, so callers
 * need no conditionals. keepStandardDescriptors records which of descriptors 0 to 2 were closed,
 * and wasClosed reads that record, so it answers false until the former has run. On Windows the
 * former also switches the console's settings and leaves their old values for an exit handler to
 * put back.
 */
#include "batch/platform.h"

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdlib>

#include "files/wide.h"
#else
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace koordel::batch {

namespace {

// The standard descriptors found closed at the start.
bool closedAtStart[3] = {false, false, false};

}  // namespace

// The range check comes first and guards the array index: -1 or 3 gives false.
bool wasClosed(int fd) { return fd >= 0 && fd <= 2 && closedAtStart[fd]; }

#ifdef _WIN32

namespace {

// A name that Windows takes for a device wherever it stands: CON, NUL, COM1...
std::optional<FileKind> deviceNamed(const std::string& path) {
  // The colon counts as a separator too, so "C:nul" is looked up as "NUL".
  const std::size_t slash = path.find_last_of("/\\:");
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (name == "NUL") return FileKind::NullDevice;
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "CONIN$", "CONOUT$"};
  for (const char* d : kDevices)
    if (name == d) return FileKind::Device;
  // COM1 to COM9 and LPT1 to LPT9 pass; COM0 fails on the digit and COM10 on the length.
  if (name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) && name[3] >= '1' &&
      name[3] <= '9')
    return FileKind::Device;
  return std::nullopt;
}

// NUL is a character device as well; GetConsoleMode succeeds on consoles alone and so tells the
// two apart.
bool isConsole(HANDLE h) {
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && ::GetFileType(h) == FILE_TYPE_CHAR && ::GetConsoleMode(h, &mode) != 0;
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Zero here, and an empty mode below, mean that the setting was not changed and restoreConsole
// leaves it be.
UINT consoleCodePage = 0;
std::optional<DWORD> errorConsoleMode;

void restoreConsole() {
  if (consoleCodePage) ::SetConsoleOutputCP(consoleCodePage);
  if (errorConsoleMode) ::SetConsoleMode(handleOf(2), *errorConsoleMode);
}

// The names that the pattern `arg` matches, or nothing.
std::vector<std::string> matches(const std::string& arg) {
  std::vector<std::string> names;
  const std::size_t slash = arg.find_last_of("/\\:");
  // The search returns bare names, so the folder is kept with its separator to be put before them:
  // "lists\*.txt" finding "a.txt" gives "lists\a.txt".
  const std::string folder = slash == std::string::npos ? std::string() : arg.substr(0, slash + 1);
  // Wildcards are expanded in the last part of the path only; one in a folder name gives no
  // matches.
  if (folder.find_first_of("*?") != std::string::npos) return names;
  std::wstring wide;
  if (!win::widen(arg, wide)) return names;
  WIN32_FIND_DATAW found;
  const HANDLE h = ::FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(folder + win::narrow(name));
  } while (::FindNextFileW(h, &found));
  ::FindClose(h);
  // The order in which a search returns names depends on the file system; sorting makes it the
  // same everywhere.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::optional<FileSeen> seenAt(const std::string& path) {
  if (const std::optional<FileKind> device = deviceNamed(path)) return FileSeen{*device, 0};
  std::wstring wide;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!win::widen(path, wide) || !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
    return std::nullopt;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FileSeen{FileKind::Folder, 0};
  // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296 bytes.
  return FileSeen{FileKind::Regular, (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow};
}

std::optional<FileSeen> seenOn(int fd) {
  const HANDLE h = handleOf(fd);
  if (h == INVALID_HANDLE_VALUE) {
    // Sets errno as a failing fstat does, so that a caller can read the reason alike on both
    // systems.
    errno = EBADF;
    return std::nullopt;
  }
  switch (::GetFileType(h)) {
    case FILE_TYPE_CHAR:
      // NUL is the one character device that a list is read from.
      return FileSeen{isConsole(h) ? FileKind::Terminal : FileKind::NullDevice, 0};
    case FILE_TYPE_PIPE:
      return FileSeen{FileKind::Pipe, 0};
    case FILE_TYPE_DISK: {
      // The standard information, which any handle gives (a redirected standard input
      // under Wine gives no more).
      FILE_STANDARD_INFO info;
      if (!::GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info)) {
        win::errnoFromLastError();
        return std::nullopt;
      }
      if (info.Directory) return FileSeen{FileKind::Folder, 0};
      return FileSeen{FileKind::Regular, static_cast<std::uint64_t>(info.EndOfFile.QuadPart)};
    }
    default:
      return FileSeen{FileKind::Device, 0};
  }
}

bool isTerminal(int fd) { return isConsole(handleOf(fd)); }

unsigned columnsOf(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  // Measures the visible window, not the buffer, which may be wider. Both edges are inclusive:
  // Left 0 and Right 79 make 80 columns. Zero means that the width is unknown.
  if (!::GetConsoleScreenBufferInfo(handleOf(fd), &info) || info.srWindow.Right < info.srWindow.Left) return 0;
  return static_cast<unsigned>(info.srWindow.Right - info.srWindow.Left + 1);
}

// Binary mode keeps the C runtime from translating line ends and from taking a Ctrl-Z in the input
// for its end.
void keepStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::_get_osfhandle(fd) < 0) {
      closedAtStart[fd] = true;
      const int null = ::_open("NUL", _O_RDWR | _O_BINARY);
      if (null >= 0 && null != fd) {
        ::_dup2(null, fd);
        ::_close(null);
      }
    }
    ::_setmode(fd, _O_BINARY);
  }
  if (!isTerminal(1) && !isTerminal(2)) return;
  const UINT codePage = ::GetConsoleOutputCP();
  // The old code page is stored only once the switch has succeeded, so the exit handler undoes
  // nothing that was not done.
  if (codePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) consoleCodePage = codePage;
  // The progress line redraws itself with the terminal's escape sequences.
  DWORD mode = 0;
  if (isTerminal(2) && ::GetConsoleMode(handleOf(2), &mode) && !(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
      ::SetConsoleMode(handleOf(2), mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
    errorConsoleMode = mode;
  if (consoleCodePage || errorConsoleMode) std::atexit(restoreConsole);
}

std::vector<std::string> commandLine(int, char**) {
  std::vector<std::string> args;
  int n = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  if (!wide) return args;
  for (int i = 1; i < n; ++i) {
    const std::string arg = win::narrow(wide[i]);
    // An argument that starts with a dash is taken as it stands, even with a wildcard in it. An
    // empty one fails the first test, so arg[0] is not reached.
    const std::vector<std::string> names =
        arg.find_first_of("*?") != std::string::npos && arg[0] != '-' ? matches(arg) : std::vector<std::string>{};
    // A pattern without matches stays in the list as typed, which is what isUnmatchedPattern looks
    // for.
    if (names.empty())
      args.push_back(arg);
    else
      args.insert(args.end(), names.begin(), names.end());
  }
  ::LocalFree(wide);
  return args;
}

// Windows allows neither character in a file name, so a name that still has one is a pattern.
bool isUnmatchedPattern(const std::string& file) { return file.find_first_of("*?") != std::string::npos; }

#else

namespace {

// `fd` is used only when `opened` is true; seenAt has no descriptor and passes -1, so a terminal
// given by path is reported as a Device.
FileSeen seen(const struct stat& st, bool opened, int fd) {
  if (S_ISREG(st.st_mode)) return {FileKind::Regular, static_cast<std::uint64_t>(st.st_size)};
  if (S_ISDIR(st.st_mode)) return {FileKind::Folder, 0};
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    // Character device 1, 3 is /dev/null on Linux.
    if (S_ISCHR(st.st_mode) && ::major(st.st_rdev) == 1 && ::minor(st.st_rdev) == 3) return {FileKind::NullDevice, 0};
    if (opened && ::isatty(fd) == 1) return {FileKind::Terminal, 0};
    return {FileKind::Device, 0};
  }
  if (S_ISSOCK(st.st_mode)) return {FileKind::Socket, 0};
  return {FileKind::Pipe, 0};
}

}  // namespace

std::optional<FileSeen> seenAt(const std::string& path) {
  struct stat st{};
  // stat follows symbolic links: the kind is that of the target, and a dangling link gives
  // nullopt.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return seen(st, false, -1);
}

std::optional<FileSeen> seenOn(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return seen(st, true, fd);
}

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

unsigned columnsOf(int fd) {
  winsize size{};
  return ::ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0u;
}

// Fills closed standard descriptors with /dev/null; otherwise a file opened later could get number
// 1 and receive what is meant for standard output. This has to run before other files are opened.
void keepStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      closedAtStart[fd] = true;
      const int null = ::open("/dev/null", O_RDWR);
      // open returns the lowest free number, which is mostly `fd` itself; then it must stay open,
      // and there is nothing to duplicate.
      if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
      }
    }
}

std::vector<std::string> commandLine(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

// The shell expands patterns here, and both characters are legal in file names, so a name with a
// star is just a name.
bool isUnmatchedPattern(const std::string&) { return false; }

#endif

}  // namespace koordel::batch
