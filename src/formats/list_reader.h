#pragma once
// The one way every consumer reads an ordered or converted list: the count line, then
// per line the name field (kNameField bytes), X, Y and Z, and the rest of the line
// skipped, up to the end of the input whatever the count says.
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/text_reader.h"

namespace koordel {

struct Point {
  std::string name;  // the name field as read: up to kNameField bytes, blanks included
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

class ListReader {
 public:
  // Reads the count and skips the rest of the count line.
  explicit ListReader(TextReader& in);
  std::int32_t count() const { return count_; }
  // The next point; false at the end of the input.
  bool next(Point& p);

 private:
  TextReader& in_;
  std::int32_t count_;
};

// The name field without the bytes 0 to 32 at both ends.
std::string trimmedName(std::string_view field);

// True for a point line (without its line end) that the list reader reads by itself:
// reading it as a point line, whatever line follows, takes nothing from the next line
// (the point reads, or fails, within it). That is a full name field, then three words;
// no lone CR, which would end a line of its own inside it, and no Ctrl-Z. False says
// only that reading may go on into the next line. Its pane copy reads alone too: the
// pane only ever widens bytes that are not UTF-8, which moves more of the line behind
// the name field, and adds no blanks.
bool listReaderReadsAlone(std::string_view line);

}  // namespace koordel
