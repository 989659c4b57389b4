// The private scratch folder on Windows: a new folder with a random name in the user's
// folder for temporary files (GetTempPathW), which is the user's own, so the folder
// needs no access of its own beyond what it inherits there.
#ifdef _WIN32

#include "files/scratch.h"
#include "files/scratch_parts.h"
#include "files/wide.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace koordel {

std::string scratch::folderStem() {
  return temporaryFolder() + "\\" + kTemporaryTag + std::to_string(::GetCurrentProcessId()) + "-";
}

// CreateDirectoryW fails on a name that is taken, and another name is tried.
bool scratch::makePrivateFolder(const std::string& path) {
  std::wstring wide;
  if (!win::widen(path, wide)) return false;
  if (::CreateDirectoryW(wide.c_str(), nullptr) != 0) return true;
  win::errnoFromLastError();
  return false;
}

std::string ScratchDir::file(std::string_view name) {
  const unsigned long attributes = win::attributesOf(path_);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A new name rather than the old one, as on Linux.
    path_ = scratch::newPrivateFolder(mark_);
  }
  return path_ + "/" + std::string(name);
}

void removeScratchFile(const std::string& path) noexcept {
  std::wstring wide;
  if (win::widen(path, wide)) ::DeleteFileW(wide.c_str());
}

}  // namespace koordel

#endif  // _WIN32
