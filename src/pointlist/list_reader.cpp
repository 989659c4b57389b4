/*
 * Reads a list strictly forward, each call taking up where the last one left the shared reader.
 */
#include "pointlist/list_reader.h"

namespace koordel {

ListReader::ListReader(TextReader& in) : in_(in), count_(in.readWholeNumber()) { in_.skipLine(); }

bool ListReader::next(Point& p) {
  if (in_.atEnd()) return false;
  p.name = in_.readNameField();
  p.x = in_.readNumber();
  p.y = in_.readNumber();
  p.z = in_.readNumber();
  in_.skipLine();
  return true;
}

std::string trimmedName(std::string_view field) {
  std::size_t b = 0, e = field.size();
  while (b < e && static_cast<unsigned char>(field[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(field[e - 1]) <= 32) --e;
  // For a field of blanks only, b meets e and the result is empty.
  return std::string(field.substr(b, e - b));
}

}  // namespace koordel
