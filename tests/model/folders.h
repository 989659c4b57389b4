#pragma once
// Real files for the window's tests that need them: a folder of the test's own as the
// current directory (the working lists go there) and a state folder of its own (the
// records of what was written), both gone with everything in them at the end.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace koordel::roadtest {

inline std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeAll(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

class Folders {
 public:
  Folders() {
    namespace fs = std::filesystem;
    for (fs::path* p : {&files_, &state_}) {
      std::string pattern = (fs::temp_directory_path() / "road-test-XXXXXX").string();
      EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
      *p = pattern;
    }
    old_ = fs::current_path();
    fs::current_path(files_);
    // The state folder's place on Linux and on Windows.
    ::setenv("XDG_STATE_HOME", state_.string().c_str(), 1);
    ::setenv("LOCALAPPDATA", state_.string().c_str(), 1);
  }
  ~Folders() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(files_);
    std::filesystem::remove_all(state_);
  }
  Folders(const Folders&) = delete;
  Folders& operator=(const Folders&) = delete;
  const std::filesystem::path& files() const { return files_; }
  const std::filesystem::path& state() const { return state_; }

 private:
  std::filesystem::path files_, state_, old_;
};

}  // namespace koordel::roadtest
