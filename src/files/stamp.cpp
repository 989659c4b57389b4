/*
 * Stamps a file by path or by open descriptor with one stat call, both through one helper, so that
 * the two kinds of stamp compare field by field.
 */
#include "files/stamp.h"

// Windows: stamp_win.cpp.
#ifndef _WIN32
#include <sys/stat.h>

namespace koordel {

namespace {

FileStamp stampOfStat(const struct stat& st) {
  FileStamp s;
  s.device = static_cast<std::uint64_t>(st.st_dev);
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  s.size = static_cast<std::int64_t>(st.st_size);
  // Seconds and nanoseconds join into one count: 2 s and 5 ns give 2000000005.
  s.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

}  // namespace

std::optional<FileStamp> stampOf(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return stampOfStat(st);
}

std::optional<FileStamp> stampOfDescriptor(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return stampOfStat(st);
}

}  // namespace koordel

#endif  // !_WIN32
