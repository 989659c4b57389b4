#include "survey/table.h"

#include <algorithm>
#include <array>

#include "formats/list_reader.h"
#include "formats/numbers.h"
#include "formats/ordering.h"

namespace koordel::survey {

namespace {

bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where coordinates of each system lie, generously: MSK 74 zone 2 has the zone's 2
// before its Y; the city system, from an origin south of the city, has X of a hundred
// kilometres or so and Y about nought. The boxes do not overlap.
struct Box {
  TableSystem system;
  double xFrom, xTo, yFrom, yTo;
};
constexpr Box kBoxes[] = {
    {TableSystem::Msk, 100000, 1000000, 2000000, 3000000},
    {TableSystem::City, 50000, 250000, -100000, 100000},
};

// A sign's bytes at the start of `s`: 0 for none. A dash (U+2013, or 0x96 in
// Windows-1251) stands for a minus in print as often as the minus sign itself.
std::size_t signAt(std::string_view s, bool& negative) {
  for (const std::string_view minus : {"-", "\xE2\x88\x92", "\xE2\x80\x93", "\x96"})
    if (s.starts_with(minus)) {
      negative = true;
      return minus.size();
    }
  negative = false;
  return s.starts_with("+") ? 1 : 0;
}

// A separator of digit groups at `at`: its bytes, or 0. A no-break space in UTF-8 or in
// Windows-1251, a narrow no-break or a thin space, or a blank.
std::size_t groupSeparatorAt(std::string_view s, std::size_t at) {
  for (const std::string_view sep : {"\xC2\xA0", "\xE2\x80\xAF", "\xE2\x80\x89", " ", "\xA0"})
    if (s.substr(at).starts_with(sep)) return sep.size();
  return 0;
}

std::size_t digitsAt(std::string_view s, std::size_t at) {
  std::size_t n = 0;
  while (at + n < s.size() && isDigit(s[at + n])) ++n;
  return n;
}

bool isDash(std::string_view column) {
  constexpr std::array<std::string_view, 6> kDashes = {"-", "\xE2\x80\x93", "\xE2\x80\x94", "\xE2\x88\x92", "\x96",
                                                       "\x97"};
  return std::find(kDashes.begin(), kDashes.end(), column) != kDashes.end();
}

// An angle as documents print it, 84°50′35″: digits, then a degree sign (in UTF-8 or in
// Windows-1251).
bool isAngle(std::string_view column) {
  const std::size_t n = digitsAt(column, 0);
  if (n == 0 || n > 3) return false;
  const std::string_view rest = column.substr(n);
  return rest.starts_with("\xC2\xB0") || rest.starts_with("\xB0");
}

std::optional<TableSystem> systemOf(double x, double y) {
  for (const Box& b : kBoxes)
    if (b.xFrom <= x && x < b.xTo && b.yFrom <= y && y < b.yTo) return b.system;
  return std::nullopt;
}

std::string trimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

const char* systemWords(TableSystem s) {
  switch (s) {
    case TableSystem::Msk:
      return "MSK 74 zone 2";
    case TableSystem::City:
      return "the city system";
  }
  return "";
}

std::vector<std::string> tableColumns(std::string_view line) {
  std::vector<std::string> columns;
  if (line.find_first_of("\t;") == std::string_view::npos) {
    for (std::size_t i = 0; i < line.size();) {
      while (i < line.size() && isBlank(line[i])) ++i;
      const std::size_t start = i;
      while (i < line.size() && !isBlank(line[i])) ++i;
      if (i > start) columns.emplace_back(line.substr(start, i - start));
    }
    return columns;
  }
  const auto isSeparator = [](char c) { return c == '\t' || c == ';'; };
  for (std::size_t i = 0;;) {
    std::string column;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i < line.size() && line[i] == '"') {
      // A spreadsheet quotes a cell that holds the separator or a quote.
      for (++i; i < line.size(); ++i) {
        if (line[i] != '"') {
          column += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
          column += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    }
    while (i < line.size() && !isSeparator(line[i])) column += line[i++];
    columns.push_back(trimmed(column));
    if (i >= line.size()) break;
    ++i;
  }
  return columns;
}

std::optional<std::string> tableNumber(std::string_view column) {
  bool negative = false;
  std::size_t at = signAt(column, negative);
  const std::size_t first = digitsAt(column, at);
  if (first == 0) return std::nullopt;
  std::string digits(column.substr(at, first));
  at += first;
  // Groups of three after a first of one to three digits.
  while (first <= 3 && at < column.size()) {
    const std::size_t sep = groupSeparatorAt(column, at);
    if (sep == 0 || digitsAt(column, at + sep) != 3) break;
    digits += column.substr(at + sep, 3);
    at += sep + 3;
  }
  std::string fraction;
  if (at < column.size() && (column[at] == ',' || column[at] == '.')) {
    const std::size_t n = digitsAt(column, at + 1);
    if (n == 0) return std::nullopt;
    fraction.append(1, '.').append(column.substr(at + 1, n));
    at += 1 + n;
  }
  if (at != column.size()) return std::nullopt;
  std::string number(negative ? "-" : "");
  return number.append(digits).append(fraction);
}

bool isBlankTableLine(std::string_view line) { return std::all_of(line.begin(), line.end(), isBlank); }

std::optional<TablePoint> tablePoint(std::string_view line) {
  // Excel begins a CSV in UTF-8 with a byte order mark, which is no part of a name.
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  const std::vector<std::string> columns = tableColumns(line);
  for (std::size_t i = 1; i + 1 < columns.size(); ++i) {
    const std::optional<std::string> x = tableNumber(columns[i]), y = tableNumber(columns[i + 1]);
    if (!x || !y) continue;
    const double xValue = parseNumber(*x).value_or(0), yValue = parseNumber(*y).value_or(0);
    const std::optional<TableSystem> system = systemOf(xValue, yValue);
    if (!system) continue;
    TablePoint p{columns.front(), *x, *y, "0", xValue, yValue, *system};
    if (i + 2 < columns.size()) {
      const std::optional<std::string> z = tableNumber(columns[i + 2]);
      // "1 – 2" split by blanks is a side, and a number before an angle is its length.
      const bool beginsMore = i + 3 < columns.size() && (isDash(columns[i + 3]) || isAngle(columns[i + 3]));
      if (z && !beginsMore) p.z = *z;
    }
    return p;
  }
  return std::nullopt;
}

std::string rawLineOf(const TablePoint& p) {
  const std::string name = reverseWords(p.name);
  return (name.empty() ? "" : name + " ") + p.x + " " + p.y + " " + p.z;
}

std::string orderedNameOf(std::string_view name) { return trimmedName(reverseWords(reverseWords(name))); }

}  // namespace koordel::survey
