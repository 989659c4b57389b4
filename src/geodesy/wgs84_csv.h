#pragma once
// The CSV of WGS 84 points that `export --as csv --wgs84` writes (map_text.h), read back
// and converted into a plane system: the way back from a map to a list, to the
// millimetre. The list it gives is a converted list, as a conversion writes it.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/text_reader.h"
#include "formats/text_writer.h"
#include "geodesy/systems.h"

namespace koordel::geodesy {

// A line that is not name;latitude;longitude;Z, or a point PROJ cannot place: its line
// (1 is the count line) and what is wrong.
class Wgs84CsvError : public std::runtime_error {
 public:
  Wgs84CsvError(long line, const std::string& what) : std::runtime_error(what), line_(line) {}
  long line() const { return line_; }

 private:
  long line_;
};

// An angle in degrees as the CSV holds it: decimal degrees ("55.04697413") or degrees,
// minutes and seconds ("55°02′49.1069″", also with ' and " or blanks between them), a
// sign in front, a decimal point or comma. None for anything else, or minutes or seconds
// of 60 and more.
std::optional<double> parseAngle(std::string_view text);

// The fields of a line split at ";": a field in double quotes is taken whole, ";" and
// all, its doubled quotes made single. None when a quote is left open.
std::optional<std::vector<std::string>> csvFields(std::string_view line);

struct Wgs84CsvRead {
  std::int32_t count = 0;                // the count line's number, copied
  std::int64_t points = 0;               // the points converted
  std::vector<std::string> cutNames;     // names longer than the name field, cut
  std::int64_t cutCount = 0;             // how many were, of which cutNames holds the first few
};

// Reads the CSV from `in` and writes the converted list of its points in `to` into `out`
// (not closed): the count line, then for each point its name in the name field (cut
// like an ordered list's names, to the whole letters that fit), X, Y and Z. The names
// are UTF-8, as the CSV has them. Throws Wgs84CsvError at the first line that does not
// read; the lines before it are in `out` by then.
Wgs84CsvRead convertWgs84Csv(TextReader& in, TextWriter& out, PlaneSystem to);

}  // namespace koordel::geodesy
