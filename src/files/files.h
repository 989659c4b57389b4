#pragma once
// File operations of the actions: existence, erasing, byte copy and whole-file reading
// for the text panes. Includes the rest of the file layer: descriptors, sources and
// sinks, file replacement and scratch files.
#include <cstdint>
#include <limits>
#include <string>

#include "files/descriptor.h"
#include "files/replace.h"
#include "files/scratch.h"

namespace koordel {

// True for an existing file that is not a directory.
bool fileExists(const std::string& path);
// Erases a file; a Failure of the system error's kind when it cannot be.
void eraseFile(const std::string& path);

// Copies `from` byte for byte over `to`, which is replaced as replaceFile does; a new
// `to` gets no more access than `from`. Opening `from` is tried three times, 10 ms
// apart, then UnableToOpen; RefusedFile when it is no regular file; UnableToCreate when
// `to` cannot be created, UnableToWrite when a write to it falls short.
void copyFile(const std::string& from, const std::string& to);

// Whole-file reading for a text pane; UnableToOpen when it cannot be opened. A file
// that is not regular (a folder, a device, a FIFO) is refused before it is read, and so
// is one of more than `limit` bytes: RefusedFile.
std::string readWholeFile(const std::string& path,
                          std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

}  // namespace koordel
