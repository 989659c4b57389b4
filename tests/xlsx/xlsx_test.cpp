// The workbook: its rows, made on several threads, against libxlsxwriter writing the
// same cells itself, byte for byte; the sheets of a long list; what a failure leaves.
#include "export/xlsx.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "export/xlsx_rows.h"
#include "export/xlsx_zip.h"
#include "files/failure.h"
#include "formats/code_page.h"
#include "formats/list_reader.h"
#include "formats/text_reader.h"

namespace koordel {
namespace {

namespace fs = std::filesystem;

const fs::path kHere = fs::path(__FILE__).parent_path();

class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(char* buf, std::size_t n) override {
    n = std::min(n, bytes_.size() - at_);
    std::memcpy(buf, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  std::size_t served() const { return at_; }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

// A folder of the test's own, removed with what it holds.
class Folder {
 public:
  Folder() {
    char pattern[] = "/tmp/koordel-xlsx-test-XXXXXX";
    if (::mkdtemp(pattern)) path_ = pattern;
  }
  ~Folder() { fs::remove_all(path_); }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(path_)) found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  fs::path path_;
};

// What the Python script `script` prints for `arg`, with a note when it failed.
std::string python(const fs::path& script, const fs::path& arg) {
  const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + arg.string() + "' 2>&1";
  std::string text;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[65536];
    while (const std::size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    if (::pclose(p) != 0) text += "(the reader failed)";
  }
  return text;
}

// The parts of an archive as Python's zipfile reads them, CRCs checked.
std::map<std::string, std::string> partsOf(const fs::path& book) {
  const std::string text = python(kHere / "zip_parts.py", book);
  std::map<std::string, std::string> parts;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t nameEnd = text.find('\n', at);
    const std::size_t sizeEnd = nameEnd == std::string::npos ? nameEnd : text.find('\n', nameEnd + 1);
    if (sizeEnd == std::string::npos) return {{"(unreadable)", text}};
    const std::size_t size = std::stoul(text.substr(nameEnd + 1, sizeEnd - nameEnd - 1));
    parts[text.substr(at, nameEnd - at)] = text.substr(sizeEnd + 1, size);
    at = sizeEnd + 1 + size;
  }
  return parts;
}

// A workbook that libxlsxwriter writes cell by cell, as it wrote every workbook of a
// list before the rows were made apart: in constant memory, with the list's formats.
struct CellByCell {
  CellByCell(const fs::path& path, const fs::path& tmpdir) : tmp(tmpdir.string()) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmp.data();
    book = ::workbook_new_opt(path.c_str(), &options);
    header = ::workbook_add_format(book);
    number = ::workbook_add_format(book);
    text = ::workbook_add_format(book);
    ::format_set_bold(header);
    ::format_set_num_format(number, "0.000");
    ::format_set_num_format(text, "@");
  }
  // The point's cells in row `r` (from 0) as the old writer wrote them.
  void point(lxw_worksheet* sheet, lxw_row_t r, const std::string& name, double x, double y, double z) {
    if (!name.empty()) ::worksheet_write_string(sheet, r, 0, name.c_str(), text);
    ::worksheet_write_number(sheet, r, 1, x, number);
    ::worksheet_write_number(sheet, r, 2, y, number);
    ::worksheet_write_number(sheet, r, 3, z, number);
  }
  std::string tmp;
  lxw_workbook* book = nullptr;
  lxw_format *header = nullptr, *number = nullptr, *text = nullptr;
};

// The workbook as libxlsxwriter made it when it wrote every cell itself, and as a sheet
// fills after `perSheet` points.
void referenceBook(const std::string& list, const fs::path& path, const fs::path& tmpdir, std::int64_t perSheet) {
  CellByCell old(path, tmpdir);
  lxw_workbook* book = old.book;
  ASSERT_NE(book, nullptr);
  lxw_worksheet* sheet = nullptr;
  std::size_t sheets = 0;
  const auto newSheet = [&] {
    sheet = ::workbook_add_worksheet(book, xlsxSheetName(++sheets).c_str());
    ::worksheet_set_column(sheet, 0, 0, 12, old.text);
    ::worksheet_set_column(sheet, 1, 2, 15, nullptr);
    ::worksheet_set_column(sheet, 3, 3, 11, nullptr);
    ::worksheet_freeze_panes(sheet, 1, 0);
    lxw_col_t column = 0;
    for (const char* title : {"Имя", "X", "Y", "Z"}) ::worksheet_write_string(sheet, 0, column++, title, old.header);
  };
  newSheet();
  TextReader in = TextReader::fromString(list);
  ListReader points(in);
  std::int64_t row = 0;
  for (Point p; points.next(p);) {
    if (row == perSheet) {
      newSheet();
      row = 0;
    }
    ++row;
    old.point(sheet, static_cast<lxw_row_t>(row), readableUtf8(trimmedName(p.name)), p.x, p.y, p.z);
  }
  ASSERT_EQ(::workbook_close(book), LXW_NO_ERROR);
}

// An ordered list of `n` points whose names and numbers go through every way of the
// cells: names a spreadsheet would take for numbers or dates, Windows-1251 and UTF-8
// letters, markup and control bytes, an empty name; small, wide and negative numbers.
std::string listOf(std::size_t n, std::uint32_t seed = 7) {
  static const char* const kNames[] = {"0012", "1E5", "1/2", "\xD2\xEE\xF7\xEA\xE0", "\xD0\x96-1", "12.50",
                                       "a&b<c>", "x\x01y", "\"q\"", "", "pt", "_x0041_"};
  std::mt19937 rng(seed);
  std::string list = "     " + std::to_string(n) + "\r\n";
  char line[128];
  for (std::size_t i = 0; i < n; ++i) {
    // The first point has a name, as the formats' order in the old workbook wants.
    std::string name = i == 0 ? "first" : kNames[rng() % std::size(kNames)];
    if (name == "pt") name += std::to_string(i % 100000);
    const double x = static_cast<double>(static_cast<std::int64_t>(rng() % 2000000000)) / 1000 - 1000000;
    const double y = i % 7 == 0 ? -0.0 : static_cast<double>(static_cast<int>(rng() % 100000)) / 1000;
    const double z = i % 11 == 0 ? 9.95 : static_cast<double>(rng() % 300000) / 1000;
    std::snprintf(line, sizeof line, "%8s%11.3f%12.3f%8.3f\r\n", name.c_str(), x, y, z);
    list += line;
  }
  return list;
}

// ---- Cells ------------------------------------------------------------------------------

// The number texts are the digits printf("%.16G") writes, as libxlsxwriter's are.
TEST(XlsxCells, NumbersAsPrintfWritesThem) {
  const auto printfOf = [](double v) {
    const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t old = ::uselocale(c);
    char text[64];
    std::snprintf(text, sizeof text, "%.16G", v);
    ::uselocale(old);
    ::freelocale(c);
    return std::string(text);
  };
  const auto ours = [](double v) {
    std::string out;
    xlsx::appendNumber(out, v);
    return out;
  };
  const struct {
    const char* fault;
    double value;
  } cases[] = {
      {"the 16th digit shows a list's 9.950 as it is stored", 9.95},
      {"negative zero keeps its sign", -0.0},
      {"zero", 0.0},
      {"a whole number has no point", 3.0},
      {"trailing zeros go", 593182.380},
      {"the widest fixed form", 999999999999999.9},
      {"exponent from 10^16 on", 1e16},
      {"just below 10^16", 9999999999999998.0},
      {"exponent below 10^-4, two digits", 1e-5},
      {"10^-4 is still fixed", 0.0001},
      {"three-digit exponent", 1e300},
      {"the largest double", DBL_MAX},
      {"the smallest normal double", DBL_MIN},
      {"a subnormal", std::numeric_limits<double>::denorm_min()},
      {"a third, cut at 16 digits", 1.0 / 3},
      {"one ulp above 1 is rounded away", 1.0000000000000002},
      {"2^53", 9007199254740992.0},
      {"a converted coordinate", 2325776.49},
      {"negative with 3 decimals", -3861.314},
  };
  for (const auto& c : cases) EXPECT_EQ(ours(c.value), printfOf(c.value)) << c.fault;

  // Doubles of every kind, and the thousandths that lists hold, near powers of ten too.
  std::mt19937_64 rng(74);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    ASSERT_EQ(ours(v), printfOf(v)) << "bits " << bits;
  }
  for (int i = 0; i < 200000; ++i) {
    const auto thousandths = static_cast<std::int64_t>(rng() % 2000000000000000) - 1000000000000000;
    const double v = static_cast<double>(thousandths) / 1000;
    ASSERT_EQ(ours(v), printfOf(v)) << thousandths;
  }
  for (int e = -3; e <= 12; ++e)
    for (int k = -50; k <= 50; ++k) {
      const double v = std::pow(10.0, e) + k * 0.001;
      ASSERT_EQ(ours(v), printfOf(v)) << v;
    }
}

