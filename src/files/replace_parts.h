#pragma once
// What replacing a file does alike on Linux and on Windows (replace.cpp), and the steps
// that each system takes its own way (replace_posix.cpp, replace_win.cpp). Only for
// those files.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "files/cleanup.h"
#include "files/descriptor.h"
#include "files/replace.h"

namespace koordel::replacing {

// How much of the target's name the new file's name keeps at most: with the dot, the
// tag, the process id and the random part it stays within the 255 bytes a name may
// have. Less where the file system takes shorter names, or the path would grow too long.
inline constexpr std::size_t kKeptName = 200;
// The letters of the random part that ends the new file's name.
inline constexpr std::size_t kRandomLetters = 6;

// What the new file's name adds to the part kept of the target's: "." before it, then
// ".koordel-PID-" and the random part.
std::string newNameTail();
inline std::size_t newNameOverhead() { return 1 + newNameTail().size() + kRandomLetters; }

// Writes the new file `fd`, named `temp` and listed by `mark`, beside `target`, and puts
// it in the target's place on commit. Failures name `shownName`.
std::unique_ptr<Replacement> newFileBeside(Fd fd, std::string temp, Temporary mark, std::string target,
                                           const std::string& shownName, std::function<void()> beforeCommit);

// Writes a device or a FIFO as the bytes come: there is no file to keep whole.
std::unique_ptr<Replacement> streamed(Fd fd, const std::string& shownName);

// Each system's own, in replace_posix.cpp and replace_win.cpp:
// Every byte of `fd` on the disk; false, errno set, when the system says they are not.
bool syncToDisk(int fd);
// The new file `temp` in the place of `target`; false, errno set, when it could not be
// put there, and then the target is as it was.
bool putInPlace(const std::string& temp, const std::string& target);
// Erases the new file `temp`, closed, that did not take the target's place.
void eraseNew(const std::string& temp) noexcept;

}  // namespace koordel::replacing
