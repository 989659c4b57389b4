// Existence and erasing of files by the Windows API.
#ifdef _WIN32

#include "files/failure.h"
#include "files/files.h"
#include "files/wide.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>

namespace koordel {

bool fileExists(const std::string& path) {
  const unsigned long attributes = win::attributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A read-only file is not erased, as Windows has it: the attribute is the user's "keep".
void eraseFile(const std::string& path) {
  std::wstring wide;
  if (!win::widen(path, wide)) {
    const int err = errno;
    throw systemFailure(err, path, FileOp::Erase);
  }
  if (!::DeleteFileW(wide.c_str())) {
    const int err = win::errnoFromLastError();
    throw systemFailure(err, path, FileOp::Erase);
  }
}

}  // namespace koordel

#endif  // _WIN32
