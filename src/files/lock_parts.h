#pragma once
// What the lock files of Linux and Windows (lock.cpp, lock_win.cpp) share where the file
// system has no locks: the record of the holder that the file holds then, and whether
// that holder still runs (lock_record.cpp). Only for those files.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace koordel::locking {

// One line, "PID HOST START": the holder's process id, its computer's name, and when the
// process started as its system tells it ("-" where it does not), so that an id that
// another process has taken since is not taken for the holder.
struct Record {
  std::uint64_t pid = 0;
  std::string host;
  std::string start;
};

std::string textOf(const Record& r);
// None while the line is not whole: its maker is writing it still, or ended before.
std::optional<Record> recordIn(std::string_view text);
// This process's record.
Record ownRecord();

enum class Holder {
  Running,    // the process runs on this computer
  Gone,       // it has ended: its lock file may be taken over
  Elsewhere,  // another computer's, which this one cannot ask
};
Holder holderOf(const Record& r);

// How long a lock file without a whole line is waited for, before its maker is taken to
// have ended while making it: far longer than writing one line takes.
inline constexpr std::chrono::milliseconds kRecordPatience{1000};
// The record in the open lock file `fd`, waited for while its maker may be writing it;
// none when it did not become whole in that time.
std::optional<Record> recordOf(int fd);

// True while the tests pretend that the file system has no locks.
bool locksFail();

// Each system's own, in lock.cpp and lock_win.cpp:
std::string hostName();
std::uint64_t ownProcess();
// When the process `pid` started, "-" where the system does not tell; empty when there
// is no such process.
std::string startOf(std::uint64_t pid);

}  // namespace koordel::locking
