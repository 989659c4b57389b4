// Replacing a file on Windows. The new bytes go to a new file beside the target, are
// flushed to the disk, and the new file takes the target's place by ReplaceFileW, which
// gives it the old file's attributes and ACL, or by MoveFileExW where there is no old
// file. A file with other names (hard links) keeps its bytes under them, as on Linux.
//
// What Linux does beside that has no counterpart here and is left out: mode bits, owner
// and group, libacl and extended attributes (a new file takes the ACL its folder gives
// it, and a replaced one keeps its own through ReplaceFileW); symbolic links, which only
// administrators and developer mode can make, are replaced themselves, never followed,
// so no planted link can lead the replacement elsewhere; there are no FIFOs; and a
// folder that takes no new file gets no writing in place, so that the target is never
// changed but by a whole replacement.
#ifdef _WIN32

#include "files/replace.h"

#include "files/cleanup.h"
#include "files/descriptor.h"
#include "files/failure.h"
#include "files/lock.h"
#include "files/replace_parts.h"
#include "files/wide.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

namespace koordel {

namespace replacing {

bool syncToDisk(int fd) { return ::_commit(fd) == 0; }

void eraseNew(const std::string& temp) noexcept {
  std::wstring wide;
  if (win::widen(temp, wide)) ::DeleteFileW(wide.c_str());
}

bool putInPlace(const std::string& temp, const std::string& target) {
  std::wstring from, to;
  if (!win::widen(temp, from) || !win::widen(target, to)) return false;
  const DWORD attributes = ::GetFileAttributesW(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // A folder took the name since the new file was begun: no file replaces it, and
    // ReplaceFileW would move the folder, with what is in it, to the backup name.
    errno = EISDIR;
    return false;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // ReplaceFileW gives the new file the old one's attributes; set here as well, for a
    // file system (or an emulation of Windows) that does not, and for MoveFileExW below.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if ((attributes & kKept) != 0) ::SetFileAttributesW(from.c_str(), attributes & kKept);
    // The old file goes to a name of its own first, so that a failure half-way (the
    // new file not moved in after all) leaves it whole, to be put back. The next run
    // sweeps such a name away only when the target is in place again (cleanup_win.cpp).
    const std::wstring backup = from + L".old";
    if (::ReplaceFileW(to.c_str(), from.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                       nullptr)) {
      ::DeleteFileW(backup.c_str());
      return true;
    }
    const DWORD code = ::GetLastError();
    if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
      // The old file is under the backup name and the new one under its own: the old one
      // goes back.
      ::MoveFileExW(backup.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
      errno = win::errnoOf(code);
      return false;
    }
    // Gone meanwhile, or a file system without ReplaceFileW: the new file is moved in.
    const bool moveInstead =
        code == ERROR_FILE_NOT_FOUND || code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION ||
        code == ERROR_INVALID_PARAMETER || code == ERROR_CALL_NOT_IMPLEMENTED;
    if (!moveInstead) {
      errno = win::errnoOf(code);
      return false;
    }
  }
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  win::errnoFromLastError();
  return false;
}

}  // namespace replacing

namespace {

// The longest full path that Windows takes from a program without long-path support,
// without its ending 0, and the longest name of a file (NTFS, FAT32 and exFAT alike),
// both in UTF-16 characters.
constexpr std::size_t kLongestPath = MAX_PATH - 1;
constexpr std::size_t kLongestName = 255;
// The name that the old file takes for a moment while the new one replaces it.
constexpr std::size_t kOldTail = 4;  // ".old"

// The length in UTF-16 characters of the name `utf8`; its bytes where it is no UTF-8.
std::size_t unitsOf(std::string_view utf8) {
  std::wstring wide;
  return win::widen(utf8, wide) ? wide.size() : utf8.size();
}

// The full path that Windows makes of `path` against the current folder, as it makes it
// for every call that opens a file; `path` itself where it does not say.
std::wstring fullPathOf(const std::wstring& path) {
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD got = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (got == 0 || got >= needed) return path;
  full.resize(got);
  return full;
}

// Where the name of `target` begins.
std::size_t nameStart(const std::string& target) {
  const auto slash = target.find_last_of("/\\");
  const bool drive = slash == std::string::npos && target.size() >= 2 && target[1] == ':';
  return slash != std::string::npos ? slash + 1 : drive ? 2 : 0;
}

// The new file's name beside `target` up to its random part: ".NAME.koordel-PID-", NAME
// the start of the target's name, cut so that the new file's full path and name, and
// those of the old file set aside, fit; empty when not even a name without any of it
// does.
std::string newFileStem(const std::string& target) {
  const std::size_t cut = nameStart(target);
  const std::string folder = target.substr(0, cut);
  const std::string base = target.substr(cut);
  std::wstring wide;
  const std::size_t full = win::widen(target, wide) ? fullPathOf(wide).size() : target.size();
  const std::size_t baseUnits = unitsOf(base);
  const std::size_t folderUnits = full > baseUnits ? full - baseUnits : 0;
  const std::size_t overhead = replacing::newNameOverhead() + kOldTail;
  const std::size_t room = std::min(kLongestName, kLongestPath > folderUnits ? kLongestPath - folderUnits : 0);
  if (room < overhead) return {};
  // Cut at a character's start, never inside one: the name must stay UTF-8.
  std::size_t kept = 0, units = 0;
  while (kept < base.size()) {
    std::size_t next = kept + 1;
    while (next < base.size() && (static_cast<unsigned char>(base[next]) & 0xC0) == 0x80) ++next;
    const std::size_t more = next - kept == 4 ? 2 : 1;  // four bytes make a surrogate pair
    if (next > replacing::kKeptName || units + more > room - overhead) break;
    units += more;
    kept = next;
  }
  return folder + "." + base.substr(0, kept) + replacing::newNameTail();
}

// A new file beside the target, named ".NAME.koordel-PID-XXXXXX"; no descriptor, errno
// set, when the folder takes none.
Fd makeNewFile(const std::string& target, std::string& name, Temporary& mark) {
  const std::string stem = newFileStem(target);
  if (stem.empty()) {
    errno = ENAMETOOLONG;
    return Fd();
  }
  Fd fd;
  mark = makeTemporary(stem, false, [&](const std::string& path) {
    fd = Fd(win::openDescriptor(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW));
    return static_cast<bool>(fd);
  }, name);
  return fd;
}

}  // namespace

void checkNameFits(const std::string& path) {
  std::wstring wide;
  if (!win::widen(path, wide)) return;  // no name at all for Windows: refused where it is used
  const std::wstring full = fullPathOf(wide);
  if (full.size() > kLongestPath) throw NameTooLong(path, {}, full.size(), kLongestPath);
  for (std::size_t at = 0; at < full.size();) {
    const std::size_t end = std::min(full.find_first_of(L"\\/", at), full.size());
    if (end - at > kLongestName)
      throw NameTooLong(path, win::narrow(std::wstring_view(full).substr(at, end - at)), end - at, kLongestName);
    at = end + 1;
  }
  // The new file beside it, whose name puts a tail to what it keeps of this one's, must
  // fit as well: in a folder whose own path leaves no room for the tail, this path may
  // only be as long as the new file's would be.
  if (newFileStem(path).empty()) {
    const std::size_t folder = full.size() - std::min(full.size(), unitsOf(path.substr(nameStart(path))));
    const std::size_t newPath = folder + replacing::newNameOverhead() + kOldTail;
    const std::size_t over = newPath > kLongestPath ? newPath - kLongestPath : 0;
    throw NameTooLong(path, {}, full.size(), full.size() - std::min(full.size(), over));
  }
}

std::unique_ptr<Replacement> replaceFile(const std::string& path, ReplaceOptions options) {
  std::wstring wide;
  if (!win::widen(path, wide)) throw systemFailure(errno, path, FileOp::Create);
  const unsigned long attributes = win::attributesOf(path);
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    throw Failure(FailureKind::UnableToCreate, path, EISDIR, FileOp::Create);
  if (exists) {
    // The folder's right to make files is not the file's right to be written: a
    // read-only file, one without the right to write it, or one that another program
    // holds shut, is not replaced. Nothing of it changes by being opened.
    Fd probe(win::openDescriptor(path, GENERIC_WRITE, OPEN_EXISTING));
    if (!probe) {
      const int err = errno;
      throw Failure(FailureKind::UnableToCreate, path, err, FileOp::Create);
    }
    win::Info info;
    if (win::infoOfDescriptor(probe.get(), info) && !info.regular && !info.folder)
      return replacing::streamed(std::move(probe), path);
  }
  if (!exists) checkNameFits(path);
  // The access of a new file is what its folder gives; accessFrom has no mode bits to
  // narrow here.
  std::string temp;
  Temporary mark;
  Fd fd = makeNewFile(path, temp, mark);
  if (!fd) {
    const int err = errno;
    throw Failure(FailureKind::UnableToCreate, path, err, FileOp::Create);
  }
  return replacing::newFileBeside(std::move(fd), temp, std::move(mark), path, path, std::move(options.beforeCommit));
}

}  // namespace koordel

#endif  // _WIN32
