#include "files/private_copy.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "files/descriptor.h"
#endif

namespace koordel {

#ifdef _WIN32

std::unique_ptr<const PrivateCopy> PrivateCopy::of(std::string_view, const std::string&,
                                                   const std::function<bool()>&) {
  return nullptr;
}

PrivateCopy::~PrivateCopy() = default;

void PrivateCopy::mayLeaveMemory() const {}

#else

std::unique_ptr<const PrivateCopy> PrivateCopy::of(std::string_view bytes, const std::string& path,
                                                   const std::function<bool()>& wanted) {
  if (bytes.empty()) return nullptr;
  Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) return nullptr;
  // The name goes at once: the open descriptor, then the mapping, keep the file.
  ::unlink(path.c_str());
  // Written a few megabytes at a time, so that a text given up meanwhile stops it soon.
  constexpr std::size_t kChunk = std::size_t{4} << 20;
  for (std::size_t at = 0; at < bytes.size(); at += kChunk)
    if (!wanted() || !writeAll(fd.get(), bytes.data() + at, std::min(kChunk, bytes.size() - at))) return nullptr;
  void* mapped = ::mmap(nullptr, bytes.size(), PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (mapped == MAP_FAILED) return nullptr;
  return std::unique_ptr<const PrivateCopy>(new PrivateCopy(static_cast<const char*>(mapped), bytes.size()));
}

PrivateCopy::~PrivateCopy() { ::munmap(const_cast<char*>(data_), size_); }

void PrivateCopy::mayLeaveMemory() const { ::madvise(const_cast<char*>(data_), size_, MADV_DONTNEED); }

#endif

}  // namespace koordel
