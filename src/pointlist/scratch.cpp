#include "pointlist/scratch.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "pointlist/failure.h"

namespace koordel {

namespace {

void removeTree(const std::string& path) {
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = path + "/" + name;
      struct stat st{};
      if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        removeTree(child);
      else
        ::unlink(child.c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(path.c_str());
}

std::string newPrivateFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/koordel-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    const int err = errno;
    throw systemFailure(err, pattern, FileOp::Create);
  }
  return pattern;
}

}  // namespace

ScratchDir::ScratchDir() : path_(newPrivateFolder()) {}

std::string ScratchDir::file(std::string_view name) {
  struct stat st{};
  if (::lstat(path_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    // A new name rather than the old one: another user may have taken the old path.
    path_ = newPrivateFolder();
  }
  return path_ + "/" + std::string(name);
}

ScratchDir::~ScratchDir() { removeTree(path_); }

void removeScratchFile(const std::string& path) noexcept { ::unlink(path.c_str()); }

std::string ScratchFiles::add(std::string path) {
  paths_.push_back(path);
  return path;
}

ScratchFiles::~ScratchFiles() {
  for (const std::string& p : paths_) removeScratchFile(p);
}

}  // namespace koordel
