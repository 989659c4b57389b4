#pragma once
// Helpers for the tests of files that others arranged: a private folder, whole-file bytes
// read and written by plain system calls (not by the code under test), a failure told
// as a short word, and work done in a child process, as the unprivileged user where the
// tests run as root (root ignores permissions).
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "files/failure.h"

namespace koordel::hostile {

inline constexpr uid_t kNobody = 65534;

inline std::string bytesOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "<missing>";
  std::string bytes;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

inline bool put(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && ok && ::chmod(path.c_str(), mode) == 0;
}

inline std::string kindWord(FailureKind kind) {
  switch (kind) {
    case FailureKind::FileNotFound:
      return "FileNotFound";
    case FailureKind::InvalidFilename:
      return "InvalidFilename";
    case FailureKind::AccessDenied:
      return "AccessDenied";
    case FailureKind::TooManyOpenFiles:
      return "TooManyOpenFiles";
    case FailureKind::DiskFull:
      return "DiskFull";
    case FailureKind::InvalidInput:
      return "InvalidInput";
    case FailureKind::UnableToOpen:
      return "UnableToOpen";
    case FailureKind::UnableToCreate:
      return "UnableToCreate";
    case FailureKind::UnableToWrite:
      return "UnableToWrite";
    default:
      return "Other";
  }
}

// "ok", or the failure's kind and system error: "UnableToCreate EACCES".
inline std::string outcome(const std::function<void()>& work) {
  try {
    work();
    return "ok";
  } catch (const Failure& f) {
    const char* name = f.systemError() == 0 ? "0" : ::strerrorname_np(f.systemError());
    return kindWord(f.kind()) + " " + (name ? name : "?");
  }
}

// A private folder, removed with everything in it when the object goes; for the
// unprivileged user's work it is theirs.
class TestFolder {
 public:
  TestFolder() {
    char pattern[] = "/tmp/koordel-hostile-XXXXXX";
    if (::mkdtemp(pattern)) path_ = pattern;
    ::chmod(path_.c_str(), 0755);
  }
  ~TestFolder() {
    // Folders made read-only by a test are opened again first.
    std::system(("chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'").c_str());
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Gives the folder to the user that asUser runs as.
  void giveAway() const {
    if (::geteuid() == 0) std::system(("chown -R 65534:65534 '" + path_ + "'").c_str());
  }

 private:
  std::string path_;
};

// Runs `work` in a child process, as the unprivileged user when the tests run as root,
// and gives back what it returned ("<child failed>" when it could not run).
inline std::string asUser(const std::function<std::string()>& work) {
  int ends[2];
  if (::pipe(ends) != 0) return "<no pipe>";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(120);
    const std::string said = work();
    const bool ok = ::write(ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
    ::_exit(ok ? 0 : 121);
  }
  ::close(ends[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = ::read(ends[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
  ::close(ends[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "<child failed>";
}

}  // namespace koordel::hostile
