#pragma once
// Coordinate tables as official documents print them (a law that fixes a boundary, a
// boundary's graphic description, a spreadsheet), read line by line into the points of
// a raw list. A line is split into columns by tabs or semicolons where it holds one,
// else by runs of blanks; numbers take a decimal comma or point, digits grouped by
// blanks, a minus sign or dash. The name is the first column; X and Y are the first two
// neighbouring numbers after it that lie where coordinates of one system do; Z is the
// number right after Y, unless it begins a side ("1 – 2") or a length before an angle.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace koordel::survey {

// The systems whose coordinates a table's numbers are taken for.
enum class TableSystem { Msk, City };
// What messages call it: "MSK 74 zone 2", "the city system".
const char* systemWords(TableSystem s);

struct TablePoint {
  std::string name;     // the first column, without the blanks round it
  std::string x, y, z;  // as numbers with a point, the digits as printed: "593182.38"; z "0" when none
  double xValue = 0, yValue = 0;
  TableSystem system = TableSystem::Msk;
};

// The columns of a line. Tabs or semicolons, where the line holds one, split it, each
// column without its blanks round it and a column in double quotes without them ("" in
// it is one quote); else each run of blanks does.
std::vector<std::string> tableColumns(std::string_view line);

// A column that is one number: an optional sign ("-", "+", a minus sign or an en dash),
// digits, and a decimal comma or point with digits; the digits before it may stand in
// groups of three after the first, parted by a blank, a no-break or a thin space. The
// number with a point and without the groups; none for anything else.
std::optional<std::string> tableNumber(std::string_view column);

// The point of a line, or none for a line that holds none (a header, a side's row, an
// empty line). `line` without its line end.
std::optional<TablePoint> tablePoint(std::string_view line);

// True for a line of blanks only.
bool isBlankTableLine(std::string_view line);

// A raw list's line for the point: the name, then X, Y and Z. The name goes with its
// words in reverse order, since ordering reverses the words of a line and gives them
// back as they were; a word that holds a double quote goes in quotes, so that it cannot
// take the numbers after it into a quoted word.
std::string rawLineOf(const TablePoint& p);

// The name that ordering makes of a raw line's name written by rawLineOf: the name
// itself, unless its words stand apart by more than one blank or one holds a double
// quote, which ordering writes in quotes.
std::string orderedNameOf(std::string_view name);

}  // namespace koordel::survey
