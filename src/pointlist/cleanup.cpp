#include "pointlist/cleanup.h"

// Windows: cleanup_win.cpp, with a console control handler for the signals.
#ifndef _WIN32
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
#include <cstring>
#include <ctime>
#include <set>
#include <string_view>
#include <utility>

namespace koordel {

namespace {

// The list of temporaries, fixed in size so that a signal handler can walk it: nothing
// in a handler may allocate or take a lock. A slot is taken by one thread at a time
// through its state, and the handler claims a slot before it reads its path, so that
// no path is read while it is being written.
enum SlotState : int { kFree = 0, kFilling = 1, kInUse = 2, kClaimed = 3 };

struct Slot {
  std::atomic<int> state{kFree};
  bool folder = false;
  char path[PATH_MAX] = {};
};

constexpr int kSlots = 512;
Slot slots[kSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free slots");

// Temporaries being made, and whether a handler is clearing up: a thread that begins
// to make one once the handler has begun waits for the end; the handler waits until the
// makings under way (on other threads) have their names listed.
std::atomic<int> making{0};
std::atomic<bool> ending{false};
thread_local int makingHere = 0;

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

void removeAllTemporaries() {
  ending.store(true);
  // Bounded: a thread stopped for good in the middle of its making (a debugger) must
  // not keep the program from ending.
  const struct timespec tick = {0, 1000000};
  for (int waited = 0; making.load() > makingHere && waited < 500; ++waited) ::nanosleep(&tick, nullptr);
  for (Slot& s : slots) {
    int expected = kInUse;
    if (!s.state.compare_exchange_strong(expected, kClaimed)) continue;
    if (s.folder)
      removeFolderInHandler(s.path);
    else
      ::unlink(s.path);
  }
}

extern "C" void onEndingSignal(int sig) {
  removeAllTemporaries();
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

// The process id in a temporary's name, when what follows the tag is "PID-XXXXXX" as
// this program makes it; 0 when it is not.
pid_t taggedProcess(std::string_view rest) {
  const auto dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 10) return 0;
  const std::string_view digits = rest.substr(0, dash);
  const std::string_view random = rest.substr(dash + 1);
  if (random.size() != 6) return 0;
  for (char c : random)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return 0;
  long pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// The process is gone. One that lives under another user answers EPERM: it lives.
bool ended(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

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
    const pid_t pid = taggedIn(std::string_view(entry->d_name));
    if (pid != 0 && ended(pid)) found.push_back(folder + "/" + entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& path : found) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid()) leftover(path, st);
  }
}

// ".NAME.koordel-PID-XXXXXX"
pid_t replacementProcess(std::string_view name) {
  const std::string tag = std::string(".") + kTemporaryTag;
  const auto at = name.rfind(tag);
  if (name.size() < 2 || name.front() != '.' || at == 0 || at == std::string_view::npos) return 0;
  return taggedProcess(name.substr(at + tag.size()));
}

// "koordel-PID-XXXXXX"
pid_t scratchProcess(std::string_view name) {
  const std::string_view tag = kTemporaryTag;
  if (name.substr(0, tag.size()) != tag) return 0;
  return taggedProcess(name.substr(tag.size()));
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
  if (absolute.size() >= PATH_MAX) return;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slots[i].path, absolute.c_str(), absolute.size() + 1);
    slots[i].folder = folder;
    slots[i].state.store(kInUse);
    slot_ = i;
    return;
  }
}

Temporary& Temporary::operator=(Temporary&& other) noexcept {
  if (this != &other) {
    forget();
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

void Temporary::forget() noexcept {
  if (slot_ < 0) return;
  int expected = kInUse;
  // A slot that the handler has claimed is left to it: the program is ending.
  slots[slot_].state.compare_exchange_strong(expected, kFree);
  slot_ = -1;
}

namespace {

// A making of a temporary, counted while it lasts.
class Making {
 public:
  Making() {
    making.fetch_add(1);
    ++makingHere;
    if (ending.load()) {
      // The program is ending by a signal: nothing new is made any more.
      for (;;) ::pause();
    }
  }
  ~Making() {
    --makingHere;
    making.fetch_sub(1);
  }
  Making(const Making&) = delete;
  Making& operator=(const Making&) = delete;
};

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

}  // namespace

Temporary makeTemporary(const std::string& stem, bool folder, const std::function<bool(const std::string&)>& make,
                        std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = stem + randomPart();
    const Making making;
    Temporary listed(name, folder);
    if (make(name)) return listed;
    const int err = errno;
    // Not made, so not to be removed: the name may be another's.
    listed.forget();
    errno = err;
    if (err != EEXIST) return Temporary();
  }
  errno = EEXIST;
  return Temporary();
}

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
  forEachLeftover(temporaryFolder(), scratchProcess, [](const std::string& path, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) removeTree(path);
  });
  // Each folder once, however it is named.
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const std::string& folder : folders) {
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !seen.insert({st.st_dev, st.st_ino}).second)
      continue;
    forEachLeftover(folder, replacementProcess, [](const std::string& path, const struct stat& entry) {
      if (S_ISREG(entry.st_mode)) ::unlink(path.c_str());
    });
  }
}

}  // namespace koordel

#endif  // !_WIN32