struct Row {
  std::string name;
  double x = 1, y = 2, z = 3;
};

// The rows between <sheetData> and </sheetData> as libxlsxwriter writes the cells, with
// the formats' indices of a workbook frame.
std::string libxlsxwritersRows(const std::vector<Row>& rows) {
  const Folder dir;
  const fs::path path = dir / "rows.xlsx";
  CellByCell old(path, dir.path());
  // The indices of the formats in a workbook's frame, whatever a first row holds.
  EXPECT_EQ(::lxw_format_get_xf_index(old.header), 1);
  EXPECT_EQ(::lxw_format_get_xf_index(old.text), xlsx::kTextStyle);
  EXPECT_EQ(::lxw_format_get_xf_index(old.number), xlsx::kNumberStyle);
  lxw_worksheet* sheet = ::workbook_add_worksheet(old.book, "S");
  lxw_row_t r = 1;
  for (const Row& row : rows) old.point(sheet, r++, row.name, row.x, row.y, row.z);
  EXPECT_EQ(::workbook_close(old.book), LXW_NO_ERROR);
  const std::string xml = partsOf(path)["xl/worksheets/sheet1.xml"];
  const std::size_t from = xml.find("<sheetData>"), to = xml.find("</sheetData>");
  if (from == std::string::npos || to == std::string::npos) return "(no rows in) " + xml;
  return xml.substr(from + 11, to - from - 11);
}

