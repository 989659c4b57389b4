#include "pointlist/scratch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "pointlist/failure.h"

namespace koordel {

// Windows: scratch_win.cpp.
#ifndef _WIN32
namespace {

// A new folder "koordel-PID-XXXXXX" for temporary files, only this user's.
std::string newPrivateFolder(Temporary& mark) {
  const std::string stem = temporaryFolder() + "/" + kTemporaryTag + std::to_string(::getpid()) + "-";
  std::string path;
  bool made = false;
  mark = makeTemporary(stem, true, [&made](const std::string& p) { return made = ::mkdir(p.c_str(), 0700) == 0; },
                       path);
  if (!made) {
    const int err = errno;
    throw systemFailure(err, stem + "XXXXXX", FileOp::Create);
  }
  return path;
}

}  // namespace

ScratchDir::ScratchDir() { path_ = newPrivateFolder(mark_); }

std::string ScratchDir::file(std::string_view name) {
  struct stat st{};
  if (::lstat(path_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    // A new name rather than the old one: another user may have taken the old path.
    path_ = newPrivateFolder(mark_);
  }
  return path_ + "/" + std::string(name);
}
#endif  // !_WIN32

ScratchDir::~ScratchDir() {
  removeTree(path_);
  mark_.forget();
}

#ifndef _WIN32
void removeScratchFile(const std::string& path) noexcept { ::unlink(path.c_str()); }
#endif

std::string ScratchFiles::add(std::string path) {
  paths_.push_back(path);
  return path;
}

ScratchFiles::~ScratchFiles() {
  for (const std::string& p : paths_) removeScratchFile(p);
}

}  // namespace koordel
