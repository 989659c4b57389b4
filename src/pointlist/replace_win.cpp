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

#include "pointlist/replace.h"

#include "pointlist/cleanup.h"
#include "pointlist/descriptor.h"
#include "pointlist/failure.h"
#include "pointlist/lock.h"
#include "pointlist/replace_parts.h"
#include "pointlist/wide.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <io.h>

#include <cerrno>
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

// A new file beside the target, named ".NAME.koordel-PID-XXXXXX"; no descriptor, errno
// set, when the folder takes none.
Fd makeNewFile(const std::string& target, std::string& name, Temporary& mark) {
  const auto slash = target.find_last_of("/\\");
  const bool drive = slash == std::string::npos && target.size() >= 2 && target[1] == ':';
  const std::size_t cut = slash != std::string::npos ? slash + 1 : drive ? 2 : 0;
  const std::string folder = target.substr(0, cut);
  const std::string base = target.substr(cut);
  // Cut at a character's start, never inside one: the name must stay UTF-8.
  std::size_t kept = std::min(base.size(), replacing::kKeptName);
  while (kept > 0 && kept < base.size() && (static_cast<unsigned char>(base[kept]) & 0xC0) == 0x80) --kept;
  const std::string stem = folder + "." + base.substr(0, kept) + "." + kTemporaryTag +
                           std::to_string(::GetCurrentProcessId()) + "-";
  Fd fd;
  mark = makeTemporary(stem, false, [&](const std::string& path) {
    fd = Fd(win::openDescriptor(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW));
    return static_cast<bool>(fd);
  }, name);
  return fd;
}

}  // namespace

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
