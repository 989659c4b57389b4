// The private scratch folder on Windows: a new folder with a random name in the user's
// folder for temporary files (GetTempPathW), which is the user's own, so the folder
// needs no access of its own beyond what it inherits there.
#ifdef _WIN32

#include "pointlist/failure.h"
#include "pointlist/scratch.h"
#include "pointlist/wide.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>

namespace koordel {

namespace {

// A new folder "koordel-PID-XXXXXX" for temporary files. CreateDirectoryW fails on a
// name that is taken, and another name is tried.
std::string newPrivateFolder(Temporary& mark) {
  const std::string stem =
      temporaryFolder() + "\\" + kTemporaryTag + std::to_string(::GetCurrentProcessId()) + "-";
  std::string path;
  bool made = false;
  mark = makeTemporary(stem, true, [&made](const std::string& p) {
    std::wstring wide;
    if (!win::widen(p, wide)) return made = false;
    made = ::CreateDirectoryW(wide.c_str(), nullptr) != 0;
    if (!made) win::errnoFromLastError();
    return made;
  }, path);
  if (!made) {
    const int err = errno;
    throw systemFailure(err, stem + "XXXXXX", FileOp::Create);
  }
  return path;
}

}  // namespace

ScratchDir::ScratchDir() { path_ = newPrivateFolder(mark_); }

std::string ScratchDir::file(std::string_view name) {
  const unsigned long attributes = win::attributesOf(path_);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A new name rather than the old one, as on Linux.
    path_ = newPrivateFolder(mark_);
  }
  return path_ + "/" + std::string(name);
}

void removeScratchFile(const std::string& path) noexcept {
  std::wstring wide;
  if (win::widen(path, wide)) ::DeleteFileW(wide.c_str());
}

}  // namespace koordel

#endif  // _WIN32
