// The list of temporaries and the making of their names, the same on Linux and Windows.
// What each system removes, and how its handler comes to be called, is in
// cleanup_posix.cpp and cleanup_win.cpp.
#include "files/cleanup.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "files/cleanup_parts.h"

namespace koordel {

namespace temporaries {

namespace {

// The list of temporaries, fixed in size so that a signal handler can walk it: nothing
// in a handler may allocate or take a lock. A slot is taken by one thread at a time
// through its state, and the handler claims a slot before it reads its path, so that
// no path is read while it is being written.
enum SlotState : int { kFree = 0, kFilling = 1, kInUse = 2, kClaimed = 3 };

struct Slot {
  std::atomic<int> state{kFree};
  bool folder = false;
  char path[kPathBytes] = {};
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

// A making of a temporary, counted while it lasts.
class Making {
 public:
  Making() {
    making.fetch_add(1);
    ++makingHere;
    // The program is ending: nothing new is made any more.
    if (ending.load()) waitForEver();
  }
  ~Making() {
    --makingHere;
    making.fetch_sub(1);
  }
  Making(const Making&) = delete;
  Making& operator=(const Making&) = delete;
};

}  // namespace

int list(const std::string& absolute, bool folder) noexcept {
  if (absolute.empty() || absolute.size() >= kPathBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slots[i].path, absolute.c_str(), absolute.size() + 1);
    slots[i].folder = folder;
    slots[i].state.store(kInUse);
    return i;
  }
  return -1;
}

void removeAll() noexcept {
  ending.store(true);
  // Bounded: a thread stopped for good in the middle of its making (a debugger) must
  // not keep the program from ending.
  for (int waited = 0; making.load() > makingHere && waited < 500; ++waited) waitAMoment();
  for (Slot& s : slots) {
    int expected = kInUse;
    if (!s.state.compare_exchange_strong(expected, kClaimed)) continue;
    removeListed(s.path, s.folder);
  }
}

std::uint64_t taggedProcess(std::string_view rest) {
  const auto dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 10) return 0;
  const std::string_view digits = rest.substr(0, dash);
  const std::string_view random = rest.substr(dash + 1);
  if (random.size() != 6) return 0;
  for (char c : random)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return 0;
  std::uint64_t pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return pid;
}

std::uint64_t replacementProcess(std::string_view name) {
  const std::string tag = std::string(".") + kTemporaryTag;
  const auto at = name.rfind(tag);
  if (name.size() < 2 || name.front() != '.' || at == 0 || at == std::string_view::npos) return 0;
  return taggedProcess(name.substr(at + tag.size()));
}

std::uint64_t scratchProcess(std::string_view name) {
  const std::string_view tag = kTemporaryTag;
  if (name.substr(0, tag.size()) != tag) return 0;
  return taggedProcess(name.substr(tag.size()));
}

}  // namespace temporaries

Temporary& Temporary::operator=(Temporary&& other) noexcept {
  if (this != &other) {
    forget();
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

void Temporary::forget() noexcept {
  if (slot_ < 0) return;
  int expected = temporaries::kInUse;
  // A slot that the handler has claimed is left to it: the program is ending.
  temporaries::slots[slot_].state.compare_exchange_strong(expected, temporaries::kFree);
  slot_ = -1;
}

Temporary makeTemporary(const std::string& stem, bool folder, const std::function<bool(const std::string&)>& make,
                        std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = stem + temporaries::randomPart();
    const temporaries::Making making;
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

}  // namespace koordel
