/*
 * Lays out an ordered list's lines in fixed columns; a point line starts with the name field and
 * returns its cut flag.
 */
#include "formats/ordered_line.h"

#include "formats/layout.h"
#include "formats/numbers.h"

namespace koordel {

std::string orderedCountLine(std::int32_t count) {
  return std::string(kCountIndent) + std::to_string(count) + "\r\n";
}

bool appendNameField(std::string& out, std::string_view name, bool wholeLetters) {
  const bool cut = name.size() > kNameField;
  // With wholeLetters, "A" and four two-byte letters make nine bytes: name[8] is a continuation
  // byte, so keep drops to 7 and one blank pads.
  std::size_t keep = cut ? kNameField : name.size();
  // Where the cut falls on a continuation byte, the letter it belongs to goes whole.
  if (cut && wholeLetters)
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  appendText(out, name.substr(0, keep), kNameWidth);
  return cut;
}

bool appendOrderedLine(std::string& out, std::string_view name, std::string_view x, std::string_view y,
                       std::string_view z, bool wholeLetters) {
  const bool cut = appendNameField(out, name, wholeLetters);
  // No separator is added: "1234567.000" fills all 11 columns and touches the name.
  appendText(out, x, kOrderedXWidth);
  appendText(out, y, kOrderedYWidth);
  appendText(out, z, kOrderedZWidth);
  out += "\r\n";
  return cut;
}

}  // namespace koordel
