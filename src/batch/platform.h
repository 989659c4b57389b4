#pragma once
// What the command asks of the system beyond the file layer, in one place for Linux and
// Windows: what a name or a descriptor is, whether a terminal is there, the standard
// descriptors, and the command line as UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace koordel::batch {

enum class FileKind {
  Regular,
  Folder,
  NullDevice,  // /dev/null, NUL: ends at once
  Terminal,    // only for an open descriptor; a terminal's name is a Device
  Device,      // any other device: may never end, or be no list at all
  Socket,
  Pipe,        // a pipe or a FIFO
};

struct FileSeen {
  FileKind kind = FileKind::Regular;
  std::uint64_t size = 0;  // for a Regular file
};

// What `path` leads to, links followed, without opening it; nullopt when there is
// nothing or the system does not say.
std::optional<FileSeen> seenAt(const std::string& path);
// What the open descriptor `fd` is; nullopt, errno set, when the system does not say.
std::optional<FileSeen> seenOn(int fd);

// A terminal (on Windows a console) on the descriptor `fd`.
bool isTerminal(int fd);
// The width in columns of the terminal on `fd`; 0 when it does not say.
unsigned columnsOf(int fd);

// Called first in main. A closed standard descriptor would be taken by the next file
// opened, and a list would then be written where the output should go: each is opened
// on the null device instead. On Windows the three also pass bytes as they are (no
// CR LF), and a console shows the messages' UTF-8 for the run.
void keepStandardDescriptors();
// True when the standard descriptor `fd` (0, 1 or 2) was closed as the program started,
// before keepStandardDescriptors put the null device there: a list read from it would
// be empty, and one written to it lost.
bool wasClosed(int fd);

// The arguments after the program's name, as UTF-8. On Windows they are taken from the
// system's UTF-16 command line, and a FILE pattern with * or ? (which no Windows name
// holds) is expanded there, as a shell on Linux would: the names it matches in its
// folder, sorted; a pattern that matches nothing stays as it is.
std::vector<std::string> commandLine(int argc, char** argv);
// True for a FILE that is a pattern commandLine left as it was, matching nothing: on
// Windows any with * or ?. On Linux the shell expands patterns, and a name may hold
// either.
bool isUnmatchedPattern(const std::string& file);

}  // namespace koordel::batch
