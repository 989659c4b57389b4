/*
 * Reads a point list front to back: construction takes the count line, then each next() one point,
 * from a TextReader that must outlive the ListReader.
 */
#include "formats/list_reader.h"

#include "formats/layout.h"
#include "formats/scan.h"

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
  // Unsigned casts keep bytes above 127 from comparing as blanks where char is signed.
  std::size_t b = 0, e = field.size();
  while (b < e && static_cast<unsigned char>(field[b]) <= kLastBlank) ++b;
  while (e > b && static_cast<unsigned char>(field[e - 1]) <= kLastBlank) --e;
  return std::string(field.substr(b, e - b));
}

// "P1 1 2 3" gives false: the name field takes all eight bytes.
bool listReaderReadsAlone(std::string_view line) {
  // A token never reaches past the next blank, so three words give the three numbers.
  return detail::isOneLine(line) && line.size() > kNameField && detail::wordsIn(line.substr(kNameField)) >= 3;
}

}  // namespace koordel
