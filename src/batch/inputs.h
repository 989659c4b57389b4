#pragma once
// What the commands take in: the FILEs of a road, less what an earlier road wrote, and
// for an export the lists that order and convert write, nothing else.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/progress.h"
#include "files/bytes.h"

namespace koordel::batch {

// The FILEs of a road to work on, in their order. Run again over `*.txt`, a road would
// take the converted lists it wrote the first time for raw lists and convert them once
// more, so with `skipOutputs` a FILE named like one of its outputs is left out, with a
// warning on standard error that names its catalogue, where that catalogue is a FILE
// too or is there beside it; with no catalogue, a FILE is a catalogue whatever its name.
// A FILE that leads to a file taken already, under another name or the same, is left
// out as well, with a warning.
std::vector<std::string> roadInputs(const std::vector<std::string>& files, bool skipOutputs, Progress& progress);

// A line as a message quotes it: its start, in double quotes, with control bytes made
// visible ("\t", "\x0C") and a quote or backslash behind a backslash.
std::string quotedLine(std::string_view line);

// The first line of a list that is not as order or convert writes it.
struct Misfit {
  long line = 0;     // 1-based, the count line being line 1
  std::string what;  // what is wrong, for after "FILE:LINE: "
};

// Reads `list`, the pane copy of a list, up to the first line that is not in the fixed
// columns that its count line promises: an ordered list's count line is five blanks and
// the number, its point lines the name field and X, Y, Z right-aligned in 11, 12 and 8
// bytes; a converted list's count line is the number alone, its numbers right-aligned
// in 14, 14 and 10. A number wider than its field counts as written whole, as the
// writers do. Stops at a Ctrl-Z, which ends the list for every reader.
std::optional<Misfit> firstMisfit(ByteSource& list);

}  // namespace koordel::batch
