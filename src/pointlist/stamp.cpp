/*
 * Takes a file's identity, size and times from a single stat call, so that they belong to one
 * moment; a symbolic link gives its target's stamp, a failed call none.
 */
#include "pointlist/stamp.h"

// Windows: stamp_win.cpp.
#ifndef _WIN32
#include <sys/stat.h>

namespace koordel {

std::optional<FileStamp> stampOf(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  FileStamp s;
  s.device = static_cast<std::uint64_t>(st.st_dev);
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  s.size = static_cast<std::int64_t>(st.st_size);
  // Widened before multiplying; 2 s and 5 ns give 2000000005.
  s.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

}  // namespace koordel

#endif  // !_WIN32
