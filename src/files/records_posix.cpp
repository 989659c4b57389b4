// The state folder and new files of the notes on Linux; Windows: records_win.cpp.
#ifndef _WIN32

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "files/records_parts.h"

namespace koordel::records {

std::string stateHome() {
  // A relative XDG_STATE_HOME is invalid and to be ignored.
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.local/state";
  return {};
}

Fd createNew(const std::string& path) {
  return Fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

std::string processId() { return std::to_string(::getpid()); }

void syncFolder(const std::string& folder) {
  const Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

}  // namespace koordel::records

#endif  // !_WIN32