TEST(XlsxCells, RowsAsLibxlsxwriterWritesThem) {
  std::vector<Row> rows;
  // Every byte inside a name, and at its ends, where blanks need xml:space="preserve".
  for (int b = 1; b < 256; ++b) rows.push_back({"a" + std::string(1, static_cast<char>(b)) + "b"});
  for (const char* name : {" a", "a ", "\ta", "a\t", "\na", "a\n", "\x0b" "a", "a\r", "&<>\"'", "_x0041_",
                           "\xD0\xA2\xD0\xBE\xD1\x87\xD0\xBA\xD0\xB0", "x"})
    rows.push_back({name});
  // libxlsxwriter takes C strings: a NUL ends the name, and a name that is empty then
  // leaves a blank cell that keeps its format.
  rows.push_back({std::string("a\0b", 3)});
  rows.push_back({std::string("\0b", 2)});
  rows.push_back({"", 1e16, -0.0, 9.95});
  rows.push_back({"w", 123456789012.345, 1e-5, DBL_MAX});
  std::string ours;
  std::uint32_t row = 2;
  for (const Row& r : rows) xlsx::appendRow(ours, row++, r.name, r.x, r.y, r.z);
  EXPECT_EQ(ours, libxlsxwritersRows(rows));
}

// ---- Whole workbooks --------------------------------------------------------------------

struct BookCase {
  const char* name;
  std::size_t points;
  std::int64_t perSheet;
  unsigned threads;
};

void PrintTo(const BookCase& c, std::ostream* os) { *os << c.name; }

class Books : public testing::TestWithParam<BookCase> {};

