#include "engine/plain_lines.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "convert/convert_list.h"
#include "export/akt.h"
#include "export/csv.h"
#include "export/dxf.h"
#include "formats/layout.h"
#include "formats/numbers.h"
#include "formats/ordered_line.h"

namespace koordel::engine {

namespace {

bool isBlankByte(char c) { return static_cast<unsigned char>(c) <= kLastBlank; }

// Hands each word of `line` from `from` on to `take`, for as long as it wants more (it
// says false once it has enough); false where a CR comes first, a lone CR, which would
// end a line of its own.
template <class Take>
bool forWords(std::string_view line, std::size_t from, Take&& take) {
  for (std::size_t i = from; i < line.size();) {
    if (isBlankByte(line[i])) {
      if (line[i] == '\r') return false;
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < line.size() && !isBlankByte(line[i])) ++i;
    if (!take(line.substr(start, i - start))) return true;
  }
  return true;
}

// A number token of a point line as the ordered list writes it and reads it back.
struct Number {
  double value = 0.0;  // as read from the raw list, and from the ordered list alike
  char text[24];       // with 3 decimals, as the ordered list writes it
  std::size_t size = 0;
  std::string_view shown() const { return {text, size}; }
};

// Reads `token` as the lists read numbers, and its text with 3 decimals, the value only
// when it is wanted (a token of another form gives it all the same); `readBack` gives
// the value of that text read back, as a converted list reads the ordered list
// that ordering wrote. A token of 3 decimals gives the same value both ways for
// magnitudes below 10^12, where 15 significant digits reach the third decimal and a
// double's step is far below a thousandth; beyond that, false, and the exact way.
bool readNumber(std::string_view token, Number& n, bool readBack, bool valueWanted = true) {
  // The common token, "-123.456": the whole thousandths are the number read exactly.
  std::size_t i = 0;
  const bool negative = !token.empty() && token[0] == '-';
  if (!token.empty() && (token[0] == '-' || token[0] == '+')) ++i;
  const std::size_t digits = i;
  std::uint64_t whole = 0;
  while (i < token.size() && token[i] >= '0' && token[i] <= '9' && i - digits < 12)
    whole = whole * 10 + static_cast<std::uint64_t>(token[i++] - '0');
  if (i > digits && i + 4 == token.size() && token[i] == '.' && token[i + 1] >= '0' && token[i + 1] <= '9' &&
      token[i + 2] >= '0' && token[i + 2] <= '9' && token[i + 3] >= '0' && token[i + 3] <= '9') {
    whole = whole * 1000 + static_cast<std::uint64_t>((token[i + 1] - '0') * 100 + (token[i + 2] - '0') * 10 +
                                                      (token[i + 3] - '0'));
    if (valueWanted) {
      static const Extended kThousand = Extended::of(std::uint64_t{1000});
      const double v = (Extended::of(whole) / kThousand).toDouble();
      n.value = negative ? -v : v;
    }
    // The text of the same thousandths: leading zeros go, the sign stays, even on zero.
    // Mostly that is the token itself: no plus sign, and no leading zero before a digit.
    if (token[0] != '+' && !(token[digits] == '0' && i - digits > 1)) {
      std::memcpy(n.text, token.data(), token.size());
      n.size = token.size();
      return true;
    }
    char* end = n.text + sizeof n.text;
    char* p = end;
    for (int k = 0; k < 3; ++k, whole /= 10) *--p = static_cast<char>('0' + whole % 10);
    *--p = '.';
    do *--p = static_cast<char>('0' + whole % 10); while ((whole /= 10) != 0);
    if (negative) *--p = '-';
    n.size = static_cast<std::size_t>(end - p);
    std::memmove(n.text, p, n.size);
    return true;
  }
  if (token.size() > kMaxToken) return false;  // a reader takes it for more than one
  const NumberRead got = readNumberToken(token);
  if (got.error != NumberError::None || !(std::fabs(got.value) < 1e12)) return false;
  const Fixed3 fixed(got.value);
  const std::string_view shown = fixed.text();
  const std::optional<double> back = readBack ? parseNumber(shown) : std::optional<double>(got.value);
  if (!back || shown.size() > sizeof n.text) return false;
  n.value = *back;
  n.size = shown.size();
  std::memcpy(n.text, shown.data(), shown.size());
  return true;
}

}  // namespace

bool orderPlainLines(std::string_view block, bool first, const Transform* t, std::string& out, std::int32_t& count,
                     bool wholeLetters, NameCuts* cuts) {
  out.clear();
  count = 0;
  if (block.find('"') != std::string_view::npos || block.find(kCtrlZ) != std::string_view::npos) return false;
  out.reserve(block.size() * 5 / 2);  // a converted line is at most about twice its raw line
  if (first) {
    const std::size_t end = block.find('\n');
    if (end == std::string_view::npos || block.substr(0, end).find('\r') < end - 1) return false;
    block.remove_prefix(end + 1);  // the count line
  }
  std::vector<std::string_view> words;
  std::string field;  // the name field of a converted line
  while (!block.empty()) {
    std::size_t end = block.find('\n');
    std::string_view line = block.substr(0, end);
    block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    words.clear();
    if (!forWords(line, 0, [&words](std::string_view w) {
          words.push_back(w);
          return true;
        }))
      return false;
    if (words.empty()) continue;
    if (words.size() < 3) return false;
    // Reversed, the last word comes first: Z, Y, X, then the rest is the name.
    Number x, y, z;
    const std::size_t n = words.size();
    // Only a conversion wants the values of X and Y; Z and the ordered list, the text.
    if (!readNumber(words[n - 3], x, true, t) || !readNumber(words[n - 2], y, true, t) ||
        !readNumber(words[n - 1], z, true, false))
      return false;
    // Read back by columns, Y and Z need a blank before them.
    if (y.size >= static_cast<std::size_t>(kOrderedYWidth) || z.size >= static_cast<std::size_t>(kOrderedZWidth))
      return false;
    // The name: the other words, last first, one blank apart; one byte more than the
    // field tells whether and where it is cut.
    constexpr std::size_t kLooked = kNameField + 1;
    char name[kLooked];
    std::size_t named = 0;
    for (std::size_t k = n - 3; k-- > 0 && named < kLooked;) {
      if (k != n - 4) name[named++] = ' ';
      for (std::size_t j = 0; j < words[k].size() && named < kLooked; ++j) name[named++] = words[k][j];
    }
    const std::size_t at = out.size();  // where the line's name field goes
    bool cut;
    if (t) {
      field.clear();
      cut = appendNameField(field, std::string_view(name, named), wholeLetters);
      const PlanePoint q = apply(*t, x.value, y.value);
      appendConvertedLine(out, field, Fixed3(q.x).text(), Fixed3(q.y).text(), z.shown());
    } else {
      cut = appendOrderedLine(out, std::string_view(name, named), x.shown(), y.shown(), z.shown(), wholeLetters);
    }
    if (cut && cuts) cuts->add(std::string_view(out).substr(at, kNameField));
    ++count;
  }
  return true;
}


namespace {

// The lines of a list read by the list reader (the count line first when `first`),
// each line in one pass: `head` writes what the count gives, `line` what a point line
// gives, its line end too; false when a line is not in the fixed columns with numbers
// that read, or the list holds a lone CR or a Ctrl-Z. `values` when `line` wants the
// values of X and Y.
template <class Head, class Line>
bool readPlainLines(std::string_view block, bool first, bool values, std::string& out, Head&& head, Line&& line) {
  out.clear();
  if (block.find(kCtrlZ) != std::string_view::npos) return false;
  out.reserve(block.size() * 3);  // a drawing's record is about three times its line
  if (first) {
    // The count is the first word of the count line, as the list reader reads it.
    const std::size_t end = block.find('\n');
    if (end == std::string_view::npos || block.substr(0, end).find('\r') < end - 1) return false;
    std::string_view text = block.substr(0, end);
    std::size_t from = 0;
    while (from < text.size() && isBlankByte(text[from])) ++from;
    std::size_t to = from;
    while (to < text.size() && !isBlankByte(text[to])) ++to;
    const std::optional<std::int32_t> count = parseWholeNumber(text.substr(from, to - from));
    if (from == to || to - from > kMaxToken || !count) return false;
    head(out, *count);
    block.remove_prefix(end + 1);
  }
  std::string_view words[3];
  while (!block.empty()) {
    std::size_t end = block.find('\n');
    std::string_view text = block.substr(0, end);
    block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    // The name field by position, then X, Y and Z; what follows Z goes unread.
    if (text.size() <= kNameField || text.substr(0, kNameField).find('\r') != std::string_view::npos) return false;
    std::size_t found = 0;
    if (!forWords(text, kNameField, [&](std::string_view w) {
          words[found++] = w;
          return found < 3;
        }))
      return false;
    Number x, y, z;
    if (found < 3 || !readNumber(words[0], x, false, values) || !readNumber(words[1], y, false, values) ||
        !readNumber(words[2], z, false, false))
      return false;
    line(out, text.substr(0, kNameField), x, y, z);
  }
  return true;
}

}  // namespace

bool convertPlainLines(std::string_view block, bool first, const Transform& t, std::string& out) {
  return readPlainLines(
      block, first, true, out, [](std::string& o, std::int32_t count) { o += convertedCountLine(count); },
      [&t](std::string& o, std::string_view name, const Number& x, const Number& y, const Number& z) {
        const PlanePoint q = apply(t, x.value, y.value);
        appendConvertedLine(o, name, Fixed3(q.x).text(), Fixed3(q.y).text(), z.shown());
      });
}

bool exportPlainLines(ExportFormat format, std::string_view block, bool first, std::string& out) {
  switch (format) {
    case ExportFormat::Csv:
      return readPlainLines(
          block, first, false, out, [](std::string& o, std::int32_t count) { o += csvCountLine(count); },
          [](std::string& o, std::string_view name, const Number& x, const Number& y, const Number& z) {
            appendCsvLine(o, name, x.shown(), y.shown(), z.shown());
          });
    case ExportFormat::Akt:
      // The count is read only to get past its line; two empty lines stand for it.
      return readPlainLines(
          block, first, false, out, [](std::string& o, std::int32_t) { o += kAktHead; },
          [](std::string& o, std::string_view, const Number& x, const Number& y, const Number&) {
            appendAktLine(o, x.shown(), y.shown());
          });
    case ExportFormat::Dxf:
      break;
  }
  return false;
}

bool drawingPlainLines(std::string_view block, bool first, std::string* inserts, std::string* texts, bool utf8) {
  std::string none;
  if (texts) {
    texts->clear();
    texts->reserve(block.size() * 3);
  }
  return readPlainLines(
      block, first, false, inserts ? *inserts : none, [](std::string&, std::int32_t) {},
      [inserts, texts, utf8](std::string& o, std::string_view name, const Number& x, const Number& y, const Number&) {
        if (inserts) appendDxfInsert(o, x.shown(), y.shown());
        if (texts) appendDxfText(*texts, name, x.shown(), y.shown(), utf8);
      });
}

namespace {

// pointLines, byte by byte.
std::optional<std::int32_t> pointLinesByBytes(std::string_view block, bool first) {
  std::int32_t count = 0;
  bool filled = false;
  bool counting = !first;
  for (const char c : block) {
    if (c == '\n' || c == '\r') {
      if (counting && filled) ++count;
      filled = false;
      counting = true;
    } else if (c == kCtrlZ) {
      return std::nullopt;
    } else if (static_cast<unsigned char>(c) > kLastBlank) {
      filled = true;
    }
  }
  if (counting && filled) ++count;
  return count;
}

}  // namespace

// Counted without a loop that stops at every line where every CR is that of a CR LF and
// every line after the first starts with a byte above a blank: each LF that a byte
// follows starts a point line then. Any other block is counted byte by byte.
std::optional<std::int32_t> pointLines(std::string_view block, bool first) {
  if (block.find(kCtrlZ) != std::string_view::npos) return std::nullopt;
  if (block.empty()) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(block.data());
  const std::size_t n = block.size();
  std::size_t starts = 0, blankStarts = 0, crs = b[n - 1] == '\r', pairs = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const bool lf = b[i] == '\n';
    starts += lf & (b[i + 1] > kLastBlank);
    blankStarts += lf & (b[i + 1] <= kLastBlank);
    crs += b[i] == '\r';
    pairs += (b[i] == '\r') & (b[i + 1] == '\n');
  }
  if (blankStarts != 0 || crs != pairs || (!first && b[0] <= kLastBlank)) return pointLinesByBytes(block, first);
  return static_cast<std::int32_t>(starts + (first ? 0 : 1));
}

}  // namespace koordel::engine
