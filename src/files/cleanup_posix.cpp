// The program's temporaries on Linux: the handlers of the ending signals, and what a
// run that has ended left. The list itself is in cleanup.cpp; Windows: cleanup_win.cpp,
// with a console control handler for the signals.
#ifndef _WIN32

#include "files/cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string_view>
#include <utility>

#include "files/cleanup_parts.h"

namespace koordel {

static_assert(temporaries::kPathBytes == PATH_MAX, "a listed path is any path Linux takes");

namespace {

// What getdents64(2) hands out; glibc has no wrapper that is safe in a handler.
struct DirEntry64 {
  std::uint64_t ino;
  std::int64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

bool isDotOrDotDot(const char* name) { return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')); }

// Empties and removes a scratch folder with nothing but system calls, so that a signal
// handler may call it. Scratch folders hold files only; a folder inside is removed
// when it is empty. Entries removed while the folder is read can make the reading skip
// some, so it is read again until a pass removes nothing.
void removeFolderInHandler(const char* path) {
  const int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return;
  alignas(8) char buf[4096];
  for (int pass = 0; pass < 16; ++pass) {
    bool removed = false;
    ::lseek(dir, 0, SEEK_SET);
    for (;;) {
      const long n = ::syscall(SYS_getdents64, dir, buf, sizeof buf);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const auto* e = reinterpret_cast<const DirEntry64*>(buf + at);
        at += e->reclen;
        if (isDotOrDotDot(e->name)) continue;
        if (::unlinkat(dir, e->name, 0) == 0 || ::unlinkat(dir, e->name, AT_REMOVEDIR) == 0) removed = true;
      }
    }
    if (!removed) break;
  }
  ::close(dir);
  ::rmdir(path);
}

extern "C" void onEndingSignal(int sig) {
  temporaries::removeAll();
  // Ended by the same signal, so that whoever waits for the program sees how it ended.
  struct sigaction fallback{};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The process is gone. One that lives under another user answers EPERM: it lives. An id
// beyond what a pid_t holds is no process of this system's.
bool ended(std::uint64_t id) {
  if (id == 0 || id > INT_MAX) return false;
  const auto pid = static_cast<pid_t>(id);
  return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

void removeTree(const std::string& path) noexcept {
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (isDotOrDotDot(entry->d_name)) continue;
      const std::string child = path + "/" + entry->d_name;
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

namespace {

// Calls `leftover` with the path of every entry of `folder` whose name `taggedIn` finds
// the process of, when that process is gone and the entry is this user's.
template <class Tagged, class Leftover>
void forEachLeftover(const std::string& folder, Tagged taggedIn, Leftover leftover) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::uint64_t pid = taggedIn(std::string_view(entry->d_name));
    if (pid != 0 && ended(pid)) found.push_back(folder + "/" + entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& path : found) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid()) leftover(path, st);
  }
}

}  // namespace

std::string temporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

Temporary::Temporary(const std::string& path, bool folder) {
  // Made absolute now: the handler cannot ask where the program stands.
  std::string absolute = path;
  if (path.empty() || path.front() != '/') {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return;
    absolute = std::string(cwd) + "/" + path;
  }
  slot_ = temporaries::list(absolute, folder);
}

namespace temporaries {

void waitAMoment() noexcept {
  const struct timespec tick = {0, 1000000};
  ::nanosleep(&tick, nullptr);
}

void waitForEver() noexcept {
  for (;;) ::pause();
}

void removeListed(const char* path, bool folder) noexcept {
  if (folder)
    removeFolderInHandler(path);
  else
    ::unlink(path);
}

std::string randomPart() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // Only unique among this process's names; the names of others differ in the id.
    static std::atomic<unsigned long> serial{0};
    unsigned long n = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (serial++ << 20);
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(n);
      n = n * 6364136223846793005UL + 1442695040888963407UL;
    }
  }
  std::string part;
  for (const unsigned char b : bytes) part += kAlphabet[b % (sizeof kAlphabet - 1)];
  return part;
}

}  // namespace temporaries

void removeTemporariesOnSignals() {
  for (const int sig : kEndingSignals) {
    struct sigaction old{};
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction act{};
    act.sa_handler = onEndingSignal;
    sigemptyset(&act.sa_mask);
    // One clean-up at a time: the other ending signals wait until the program ends.
    for (const int other : kEndingSignals) sigaddset(&act.sa_mask, other);
    ::sigaction(sig, &act, nullptr);
  }
}

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void removeLeftoversOfEndedRuns(const std::vector<std::string>& folders) {
  forEachLeftover(temporaryFolder(), temporaries::scratchProcess, [](const std::string& path, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) removeTree(path);
  });
  // Each folder once, however it is named.
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const std::string& folder : folders) {
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !seen.insert({st.st_dev, st.st_ino}).second)
      continue;
    forEachLeftover(folder, temporaries::replacementProcess, [](const std::string& path, const struct stat& entry) {
      if (S_ISREG(entry.st_mode)) ::unlink(path.c_str());
    });
  }
}

}  // namespace koordel

#endif  // !_WIN32
