// The record in a lock file where the file system has no locks, the same on Linux and
// Windows; each system tells its host, its process ids and their start in lock.cpp and
// lock_win.cpp.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <thread>

#include "files/descriptor.h"
#include "files/lock.h"
#include "files/lock_parts.h"

namespace koordel {

namespace {

std::atomic<bool> pretendNoLocks{false};

// The next word of `text` from `at`, which it moves past the word and one blank.
std::string_view nextWord(std::string_view text, std::size_t& at) {
  if (at >= text.size()) return {};
  const std::size_t end = std::min(text.find(' ', at), text.size());
  const std::string_view word = text.substr(at, end - at);
  at = end + 1;
  return word;
}

}  // namespace

void pretendFileSystemWithoutLocks(bool on) { pretendNoLocks = on; }

namespace locking {

bool locksFail() { return pretendNoLocks; }

std::string textOf(const Record& r) { return std::to_string(r.pid) + " " + r.host + " " + r.start + "\n"; }

std::optional<Record> recordIn(std::string_view text) {
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = text.substr(0, end);
  std::size_t at = 0;
  const std::string_view pid = nextWord(line, at);
  Record r;
  r.host = std::string(nextWord(line, at));
  r.start = std::string(at < line.size() ? line.substr(at) : std::string_view());
  const auto [stop, error] = std::from_chars(pid.data(), pid.data() + pid.size(), r.pid);
  // A line that is whole but no record: not this program's, and holding nothing.
  if (error != std::errc() || stop != pid.data() + pid.size() || r.host.empty() || r.start.empty()) return Record{};
  return r;
}

Record ownRecord() {
  const std::uint64_t pid = ownProcess();
  return Record{pid, hostName(), startOf(pid)};
}

std::optional<Record> recordOf(int fd) {
  const auto until = std::chrono::steady_clock::now() + kRecordPatience;
  for (;;) {
    char buf[512];
    const ssize_t got = readSome(fd, buf, sizeof buf, 0);
    if (got > 0)
      if (auto record = recordIn(std::string_view(buf, static_cast<std::size_t>(got)))) return record;
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

Holder holderOf(const Record& r) {
  if (r.pid == 0) return Holder::Gone;
  if (r.host != hostName()) return Holder::Elsewhere;
  const std::string start = startOf(r.pid);
  if (start.empty()) return Holder::Gone;
  // The id taken by another process since.
  if (start != "-" && r.start != "-" && start != r.start) return Holder::Gone;
  return Holder::Running;
}

}  // namespace locking

}  // namespace koordel
