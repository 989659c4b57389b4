#pragma once
// Plain models of the reading rules, the number rules and the word reversal, written
// straight from the rules rather than for speed, for the fuzz targets to hold the core
// against. Number values are the one thing taken from the core (parseNumber): the
// model of the rules for them is a syntax check and a closeness bound (checkParsedNumber).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "formats/numbers.h"

namespace koordel::fuzz {

inline constexpr char kCtrlZ = '\x1a';
inline constexpr std::size_t kMaxToken = 255;

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isLow(char c) { return static_cast<unsigned char>(c) < 33; }

// A token that does not read, as the model sees it.
struct ModelInvalid {
  long line;
  std::string token;
};

// The reading rules over a byte string: nothing at or after the first Ctrl-Z exists.
class ModelReader {
 public:
  explicit ModelReader(std::string_view bytes) : text_(bytes.substr(0, bytes.find(kCtrlZ))) {}

  bool atEnd() const { return at_ == text_.size(); }
  long line() const { return line_; }

  std::string readLine() {
    std::string out;
    while (!atEnd() && !isLineEnd(text_[at_])) out += take();
    return out;
  }
  std::string readNameField() {
    std::string out;
    while (out.size() < 8 && !atEnd() && !isLineEnd(text_[at_])) out += take();
    return out;
  }
  void skipLine() {
    while (!atEnd()) {
      const char c = take();
      if (c == '\n') return;
      if (c == '\r') {
        if (!atEnd() && text_[at_] == '\n') take();
        return;
      }
    }
  }
  double readNumber() {
    token_.clear();
    if (atEnd()) throw ModelInvalid{line_, ""};
    while (!atEnd() && isLow(text_[at_])) take();
    if (atEnd()) return 0.0;
    const long at = line_;
    token_ = readToken();
    if (const auto v = parseNumber(token_)) return *v;
    throw ModelInvalid{at, token_};
  }
  std::int32_t readWholeNumber();
  // The token of the last number read; empty when only blanks were left.
  const std::string& lastToken() const { return token_; }

 private:
  static bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
  char take() {
    const char c = text_[at_++];
    // CR LF is one line end, counted at its LF.
    if (c == '\n' || (c == '\r' && (atEnd() || text_[at_] != '\n'))) ++line_;
    return c;
  }
  std::string readToken() {
    std::string token;
    while (token.size() < kMaxToken && !atEnd() && !isLow(text_[at_])) token += take();
    return token;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  long line_ = 1;
  std::string token_;
};

// The whole-number rule: optional blanks or tabs, optional sign, decimal digits only,
// within 32 bits.
inline std::optional<std::int32_t> referenceWholeNumber(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || !std::all_of(s.begin(), s.end(), isDigit)) return std::nullopt;
  while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
  std::uint64_t magnitude = 0;
  const auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  if (err != std::errc() || end != s.data() + s.size()) return std::nullopt;
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  if (magnitude > limit) return std::nullopt;
  return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                  : static_cast<std::int32_t>(magnitude);
}

inline std::int32_t ModelReader::readWholeNumber() {
  while (!atEnd() && isLow(text_[at_])) take();
  if (atEnd()) return 0;
  const long at = line_;
  const std::string token = readToken();
  if (const auto v = referenceWholeNumber(token)) return *v;
  throw ModelInvalid{at, token};
}

// The number syntax: optional blanks or tabs, optional sign, digits with an optional
// "." (at least one digit in all), optional "E"/"e" with optional sign and digits.
inline bool isNumberSyntax(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && isDigit(s[i]); ++i) ++digits;
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == s.size();
}

