// The private scratch folder on Linux: mode 0700 in TMPDIR (or /tmp), checked to be
// still this user's folder before each file is put in it. Windows: scratch_win.cpp.
#ifndef _WIN32

#include <sys/stat.h>
#include <unistd.h>

#include "files/scratch.h"
#include "files/scratch_parts.h"

namespace koordel {

std::string scratch::folderStem() {
  return temporaryFolder() + "/" + kTemporaryTag + std::to_string(::getpid()) + "-";
}

bool scratch::makePrivateFolder(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }

std::string ScratchDir::file(std::string_view name) {
  struct stat st{};
  if (::lstat(path_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    // A new name rather than the old one: another user may have taken the old path.
    path_ = scratch::newPrivateFolder(mark_);
  }
  return path_ + "/" + std::string(name);
}

void removeScratchFile(const std::string& path) noexcept { ::unlink(path.c_str()); }

}  // namespace koordel

#endif  // !_WIN32
