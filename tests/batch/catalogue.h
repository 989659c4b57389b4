#pragma once
// Random raw lists as users hand them in, the same on every run: names short and long,
// of several words, with quotes or UTF-8 letters, negative numbers, signs and
// exponents, blanks and tabs, blank lines and every kind of line end.
#include <charconv>
#include <cstdint>
#include <string>

namespace koordel::batchtest {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

struct CatalogueKind {
  // Percent of lines with two numbers and nothing else, which ordering joins to the
  // next line: the next line's first number and its other words become that point's X
  // and name.
  int joinedLines = 0;
  // Percent of lines that look like a whole point but join the next line all the same:
  // two numbers and an empty quoted word, or a point and, after a lone CR, two numbers.
  int trapLines = 0;
  // A Ctrl-Z some way before the end, which ends the list there.
  bool ctrlZ = false;
  // Percent of names of Cyrillic letters longer than the name field, whose first 8
  // bytes end inside a letter where they are UTF-8.
  int longCyrillic = 0;
  // The Cyrillic letters of the names in Windows-1251 rather than UTF-8.
  bool windows1251 = false;
  // One name near the end, and only that one, holds a byte that is no UTF-8: the whole
  // list is then not UTF-8, though nearly every piece of it is.
  bool strayByte = false;
};

// A number between `lo` and `hi` in one of the forms a list may hold (locale-free).
inline std::string number(Rng& rng, double lo, double hi) {
  const double v = lo + (hi - lo) * static_cast<double>(rng.next() % 1000000007ULL) / 1000000007.0;
  char text[64];
  char* end = text;
  const int form = rng.below(8);
  if (form == 3 && v >= 0) *end++ = '+';  // a sign before a positive number
  switch (form) {
    case 0:
      end = std::to_chars(end, text + sizeof text, v, std::chars_format::fixed, 0).ptr;
      break;
    case 1:
      end = std::to_chars(end, text + sizeof text, v, std::chars_format::fixed, 5).ptr;
      break;
    case 2:  // exponent form
      end = std::to_chars(end, text + sizeof text, v, std::chars_format::scientific, 6).ptr;
      break;
    case 3:
      end = std::to_chars(end, text + sizeof text, v, std::chars_format::fixed, 2).ptr;
      break;
    case 4:  // 4 decimals, so that rounding has a half to decide now and then
      end = std::to_chars(end, text + sizeof text, v, std::chars_format::fixed, 4).ptr;
      break;
    default:
      end = std::to_chars(end, text + sizeof text, v, std::chars_format::fixed, 3).ptr;
  }
  return std::string(text, end);
}

// "Ж", "NПункт" in the code page asked for: Latin letters and А to я only.
inline std::string cyrillic(const char* utf8, bool windows1251) {
  if (!windows1251) return utf8;
  std::string out;
  for (const char* p = utf8; *p;) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      out += *p++;
      continue;
    }
    // Two-byte UTF-8 of А to я (D0 90 to D1 8F) to the byte C0 to FF.
    const unsigned cp = ((static_cast<unsigned char>(p[0]) & 0x1Fu) << 6) | (static_cast<unsigned char>(p[1]) & 0x3Fu);
    out += static_cast<char>(0xC0 + (cp - 0x410));
    p += 2;
  }
  return out;
}

inline std::string name(Rng& rng, int i, const CatalogueKind& kind = {}) {
  const std::string n = std::to_string(i);
  // Drawn only when asked for, so that the other kinds give the lists they always gave.
  if (kind.longCyrillic > 0 && rng.chance(kind.longCyrillic)) {
    // In UTF-8 the first 8 bytes of "NПункт" end inside "к", those of "Пункт" after it;
    // "Тчк" and 3 digits or more is cut in its digits.
    static const char* kLong[] = {"NПункт", "Пункт", "1Точка", "Тчк"};
    return cyrillic(kLong[rng.below(4)], kind.windows1251) + n;
  }
  switch (rng.below(12)) {
    case 0:
      return "Talla" + n + "xyz";  // longer than 8 bytes
    case 1:
      return "Pt " + n;  // two words, which ordering swaps
    case 2:
      return "";  // the numbers alone
    case 3:
      return "a,b" + n;  // a comma is no decimal separator in a name
    case 4:
      return cyrillic("Ж", kind.windows1251) + n;  // UTF-8 unless asked otherwise
    case 5:
      return "q\"" + n.substr(0, 1);  // a quote inside
    case 6:
      return "a b c " + n;  // reversed into a name with blanks
    default:
      return "pp" + n;
  }
}

inline std::string blanks(Rng& rng) {
  static const char* kGaps[] = {" ", "  ", "\t", " \t ", "   "};
  return kGaps[rng.below(5)];
}

inline std::string lineEnd(Rng& rng) {
  const int k = rng.below(20);
  return k < 12 ? "\r\n" : k < 19 ? "\n" : "\r";
}

inline std::string catalogue(int points, std::uint64_t seed, CatalogueKind kind = {}) {
  Rng rng(seed);
  static const char* kFirstLines[] = {"", "17", "Catalogue of points", "  5  "};
  std::string list = kFirstLines[rng.below(4)] + lineEnd(rng);
  const int ctrlZAt = kind.ctrlZ ? points * 3 / 4 : -1;
  bool lastWhole = true;
  for (int i = 0; i < points; ++i) {
    if (i == ctrlZAt) list += "\x1a" "after the end 1 2 3\r\n";
    if (rng.chance(5)) list += (rng.chance(50) ? std::string() : blanks(rng)) + lineEnd(rng);
    if (rng.chance(kind.joinedLines) && i + 1 < points) {
      lastWhole = false;
      list += number(rng, -99, 999) + blanks(rng) + number(rng, -99, 999) + lineEnd(rng);
      continue;
    }
    // After a whole point, so that it is the start of a joined point, not its end.
    if (lastWhole && rng.chance(kind.trapLines) && i + 1 < points) {
      lastWhole = false;
      const bool lonelyCr = rng.chance(50);
      if (lonelyCr) list += "pp" + std::to_string(i) + " 1.5 2.5 3.5\r";
      list += number(rng, -99, 999) + blanks(rng) + number(rng, -99, 999);
      if (!lonelyCr) list += blanks(rng) + "\"\"";
      list += rng.chance(50) ? "\r\n" : "\n";
      continue;
    }
    lastWhole = true;
    std::string line = rng.chance(30) ? blanks(rng) : std::string();
    std::string n = name(rng, i, kind);
    if (kind.strayByte && i == points - 3) n += "\xFF";
    if (!n.empty()) line += n + blanks(rng);
    // X leaves a blank before it in the ordered list, so that a name of 8 bytes stays
    // apart from it; Y and Z fit their columns.
    line += number(rng, -99999, 999999) + blanks(rng) + number(rng, -999999, 9999999) + blanks(rng) +
            number(rng, -99, 999);
    if (rng.chance(10)) line += blanks(rng);
    list += line;
    if (i + 1 < points || rng.chance(50)) list += lineEnd(rng);
  }
  return list;
}

}  // namespace koordel::batchtest