// Every part of the workbook is the one libxlsxwriter wrote when it wrote every cell, but
// for the time it was made; only the compression differs.
TEST_P(Books, AreWhatLibxlsxwriterMadeOfEveryCell) {
  const BookCase& c = GetParam();
  const Folder dir;
  const std::string list = listOf(c.points);
  referenceBook(list, dir / "old.xlsx", dir.path(), c.perSheet);
  TextReader in = TextReader::fromString(list);
  XlsxOptions options;
  options.perSheet = c.perSheet;
  options.threads = c.threads;
  EXPECT_EQ(writeXlsx(in, (dir / "new.xlsx").string(), dir.path().string(), options),
            static_cast<std::int64_t>(c.points));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"new.xlsx", "old.xlsx"})) << "nothing else is left";

  std::map<std::string, std::string> old = partsOf(dir / "old.xlsx"), made = partsOf(dir / "new.xlsx");
  // The moment of making, to the second.
  const auto timeless = [](std::string& core) {
    for (const char* tag : {"<dcterms:created xsi:type=\"dcterms:W3CDTF\">", "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">"})
      if (const std::size_t at = core.find(tag); at != std::string::npos) core.replace(at + std::strlen(tag), 20, 20, '_');
  };
  timeless(old["docProps/core.xml"]);
  timeless(made["docProps/core.xml"]);
  ASSERT_EQ(made.size(), old.size());
  for (const auto& [name, bytes] : old) {
    // Compared whole, but shown by their ends: a sheet is megabytes.
    const std::string& mine = made[name];
    std::size_t same = 0;
    while (same < bytes.size() && same < mine.size() && bytes[same] == mine[same]) ++same;
    EXPECT_TRUE(mine == bytes) << name << " differs from byte " << same << ": ..."
                               << mine.substr(same > 80 ? same - 80 : 0, 200) << "... where libxlsxwriter has ..."
                               << bytes.substr(same > 80 ? same - 80 : 0, 200);
  }
  EXPECT_EQ(made.count("xl/worksheets/sheet" + std::to_string(xlsxSheets(static_cast<std::int64_t>(c.points), c.perSheet)) + ".xml"), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Books,
    testing::Values(
        BookCase{"no_points_header_only", 0, kXlsxMaxPoints, 4},
        BookCase{"one_point", 1, kXlsxMaxPoints, 4},
        // The points go to the threads in batches (of 2048); the sheets fill across them.
        BookCase{"one_sheet_many_batches", 12000, kXlsxMaxPoints, 8},
        BookCase{"sheets_cut_across_batches", 12000, 5000, 8},
        BookCase{"sheets_cut_on_one_thread", 12000, 5000, 1},
        BookCase{"a_sheet_filled_at_a_batch_end", 8192, 4096, 3},
        BookCase{"many_sheets_in_one_batch", 10, 3, 2},
        BookCase{"the_last_sheet_just_full", 6, 3, 2}),
    [](const testing::TestParamInfo<BookCase>& i) { return i.param.name; });

// A spreadsheet reader takes the sheets one after the other, each with its header row
// and the rows from 2 on.
TEST(XlsxBooks, SheetsReadBackEachWithItsHeaderRow) {
  const Folder dir;
  TextReader in = TextReader::fromString(
      "5\r\n  pp1111    593182.380   2325776.490   218.761\r\n    0012 1 2 3\r\n   \xD2\xEE\xF7\xEA\xE0 -0.5 0.25 0\r\n"
      "     1E5 4 5 6\r\n    last 7 8 9");
  XlsxOptions options;
  options.perSheet = 2;
  options.threads = 2;
  ASSERT_EQ(writeXlsx(in, (dir / "book.xlsx").string(), dir.path().string(), options), 5);
  const std::string header = "A1 s 'Имя' General\nB1 s 'X' General\nC1 s 'Y' General\nD1 s 'Z' General\n";
  EXPECT_EQ(python(kHere.parent_path() / "export" / "read_xlsx.py", dir / "book.xlsx"),
            "sheet Точки frozen A2\n" + header +
                "A2 s 'pp1111' @\nB2 n 593182.38 0.000\nC2 n 2325776.49 0.000\nD2 n 218.761 0.000\n"
                "A3 s '0012' @\nB3 n 1 0.000\nC3 n 2 0.000\nD3 n 3 0.000\n"
                "sheet Точки 2 frozen A2\n" + header +
                "A2 s 'Точка' @\nB2 n -0.5 0.000\nC2 n 0.25 0.000\nD2 n 0 0.000\n"
                "A3 s '1E5' @\nB3 n 4 0.000\nC3 n 5 0.000\nD3 n 6 0.000\n"
                "sheet Точки 3 frozen A2\n" + header +
                "A2 s 'last' @\nB2 n 7 0.000\nC2 n 8 0.000\nD2 n 9 0.000\n");
}

TEST(XlsxBooks, SheetsAndTheirNames) {
  EXPECT_EQ(xlsxSheets(0), 1u);
  EXPECT_EQ(xlsxSheets(kXlsxMaxPoints), 1u);
  EXPECT_EQ(xlsxSheets(kXlsxMaxPoints + 1), 2u);
  EXPECT_EQ(xlsxSheets(2 * kXlsxMaxPoints), 2u);
  EXPECT_EQ(xlsxSheets(2 * kXlsxMaxPoints + 1), 3u);
  EXPECT_EQ(xlsxSheets(7, 3), 3u);
  EXPECT_EQ(xlsxSheetName(1), "Точки");
  EXPECT_EQ(xlsxSheetName(2), "Точки 2");
  EXPECT_EQ(xlsxSheetName(12), "Точки 12");
}

// ---- The count line and failures ----------------------------------------------------------

// The count is told as soon as it is read, long before the points are.
TEST(XlsxBooks, TheCountIsToldBeforeThePoints) {
  const Folder dir;
  std::string list = listOf(20000);
  list.replace(0, list.find('\r'), "     2000000");
  auto source = std::make_unique<StringSource>(list);
  const StringSource& served = *source;
  TextReader in(std::move(source));
  std::vector<std::int32_t> told;
  std::size_t servedThen = 0;
  XlsxOptions options;
  options.counted = [&](std::int32_t n) {
    told.push_back(n);
    servedThen = served.served();
  };
  EXPECT_EQ(writeXlsx(in, (dir / "book.xlsx").string(), dir.path().string(), options), 20000);
  EXPECT_EQ(told, std::vector<std::int32_t>{2000000});
  EXPECT_LT(servedThen, list.size() / 4);
}

// A number that does not read fails as the list reader fails on it, wherever it is and
// however many threads make the rows, and leaves nothing behind.
TEST(XlsxBooks, AFailureIsTheReadersAndLeavesNothing) {
  const std::string good = listOf(12000);
  const auto lineStart = [&](std::size_t line) {  // from 1
    std::size_t at = 0;
    for (std::size_t k = 1; k < line; ++k) at = good.find('\n', at) + 1;
    return at;
  };
  const struct {
    const char* where;
    std::string list;
  } cases[] = {
      {"the count line", "four\r\n" + good.substr(lineStart(2))},
      {"the first point", good.substr(0, lineStart(2)) + "pt1     1.000 x 3.000\r\n" + good.substr(lineStart(3))},
      {"a point in the third batch",
       good.substr(0, lineStart(9001)) + "bad       1.5 2.5 3,5\r\n" + good.substr(lineStart(9002))},
      {"the last line, cut short", good + "end     1.000 2.000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    std::optional<InvalidInput> expected;
    try {
      TextReader in = TextReader::fromString(c.list);
      ListReader points(in);
      for (Point p; points.next(p);) {
      }
    } catch (const InvalidInput& e) {
      expected = e;
    }
    ASSERT_TRUE(expected) << "the case must fail";
    for (const unsigned threads : {1u, 8u}) {
      const Folder dir;
      TextReader in = TextReader::fromString(c.list);
      XlsxOptions options;
      options.threads = threads;
      bool told = false;
      options.counted = [&](std::int32_t) { told = true; };
      try {
        writeXlsx(in, (dir / "book.xlsx").string(), dir.path().string(), options);
        ADD_FAILURE() << "no failure";
      } catch (const InvalidInput& e) {
        EXPECT_EQ(e.line(), expected->line());
        EXPECT_EQ(e.token(), expected->token());
        EXPECT_EQ(e.why(), expected->why());
      }
      EXPECT_EQ(told, c.where != std::string("the count line"));
      EXPECT_EQ(dir.names(), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace koordel