// parseNumber against the syntax and against the correctly rounded value of the text.
// Extended precision loses at most a few 2^-64 parts on the way (255 digits at most), so
// the result is within 2^-50 of the true value relative, or a couple of the smallest
// steps among the subnormals.
inline void checkParsedNumber(std::string_view token, std::optional<double> got) {
  if (!isNumberSyntax(token)) {
    if (got) violated("a text that is no number reads as a number", token);
    return;
  }
  std::string text(token);
  const double ref = std::strtod(text.c_str(), nullptr);  // the C locale: "." separates
  constexpr double kMax = std::numeric_limits<double>::max();
  if (!got) {
    if (std::fabs(ref) < kMax) violated("a number of the right syntax and range does not read", token);
    return;
  }
  if (!std::isfinite(*got)) violated("a number reads as infinite or NaN", token);
  const auto sign = token.find_first_not_of(" \t");
  if (std::signbit(*got) != (token[sign] == '-')) violated("a number reads with the wrong sign", token);
  if (std::isinf(ref)) {
    if (std::fabs(*got) != kMax) violated("a number beyond the range of a double reads as finite", token);
    return;
  }
  const double tolerance = std::fabs(ref) * 0x1p-50 + 2 * std::numeric_limits<double>::denorm_min();
  if (!(std::fabs(*got - ref) <= tolerance)) violated("a number reads as a value too far from its text", token);
}

inline void checkWholeNumber(std::string_view token) {
  if (parseWholeNumber(token) != referenceWholeNumber(token))
    violated("parseWholeNumber disagrees with the whole-number rule", token);
}

// fixed3 and its widths: the text form, agreement of the fast form with the exact
// decimal expansion, and the round trip through parseNumber.
inline void checkFixed3(double v) {
  if (!std::isfinite(v)) {
    (void)fixed3(v);
    return;
  }
  const std::string t = fixed3(v);
  char value[40];
  std::snprintf(value, sizeof value, "%.17g", v);
  const std::string shown = std::string(value) + " as " + t;
  // -?(0|[1-9][0-9]*)\.[0-9]{3}
  const std::size_t intStart = t.empty() || t[0] != '-' ? 0 : 1;
  const std::size_t dot = t.find('.');
  const bool form = dot != std::string::npos && dot > intStart && t.size() == dot + 4 &&
                    std::all_of(t.begin() + static_cast<std::ptrdiff_t>(intStart),
                                t.begin() + static_cast<std::ptrdiff_t>(dot), isDigit) &&
                    std::all_of(t.begin() + static_cast<std::ptrdiff_t>(dot) + 1, t.end(), isDigit) &&
                    (dot - intStart == 1 || t[intStart] != '0');
  if (!form) violated("fixed3 text is not digits, \".\" and three decimals", shown);
  if ((intStart == 1) != std::signbit(v)) violated("fixed3 sign does not follow the sign bit", shown);

  const double a = std::fabs(v);
  const auto parsed = parseNumber(t);
  if (a < 1e12) {
    // Here 15 significant digits always reach the third decimal.
    if (t != detail::fixed3Exact(v)) {
      std::fprintf(stderr, "\n     exact: %s\n", detail::fixed3Exact(v).c_str());
      violated("fixed3 differs from the rule worked out on the exact expansion", shown);
    }
    if (!parsed) violated("fixed3 text does not read back", shown);
    const double ulp = std::nextafter(a, HUGE_VAL) - a;
    // Half a unit, and room for the nudge and the last bit of the read-back value.
    if (!(std::fabs(*parsed - v) <= 0.0005 * (1 + 0x1p-40) + 2 * ulp)) violated("fixed3 is more than half a unit of the third decimal off", shown);
    if (fixed3(*parsed) != t) violated("fixed3 of its own read-back value differs", shown);
  } else {
    // Wide values keep 15 significant digits; the places after them are written as 0.
    const std::size_t first = t.find_first_not_of("-0.");
    std::size_t significant = 0;
    for (std::size_t i = first; i < t.size(); ++i) {
      if (t[i] == '.') continue;
      if (++significant > 15 && t[i] != '0') violated("fixed3 writes a 16th significant digit", shown);
    }
    // Rounded to 15 digits, the widest doubles are written beyond the range of a double.
    if (!parsed && !(a > 1e308 && std::isinf(std::strtod(t.c_str(), nullptr))))
      violated("fixed3 text does not read back", shown);
    if (parsed && !(std::fabs(*parsed - v) <= a * 1e-14)) violated("wide fixed3 is off by more than 15 digits allow", shown);
  }
  for (const int width : {0, 8, 10, 11, 12, 14}) {
    std::string got = "|";
    appendFixed(got, v, width);
    const std::size_t pad = t.size() < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) - t.size() : 0;
    expectEqual("appendFixed in a width", got, "|" + std::string(pad, ' ') + t);
  }
}

