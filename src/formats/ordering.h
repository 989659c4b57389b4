#pragma once
// Ordering of a raw list: the word reversal of every non-empty line (so that the three
// numbers come first), then the fixed-column layout of each reversed line, under a
// count line with the number of lines reversed.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "formats/ordered_line.h"
#include "formats/ordering_notes.h"
#include "formats/text_reader.h"
#include "formats/text_writer.h"

namespace koordel {

// The words of `line` in reverse order, joined by single blanks. Bytes up to 32
// separate words; a word that begins with a double quote runs to the next single
// double quote and may hold blanks ("" inside stands for one quote). Words holding a
// byte up to 32 or a quote are written quoted, inner quotes doubled.
std::string reverseWords(std::string_view line);

// True for a raw point line (without its line end) that ordering reads by itself:
// reading it, whatever line follows, takes nothing from the next line (the point reads,
// or fails, within it). That is three words at least, none quoted, since a double quote
// may join words; no lone CR, which would end a line of its own inside it, and no
// Ctrl-Z. False says only that reading may go on into the next line.
bool orderingReadsAlone(std::string_view line);

// True for a line that ordering would read as a point, were it not the first: its last
// three words read as numbers.
bool readsAsPoint(std::string_view line);

// Where the reversed list waits between the two steps of an ordering.
class OrderingScratch {
 public:
  // In memory, for lists that fit there.
  static OrderingScratch inMemory();
  // In the scratch file `path`, created or emptied, then read back. The file stays for
  // the caller to erase.
  static OrderingScratch inFile(const std::string& path);
  // In a store that the caller writes and reads by its own means: `create` gives the
  // writer of the reversed list, `open` afterwards a reader of what was written.
  OrderingScratch(std::function<TextWriter()> create, std::function<TextReader()> open);

 private:
  friend class ListOrdering;
  std::function<TextWriter()> create_;
  std::function<TextReader()> open_;
};

// The whole ordering of a raw list, in two steps, so that the ordered list may replace
// the raw one in its own file: the constructor reads the raw list to its end, and only
// then does write() want the output.
//
//   TextReader raw = TextReader::openFile(list);
//   ListOrdering ordering(raw, OrderingScratch::inFile(reversed));
//   raw.close();
//   TextWriter out = TextWriter::createFile(list);
//   ordering.write(out);
//   out.close();
class ListOrdering {
 public:
  // Reads `raw` to its end or a Ctrl-Z: its first line, the count line, is kept but
  // never parsed; every further line that is not empty once bytes below 33 are stripped
  // from both ends is reversed into the scratch store and counted.
  ListOrdering(TextReader& raw, OrderingScratch scratch);
  // The point count: the lines reversed, whether or not each turns into a point.
  std::int32_t count() const { return count_; }
  // Writes the ordered list to `out` (not closed): the count line, then one ordered
  // point line per reversed line. A line that does not read stops it with InvalidInput;
  // the lines before it are in `out` by then, to be closed as after success.
  void write(TextWriter& out) { write(out, notes_.utf8); }
  // The same, the names cut as in a list that is UTF-8 as a whole or not: for a part of
  // a larger list, which decides that for the whole.
  void write(TextWriter& out, bool wholeLetters);
  // What the reading found out, and the names that the writing cut (so far).
  const OrderingNotes& notes() const { return notes_; }

 private:
  OrderingScratch scratch_;
  std::int32_t count_ = 0;
  OrderingNotes notes_;
};

// True when ordering `list` gives `list` itself, byte for byte: an ordered list whose
// names have no blanks inside, say. Such a list keeps nothing of a raw list any more.
bool orderingLeavesUnchanged(std::string_view list);

// The building blocks of an ordering, for work that puts one together from pieces of a
// list.

// Every line of `in` followed by CR LF, up to the end or a Ctrl-Z. ListOrdering makes no
// such copy first: the word reversal reads the very same lines from the raw list.
void copyLines(TextReader& in, TextWriter& out);

// The first line behind five blanks, then the word reversal of every line that is not
// empty once bytes below 33 are stripped from both ends. Returns the number of lines
// reversed, the point count. `notes`, when given, gets whether the lines are UTF-8 and
// whether the first one reads as a point.
std::int32_t reverseLines(TextReader& in, TextWriter& out, OrderingNotes* notes = nullptr);

// Over a reversed list: skips its first line, writes the count line, then one ordered
// point line per reversed line (Z, Y, X, then the rest of the line as the name, its field
// by appendNameField with `wholeLetters`). A line that does not read stops it with the
// failure; the lines before it are written. `cuts`, when given, gets the cut names.
void writeOrderedLines(TextReader& reversed, TextWriter& out, std::int32_t count, bool wholeLetters,
                       NameCuts* cuts = nullptr);

}  // namespace koordel
