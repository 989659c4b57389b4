// Scratch folders and files, the part that is the same on Linux and Windows; what each
// system checks and makes is in scratch_posix.cpp and scratch_win.cpp.
#include "files/scratch.h"

#include <cerrno>

#include "files/failure.h"
#include "files/scratch_parts.h"

namespace koordel {

std::string scratch::newPrivateFolder(Temporary& mark) {
  const std::string stem = folderStem();
  std::string path;
  bool made = false;
  mark = makeTemporary(stem, true, [&made](const std::string& p) { return made = makePrivateFolder(p); }, path);
  if (!made) {
    const int err = errno;
    throw systemFailure(err, stem + "XXXXXX", FileOp::Create);
  }
  return path;
}

ScratchDir::ScratchDir() { path_ = scratch::newPrivateFolder(mark_); }

ScratchDir::~ScratchDir() {
  removeTree(path_);
  mark_.forget();
}

std::string ScratchFiles::add(std::string path) {
  paths_.push_back(path);
  return path;
}

ScratchFiles::~ScratchFiles() {
  for (const std::string& p : paths_) removeScratchFile(p);
}

}  // namespace koordel
