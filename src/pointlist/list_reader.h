#pragma once
// The one way every consumer reads an ordered or converted list: the count line, then
// per line the 8-byte name field, X, Y and Z, and the rest of the line skipped, up to
// the end of the input whatever the count says.
#include <cstdint>
#include <string>

#include "pointlist/text_reader.h"

namespace koordel {

struct Point {
  std::string name;  // the name field as read: up to 8 bytes, blanks included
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

}  // namespace koordel