// `text` right-aligned in `width`, in full when longer.
inline std::string padded(std::string_view text, std::size_t width) {
  return (text.size() < width ? std::string(width - text.size(), ' ') : std::string()) + std::string(text);
}

inline std::string fixedIn(double v, std::size_t width) { return padded(fixed3(v), width); }

inline std::string trimmed(std::string_view s) {
  while (!s.empty() && isLow(s.front())) s.remove_prefix(1);
  while (!s.empty() && isLow(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// The words of a line for the word reversal: runs of bytes above 32, or a word opened
// by a double quote that runs to the next single double quote ("" inside is one quote).
inline std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (static_cast<unsigned char>(line[i]) <= 32) {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      ++i;
      while (i < line.size()) {
        if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
          word += '"';
          i += 2;
        } else if (line[i] == '"') {
          ++i;
          break;
        } else {
          word += line[i++];
        }
      }
    } else {
      while (i < line.size() && static_cast<unsigned char>(line[i]) > 32) word += line[i++];
    }
    out.push_back(word);
  }
  return out;
}

inline bool needsQuotes(std::string_view word) {
  return std::any_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) <= 32 || c == '"'; });
}

inline std::string joined(const std::vector<std::string>& ws) {
  std::string out;
  for (std::size_t i = 0; i < ws.size(); ++i) {
    if (i > 0) out += ' ';
    if (!needsQuotes(ws[i])) {
      out += ws[i];
      continue;
    }
    out += '"';
    for (const char c : ws[i]) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

// UTF-8 by the table of well-formed byte sequences: the second byte's range hangs on
// the first (no overlong forms, no surrogates, nothing above U+10FFFF), the others are
// 80..BF. The code points of a text that is UTF-8 as a whole, or none.
inline std::optional<std::vector<char32_t>> modelUtf8(std::string_view s) {
  std::vector<char32_t> cps;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (b < 0x80) n = 1;
    else if (b >= 0xC2 && b <= 0xDF) n = 2;
    else if (b == 0xE0) n = 3, lo = 0xA0;
    else if (b >= 0xE1 && b <= 0xEC) n = 3;
    else if (b == 0xED) n = 3, hi = 0x9F;
    else if (b >= 0xEE && b <= 0xEF) n = 3;
    else if (b == 0xF0) n = 4, lo = 0x90;
    else if (b >= 0xF1 && b <= 0xF3) n = 4;
    else if (b == 0xF4) n = 4, hi = 0x8F;
    else return std::nullopt;
    if (i + n > s.size()) return std::nullopt;
    char32_t cp = n == 1 ? b : b & (0x7Fu >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const unsigned c = static_cast<unsigned char>(s[i + k]);
      if (c < (k == 1 ? lo : 0x80u) || c > (k == 1 ? hi : 0xBFu)) return std::nullopt;
      cp = (cp << 6) | (c & 0x3F);
    }
    cps.push_back(cp);
    i += n;
  }
  return cps;
}

// A name cut to the name field: its first 8 bytes; in a list that is UTF-8, the whole
// letters among them.
inline std::string modelCut(std::string_view name, bool utf8) {
  std::string out(name.substr(0, 8));
  if (utf8 && name.size() > 8)
    while (!out.empty() && (static_cast<unsigned char>(name[out.size()]) & 0xC0) == 0x80) out.pop_back();
  return out;
}

inline std::string modelReverseWords(std::string_view line) {
  std::vector<std::string> ws = words(line);
  // Word i changes places with word n-1-i; the middle one of an odd count stays.
  for (std::size_t i = 0; i + 1 < ws.size() - i; ++i) std::swap(ws[i], ws[ws.size() - 1 - i]);
  return joined(ws);
}

}  // namespace koordel::fuzz
