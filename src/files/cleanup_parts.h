#pragma once
// The list of temporaries and the names they are made under, which Linux and Windows
// keep alike (cleanup.cpp), and what each system does its own way for them
// (cleanup_posix.cpp, cleanup_win.cpp). Only for those files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace koordel::temporaries {

// UTF-8 bytes of a full path with its ending 0, as many as Linux allows (PATH_MAX): far
// beyond the 260 UTF-16 units that Windows takes without long-path support. A longer
// path is left to the next run.
inline constexpr std::size_t kPathBytes = 4096;

// Puts the full path `absolute` on the list; its slot, or -1 when the path is too long
// or the list is full.
int list(const std::string& absolute, bool folder) noexcept;

// Removes every temporary on the list, once the makings under way on other threads
// have their names listed; from then on nothing new is made. For the handler that ends
// the program: it neither allocates nor takes a lock, but for what removeListed does.
void removeAll() noexcept;

// The process id in a temporary's name, as far as the name tells it: 0 when the name is
// not of the form this program makes. Whether such a process may exist at all (its
// range) is the system's to say.
// "PID-XXXXXX", what follows the tag.
std::uint64_t taggedProcess(std::string_view rest);
// ".NAME.koordel-PID-XXXXXX"
std::uint64_t replacementProcess(std::string_view name);
// "koordel-PID-XXXXXX"
std::uint64_t scratchProcess(std::string_view name);

// Each system's own, in cleanup_posix.cpp and cleanup_win.cpp:
// A wait of about a millisecond, safe in a signal handler.
void waitAMoment() noexcept;
// Never returns: the thread waits until the program ends.
[[noreturn]] void waitForEver() noexcept;
// Removes the listed temporary `path`: a file, or a folder with what is in it.
void removeListed(const char* path, bool folder) noexcept;
// 6 random letters or digits.
std::string randomPart();

}  // namespace koordel::temporaries
