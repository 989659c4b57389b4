/*
 * Turns a CSV of WGS 84 points, a count line and then name;latitude;longitude;Z, into a converted
 * list in a plane system. csvFields splits each line and parseAngle reads its angles; the results
 * wait in three parallel vectors until a batch goes through Wgs84::fromWgs84 in one call and is
 * written out. That call works in place, so the same vectors hold latitude and longitude before it
 * and X and Y after it.
 */
#include "geodesy/wgs84_csv.h"

#include <cmath>

#include "convert/convert_list.h"
#include "formats/layout.h"
#include "formats/numbers.h"
#include "formats/ordering.h"
#include "geodesy/wgs84.h"

namespace koordel::geodesy {

namespace {

constexpr std::size_t kBatch = 4096;
constexpr std::size_t kNamesTold = 5;

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A number of the CSV, with a decimal point or comma.
std::optional<double> decimal(std::string_view text) {
  std::string s(trimmed(text));
  for (char& c : s)
    if (c == ',') c = '.';
  if (s.empty()) return std::nullopt;
  return parseNumber(s);
}

// The marks that may follow degrees, minutes and seconds, ASCII's and Unicode's.
bool skipMark(std::string_view& s, std::initializer_list<std::string_view> marks) {
  // At most one mark goes, and finding none is no error by itself, which lets blanks alone part
  // the numbers.
  for (const std::string_view m : marks)
    if (s.starts_with(m)) {
      s.remove_prefix(m.size());
      return true;
    }
  return false;
}

std::string_view digitsAt(std::string_view& s, bool fraction) {
  std::size_t n = 0;
  while (n < s.size() && ((s[n] >= '0' && s[n] <= '9') || (fraction && (s[n] == '.' || s[n] == ',')))) ++n;
  const std::string_view d = s.substr(0, n);
  s.remove_prefix(n);
  return d;
}

std::string_view blanksSkipped(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

}  // namespace

std::optional<double> parseAngle(std::string_view text) {
  std::string_view s = trimmed(text);
  if (s.empty()) return std::nullopt;
  // Plain decimal degrees are settled here. A NaN must not get through: its comparisons are false,
  // so it would pass the range checks of convertWgs84Csv.
  if (std::optional<double> plain = decimal(s); plain) return std::isfinite(*plain) ? plain : std::nullopt;
  // The sign is kept apart and put on the finished sum, so -0°30′ gives -0.5; on the degrees' zero
  // it would be lost.
  bool negative = false;
  if (s.front() == '-' || s.front() == '+') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  const std::string_view d = digitsAt(s, false);
  if (d.empty()) return std::nullopt;
  const bool degreeMark = skipMark(s, {"\u00B0", "\xC2\xBA", "d"});
  s = blanksSkipped(s);
  if (!degreeMark && s.empty()) return std::nullopt;
  const std::string_view m = digitsAt(s, false);
  // Minutes are required once the plain number has failed, so 55° alone gives none; missing
  // seconds count as 0.
  if (m.empty()) return std::nullopt;
  skipMark(s, {"\u2032", "'", "\u2019"});
  s = blanksSkipped(s);
  std::string_view sec = "0";
  if (!s.empty()) {
    sec = digitsAt(s, true);
    if (sec.empty()) return std::nullopt;
    skipMark(s, {"\u2033", "\"", "''", "\u201D"});
  }
  if (!trimmed(s).empty()) return std::nullopt;
  const std::optional<double> dv = decimal(d), mv = decimal(m), sv = decimal(sec);
  if (!dv || !mv || !sv || *mv >= 60 || *sv >= 60) return std::nullopt;
  // 55°02′49.1069″ is 55 + 0.0333333 + 0.0136408 = 55.0469741.
  const double v = *dv + *mv / 60.0 + *sv / 3600.0;
  return negative ? -v : v;
}

std::optional<std::vector<std::string>> csvFields(std::string_view line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Within quotes, two in a row stand for one: "a ""b"";c" is the single field a "b";c.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ';') {
      // A field starts at each separator, so a;b; has three, the last one empty.
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  if (quoted) return std::nullopt;
  return fields;
}

Wgs84CsvRead convertWgs84Csv(TextReader& in, TextWriter& out, PlaneSystem to) {
  Wgs84CsvRead read;
  // Made before anything is read or written, so a failure to set up PROJ leaves `out` untouched.
  const Wgs84 wgs84(to);
  std::string line;
  in.readLine(line);
  std::string_view countText = line;
  if (countText.starts_with("\xEF\xBB\xBF")) countText.remove_prefix(3);
  const std::optional<std::int32_t> count = parseWholeNumber(trimmed(countText));
  if (!count) throw Wgs84CsvError(1, "the first line is not the count of points: '" + line + "'");
  // The number is copied to the new list and not compared with the points that follow.
  read.count = *count;
  in.skipLine();
  out.text(convertedCountLine(read.count));

  struct Row {
    std::string name;
    double z;
    long line;
  };
  std::vector<Row> rows;
  std::vector<double> lat, lon;
  std::string text;
  const auto flush = [&] {
    const std::size_t placed = wgs84.fromWgs84(lat.data(), lon.data(), lat.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // `placed` equals the number of rows when all were placed, so this is met only at the first
      // failing point, after the batch's earlier rows are written.
      if (i == placed)
        throw Wgs84CsvError(rows[i].line, "the point " + rows[i].name + " cannot be placed in " + systemName(to));
      text.clear();
      if (appendNameField(text, rows[i].name, true)) {
        if (read.cutNames.size() < kNamesTold) read.cutNames.push_back(rows[i].name);
        ++read.cutCount;
      }
      appendFixed(text, lat[i], kConvertedXWidth);
      appendFixed(text, lon[i], kConvertedYWidth);
      appendFixed(text, rows[i].z, kConvertedZWidth);
      out.text(text).endLine();
    }
    read.points += static_cast<std::int64_t>(rows.size());
    rows.clear();
    lat.clear();
    lon.clear();
  };
  while (!in.atEnd()) {
    const long at = in.line();
    in.readLine(line);
    in.skipLine();
    if (trimmed(line).empty()) continue;
    const std::optional<std::vector<std::string>> fields = csvFields(line);
    if (!fields) throw Wgs84CsvError(at, "a name's double quote is not closed");
    if (fields->size() != 4)
      throw Wgs84CsvError(at, std::to_string(fields->size()) + " fields where name;latitude;longitude;Z are 4");
    const std::optional<double> b = parseAngle((*fields)[1]), l = parseAngle((*fields)[2]);
    const std::optional<double> z = decimal((*fields)[3]);
    if (!b || *b < -90 || *b > 90) throw Wgs84CsvError(at, "not a latitude: '" + (*fields)[1] + "'");
    if (!l || *l < -180 || *l > 180) throw Wgs84CsvError(at, "not a longitude: '" + (*fields)[2] + "'");
    if (!z) throw Wgs84CsvError(at, "not a number: '" + (*fields)[3] + "'");
    rows.push_back(Row{std::string(trimmed((*fields)[0])), *z, at});
    lat.push_back(*b);
    lon.push_back(*l);
    if (rows.size() == kBatch) flush();
  }
  // Writes what is left after the last full batch: of 5000 points, the final 904.
  flush();
  return read;
}

}  // namespace koordel::geodesy
