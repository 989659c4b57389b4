/*
 * Appends the XML of one sheet row to a caller's string, so the rows of a batch share one buffer.
 * appendRow lays out the row and its cells, leaving the name to appendCellText and the three
 * values to appendNumber. Nothing is kept between calls, so threads can make rows at once, each in
 * a string of its own.
 */
#include "export/xlsx_rows.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace koordel::xlsx {

namespace {

// `<c r="B2" s="3"`: the cell of `column` in the row, with its format.
void appendCellStart(std::string& out, char column, std::string_view row, int style) {
  out += "<c r=\"";
  out += column;
  out += row;
  out += "\" s=\"";
  // One digit only, so `style` must stay within 0 to 9.
  out += static_cast<char>('0' + style);
  out += '"';
}

}  // namespace

void appendNumber(std::string& out, double v) {
  char text[32];
  // The longest result, such as "-1.234567890123456e-308", takes 23 characters, so 32 hold any
  // value.
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 16);
  // printf's %G writes its exponent with a capital E; the digits are the same.
  for (char* p = text; p != r.ptr; ++p)
    if (*p == 'e') *p = 'E';
  out.append(text, r.ptr);
}

bool appendCellText(std::string& out, std::string_view text) {
  text = text.substr(0, text.find('\0'));
  // `out` already holds the row so far; the blank test below must look at this cell's text only.
  const std::size_t start = out.size();
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\t':
      case '\n':
        out += c;
        break;
      default:
        // Plain char may be signed: without the cast, UTF-8 bytes from 0x80 up would be negative
        // and taken for control bytes. Byte 31 gives 31 >> 4 = 1 and 31 & 15 = 15, so "_x001F_".
        if (const auto b = static_cast<unsigned char>(c); b < 32) {
          out += "_x00";
          out += kHex[b >> 4];
          out += kHex[b & 15];
          out += '_';
        } else {
          out += c;
        }
    }
  }
  if (out.size() == start) return false;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  return blank(out[start]) || blank(out.back());
}

void appendRow(std::string& out, std::uint32_t row, std::string_view name, double x, double y, double z) {
  char digits[16];
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, row);
  const std::string_view number(digits, static_cast<std::size_t>(r.ptr - digits));
  out += "<row r=\"";
  out += number;
  out += "\">";
  if (!name.empty()) {
    appendCellStart(out, 'A', number, kTextStyle);
    if (name.front() == '\0') {
      // An empty C string: libxlsxwriter writes a blank cell that keeps its format.
      out += "/>";
    } else {
      out += " t=\"inlineStr\"><is><t";
      // Whether the attribute is needed shows only once the text is written, so its place after
      // "<t" is kept, as an index because appending may move the buffer.
      const std::size_t mark = out.size();
      out += '>';
      if (appendCellText(out, name)) out.insert(mark, " xml:space=\"preserve\"");
      out += "</t></is></c>";
    }
  }
  const double values[] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    appendCellStart(out, static_cast<char>('B' + i), number, kNumberStyle);
    out += "><v>";
    appendNumber(out, values[i]);
    out += "</v></c>";
  }
  out += "</row>";
}

}  // namespace koordel::xlsx
