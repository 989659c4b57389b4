#pragma once
// Bytes kept in a file of their own instead of memory, for a large text that stays on
// show: the system reads them back from the file as they are looked at.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace koordel {

class PrivateCopy {
 public:
  // The file `path` is made (it must not exist) and its name removed at once, so that
  // no other program can reach it by name and nothing is left behind; then `bytes` are
  // written to it a few megabytes at a time, as long as `wanted` says so, and it is
  // mapped privately. None where that cannot be done (the name is taken, a write fails,
  // no mapping, and on Windows, which has none of this): the bytes only cost memory.
  static std::unique_ptr<const PrivateCopy> of(std::string_view bytes, const std::string& path,
                                               const std::function<bool()>& wanted);
  ~PrivateCopy();
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;

  std::string_view bytes() const { return {data_, size_}; }
  // The pages looked at so far may leave memory: they were only read, so they are read
  // back from the file when looked at again.
  void mayLeaveMemory() const;

 private:
  PrivateCopy(const char* data, std::size_t size) : data_(data), size_(size) {}
  const char* data_;
  std::size_t size_;
};

}  // namespace koordel
