#pragma once
// What tells a file apart from itself a moment later: which file a name leads to, and
// its size and times. A file that another program appends to, shrinks or replaces gets
// another stamp.
#include <cstdint>
#include <optional>
#include <string>

namespace koordel {

struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
  bool operator==(const FileStamp&) const = default;
  // The same file, whatever happened to its bytes.
  bool sameFileAs(const FileStamp& other) const { return device == other.device && inode == other.inode; }
};

// The stamp of the file that `path` leads to (links followed); none when there is none.
std::optional<FileStamp> stampOf(const std::string& path);
// The stamp of the open file `fd`.
std::optional<FileStamp> stampOfDescriptor(int fd);

}  // namespace koordel
