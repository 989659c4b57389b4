// Every test program keeps this program's notes (the user's state folder, where the
// records of written lists and writes in place go) in a folder of its own, made as the
// program starts and removed as it ends: the user's own notes stay out of the tests, and
// tests that run side by side out of each other's. The programs that tests start
// inherit it.
#include <stdlib.h>

#ifdef _WIN32
#include "windows_compat.h"
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct StateHome {
  std::string folder;
  StateHome() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/koordel-state-XXXXXX";
#ifdef _WIN32
    pattern = std::filesystem::temp_directory_path().string() + "/koordel-state-XXXXXX";
#endif
    if (!::mkdtemp(pattern.data())) return;
    folder = pattern;
    ::setenv("XDG_STATE_HOME", folder.c_str(), 1);
#ifdef _WIN32
    ::setenv("LOCALAPPDATA", folder.c_str(), 1);
#endif
  }
  ~StateHome() {
    std::error_code error;
    if (!folder.empty()) std::filesystem::remove_all(folder, error);
  }
} stateHome;

}  // namespace
