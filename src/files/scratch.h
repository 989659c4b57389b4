#pragma once
// Scratch files: a private folder for them, and a guard that removes an action's own
// scratch files however the action ends.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "files/cleanup.h"

namespace koordel {

// A folder of this process's own, "koordel-PID-XXXXXX" in the folder for temporary
// files, for scratch files, removed with everything in it when the object goes, or when
// a signal ends the program (see cleanup.h). User files in the current directory are
// never touched through it.
class ScratchDir {
 public:
  // A Failure of the system error's kind when no folder can be made.
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // A scratch file's path; the folder is made again if something (a cleaner of
  // temporary files, say) has removed it.
  std::string file(std::string_view name);

 private:
  std::string path_;
  Temporary mark_;
};

// Removes a scratch file, if it is there. A file that cannot be removed is left to go
// with its folder, so nothing is reported.
void removeScratchFile(const std::string& path) noexcept;

// Removes the scratch files of an action when the action ends, also when it fails
// half-way; an action that ends normally may have erased them itself by then.
class ScratchFiles {
 public:
  ScratchFiles() = default;
  ScratchFiles(std::initializer_list<std::string> paths) : paths_(paths) {}
  ~ScratchFiles();
  ScratchFiles(const ScratchFiles&) = delete;
  ScratchFiles& operator=(const ScratchFiles&) = delete;

  // Takes `path` into the guard's care and gives it back.
  std::string add(std::string path);

 private:
  std::vector<std::string> paths_;
};

}  // namespace koordel
