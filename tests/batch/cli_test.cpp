// koordel-batch as a user runs it: usage errors, lists that fail and what is left of
// them, and the filters on the lists the window's own examples use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include "support/test_lists.h"
#include "warnings.h"
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kBatch = KOORDEL_BATCH_PATH;
const std::string kTry = "Try 'koordel-batch --help' for more information.\n";

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

// What standard input the program gets.
struct Stdin {
  enum Kind { Null, File, Pipe } kind = Null;  // File and Pipe give `file`
  fs::path file;
};

class BatchCli : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/koordel-batch-cli-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path path(const std::string& name) const { return dir_ / name; }

  // Runs koordel-batch in the test's folder, with the standard descriptors `closed`
  // closed.
  Result run(const std::vector<std::string>& args, const Stdin& in = {}, const std::vector<int>& closed = {}) const {
    const fs::path out = dir_.parent_path() / (dir_.filename().string() + ".out");
    const fs::path err = dir_.parent_path() / (dir_.filename().string() + ".err");
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      if (in.kind == Stdin::Pipe) {
        int ends[2];
        if (::pipe(ends) != 0) ::_exit(126);
        if (::fork() == 0) {
          ::close(ends[0]);
          const std::string bytes = readAll(in.file);
          for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(ends[1], bytes.data() + at, bytes.size() - at);
            if (n <= 0) ::_exit(1);
            at += static_cast<std::size_t>(n);
          }
          ::_exit(0);
        }
        ::close(ends[1]);
        ::dup2(ends[0], 0);
      } else {
        ::dup2(::open(in.kind == Stdin::File ? in.file.c_str() : "/dev/null", O_RDONLY), 0);
      }
      for (const int fd : closed) ::close(fd);
      std::vector<char*> argv{const_cast<char*>(kBatch.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(kBatch.c_str(), argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readAll(out), readAll(err)};
    fs::remove(out);
    fs::remove(err);
    return r;
  }

  // The names in the test's folder.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// The window's own test list and what its actions make of it.
using koordel::fixtures::orderedTestList;
using koordel::fixtures::orderedTestListCsv;
using koordel::fixtures::testList;
using koordel::fixtures::testListInMsk;
using koordel::fixtures::testListInMskAkt;

struct FilterCase {
  const char* name;
  std::vector<std::string> args;
  std::string in;
  std::string out;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class Filters : public BatchCli, public testing::WithParamInterface<FilterCase> {};

TEST_P(Filters, WriteTheWindowsText) {
  const FilterCase& c = GetParam();
  writeAll(path("in.txt"), c.in);
  for (const Stdin::Kind kind : {Stdin::File, Stdin::Pipe}) {
    const Result r = run(c.args, {kind, path("in.txt")});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, c.out);
  }
  EXPECT_EQ(files(), std::vector<std::string>{"in.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, Filters,
    testing::Values(
        FilterCase{"order", {"order"}, testList(), orderedTestList()},
        FilterCase{"order_named_file", {"order", "in.txt"}, testList(), orderedTestList()},
        FilterCase{"order_empty_list", {"order"}, "", "     0\r\n"},
        FilterCase{"order_LF_and_tabs", {"order"}, "x\n\tpp1111\t116392.604\t-3861.314\t218.761\n\n",
                   "     1\r\n  pp1111 116392.604   -3861.314 218.761\r\n"},
        FilterCase{"convert", {"convert", "--to", "msk"}, testList(), testListInMsk()},
        FilterCase{"convert_back", {"convert", "--to=city"},
                   "1\r\npp1111 593182.380 2325776.490 218.761\r\n",
                   "1\r\n  pp1111    116392.604     -3861.314   218.761\r\n"},
        FilterCase{"export_csv", {"export", "--as", "csv"}, orderedTestList(), orderedTestListCsv()},
        FilterCase{"export_akt", {"export", "--as", "akt", "-"}, testListInMsk(), testListInMskAkt()},
        FilterCase{"export_akt_no_points", {"export", "--as", "akt"}, "0\r\n", "\r\n\r\n"},
        // The TXT file is the list as the window's right pane saves it.
        FilterCase{"export_txt", {"export", "--as", "txt"}, testListInMsk(), testListInMsk()},
        FilterCase{"export_txt_pane_line_ends", {"export", "--as=txt"},
                   "1\n  pp1111    593182.380   2325776.490   218.761",
                   "1\r\n  pp1111    593182.380   2325776.490   218.761"},
        FilterCase{"export_csv_decimal_comma", {"export", "--as", "csv", "--decimal-comma"}, orderedTestList(),
                   "4\r\n"
                   "  pp1111;    116392,604;     -3861,314;   218,761\r\n"
                   "vrt_1234;    117656,262;     -3933,068;   217,119\r\n"
                   "ctpp_321;    117954,046;     -3081,364;   217,107\r\n"
                   "     123;    117374,396;     -3271,661;   217,114\r\n"},
        // The name field is no number: its points, and a ";" in it, stay.
        FilterCase{"decimal_comma_leaves_the_name", {"export", "--decimal-comma", "--as", "csv"},
                   "1\r\n p.1;x.y    593182.380   2325776.490   218.761\r\n",
                   "1\r\n p.1;x.y;    593182,380;   2325776,490;   218,761\r\n"},
        // A number wider than its column is written whole by order, and read back so.
        FilterCase{"export_number_written_whole", {"export", "--as", "csv"},
                   "     1\r\n  pp1111-1234567.891   -3861.314 218.761\r\n",
                   "1\r\n  pp1111;  -1234567.891;     -3861.314;   218.761\r\n"},
        // A Ctrl-Z ends the list for the check as for every reader.
        FilterCase{"export_stops_at_ctrl_z", {"export", "--as", "csv"}, orderedTestList() + "\x1a" + "pp11 11.000 22.000\r\n",
                   orderedTestListCsv()},
        // Without the check, the window's own bytes for a list that is not in its columns.
        FilterCase{"export_unchecked_raw_list", {"export", "--as", "csv", "--no-check"},
                   "4\r\npp11 11.000 22.000 33.000\r\n", "4\r\npp11 11.;         0.000;        22.000;    33.000\r\n"}),
    [](const testing::TestParamInfo<FilterCase>& i) { return i.param.name; });

TEST_F(BatchCli, DxfOfAListWithoutPointsIsTheFrameAlone) {
  writeAll(path("in.txt"), "     0\r\n");
  const Result r = run({"export", "--as", "dxf"}, {Stdin::File, path("in.txt")});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.size(), 958u + 16u);  // the beginning, then "ENDSEC", "0", "EOF"
  EXPECT_EQ(r.out.substr(r.out.size() - 16), "ENDSEC\r\n0\r\nEOF\r\n");
}

// A closed standard input is no empty list, and output to a closed standard output
// would be thrown away: both are failures, told before anything is read. Standard
// error closed only keeps the messages unseen. A command that needs none of them
// goes on.
TEST_F(BatchCli, ClosedStandardDescriptors) {
  writeAll(path("a.txt"), testList());
  writeAll(path("ordered.txt"), orderedTestList());
  writeAll(path("bad.txt"), "2\r\nA 1 2 3\r\nB 7,5 2 3\r\n");
  const std::string noInput = "koordel-batch: cannot read (standard input): it is closed\n";
  const std::string noOutput = "koordel-batch: cannot write standard output: it is closed\n";
  const struct {
    std::vector<std::string> args;
    std::vector<int> closed;
    int code;
    std::string out, err;
  } cases[] = {
      {{"order"}, {0}, 1, "", noInput},
      {{"convert", "--to", "msk", "-"}, {0}, 1, "", noInput},
      {{"export", "--as", "csv"}, {0}, 1, "", noInput},
      {{"export", "--as", "csv", "--no-check"}, {0}, 1, "", noInput},
      {{"order", "a.txt"}, {1}, 1, "", noOutput},
      {{"convert", "--to", "city", "a.txt"}, {1}, 1, "", noOutput},
      {{"export", "--as", "dxf", "ordered.txt"}, {1}, 1, "", noOutput},
      {{"export", "--as", "txt", "--no-check", "ordered.txt"}, {1}, 1, "", noOutput},
      {{"order", "a.txt"}, {0, 2}, 0, orderedTestList(), ""},
      {{"export", "--as", "csv", "ordered.txt"}, {2}, 0, orderedTestListCsv(), ""},
      {{"order", "missing.txt"}, {2}, 1, "", ""},
      {{"road", "--to", "msk", "bad.txt"}, {2}, 1, "", ""},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    for (const int fd : c.closed) shown += std::to_string(fd) + ">&- ";
    const Result r = run(c.args, {}, c.closed);
    EXPECT_EQ(r.code, c.code) << shown << r.err;
    EXPECT_EQ(r.out, c.out) << shown;
    EXPECT_EQ(r.err, c.err) << shown;
  }
  EXPECT_EQ(files(), (std::vector<std::string>{"a.txt", "bad.txt", "ordered.txt"}));
  // The road reads and writes files only.
  const Result road = run({"road", "--to", "msk", "a.txt"}, {}, {0, 1, 2});
  EXPECT_EQ(road.code, 0);
  EXPECT_EQ(readAll(path("a.txt_MCK742.txt")), testListInMsk());
}

TEST_F(BatchCli, HelpAndVersion) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h"}, {"road", "--help"}}) {
    const Result r = run(args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Usage: koordel-batch road --to msk|city FILE...\n", 0), 0u) << r.out;
  }
  const Result v = run({"--version"});
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.out, "koordel-batch 1.12\n");
  // Every line of the help fits a terminal of 80 columns, the generated ones too: a
  // column a letter, whatever its bytes in UTF-8.
  const Result h = run({"--help"});
  std::istringstream lines(h.out);
  for (std::string line; std::getline(lines, line);)
    EXPECT_LE(std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; }), 80) << line;
}

// The values that shell completion offers, as the program knows them.
TEST_F(BatchCli, ListsTheValuesOfItsOptions) {
  const struct {
    std::vector<std::string> args;
    int code;
    std::string out;
  } cases[] = {
      {{"--list-values", "to"}, 0, "msk\ncity\n"},
      {{"--list-values=as"}, 0, "csv\ndxf\nakt\ntxt\nxlsx\ncatalogue\ncatalogue-csv\ncatalogue-xlsx\nscheme\nkml\ngeojson\ngpkg\n"},
      {{"--list-values", "from"}, 0, "msk\ncity\nwgs84\n"},
      // WGS 84 is a list's system for convert alone.
      {{"convert", "--list-values", "from"}, 0, "msk\ncity\nwgs84\n"},
      {{"export", "--list-values", "from"}, 0, "msk\ncity\n"},
      {{"--list-values", "jobs"}, 2, ""},
  };
  for (const auto& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.back();
    EXPECT_EQ(r.out, c.out) << c.args.back();
  }
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  std::string message;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class UsageErrors : public BatchCli, public testing::WithParamInterface<UsageCase> {};

TEST_P(UsageErrors, AreToldWithExitCode2AndTouchNothing) {
  const UsageCase& c = GetParam();
  writeAll(path("a.txt"), testList());
  const Result r = run(c.args);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "koordel-batch: " + c.message + "\n" + kTry);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files(), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(readAll(path("a.txt")), testList());
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsageErrors,
    testing::Values(UsageCase{"no_command", {}, "no command given"},
                    UsageCase{"unknown_command", {"fly", "a.txt"}, "unknown command 'fly'"},
                    UsageCase{"unknown_option", {"road", "--to", "msk", "--fast", "a.txt"}, "unknown option '--fast'"},
                    UsageCase{"unknown_short_option", {"order", "-x"}, "unknown option '-x'"},
                    UsageCase{"no_direction", {"road", "a.txt"}, "road: the direction is missing: --to msk or --to city"},
                    UsageCase{"bad_direction", {"road", "--to", "moon", "a.txt"}, "invalid direction 'moon': msk or city"},
                    UsageCase{"option_without_value", {"convert", "--to"}, "option '--to' needs a value"},
                    UsageCase{"no_file_for_road", {"road", "--to", "city"}, "road: no FILE given"},
                    UsageCase{"option_of_another_command", {"order", "--to", "msk", "a.txt"}, "order: unknown option '--to'"},
                    UsageCase{"no_format", {"export", "a.txt"},
                              "export: the format is missing: --as csv, --as dxf, --as akt, --as txt, --as xlsx, "
                              "--as catalogue, --as catalogue-csv, --as catalogue-xlsx, --as scheme, --as kml, --as geojson or "
                              "--as gpkg"},
                    UsageCase{"bad_format", {"export", "--as", "pdf", "a.txt"},
                              "invalid format 'pdf': csv, dxf, akt, txt, xlsx, catalogue, catalogue-csv, "
                              "catalogue-xlsx, scheme, kml, geojson or gpkg"},
                    UsageCase{"no_jobs", {"order", "--jobs", "0", "a.txt"}, "invalid number of jobs '0': a whole number from 1 to 1024"},
                    UsageCase{"jobs_not_a_number", {"order", "--jobs=many", "a.txt"}, "invalid number of jobs 'many': a whole number from 1 to 1024"},
                    UsageCase{"decimal_comma_not_csv", {"export", "--as", "akt", "--decimal-comma", "a.txt"},
                              "export: --decimal-comma is for --as csv"},
                    UsageCase{"decimal_comma_for_road", {"road", "--to", "msk", "--decimal-comma", "a.txt"},
                              "road: unknown option '--decimal-comma'"},
                    UsageCase{"no_check_for_order", {"order", "--no-check", "a.txt"}, "order: unknown option '--no-check'"},
                    UsageCase{"no_skip_for_export", {"export", "--as", "csv", "--no-skip", "a.txt"},
                              "export: unknown option '--no-skip'"},
                    UsageCase{"two_files_for_a_filter", {"convert", "--to", "msk", "a.txt", "a.txt"},
                              "convert: one FILE at most, or standard input"},
                    UsageCase{"map_of_a_list_of_no_system", {"export", "--as", "kml", "a.txt"},
                              "export --as kml: which system is the list in? Its name tells none (a list converted to MSK "
                              "ends in _MCK742.txt, one in the city system in _CKChel.txt): say --from msk or --from city"},
                    UsageCase{"bad_system_for_a_map", {"export", "--as", "geojson", "--from", "pulkovo", "a.txt"},
                              "invalid system 'pulkovo': msk or city"},
                    UsageCase{"bad_system_for_convert", {"convert", "--from", "pulkovo", "--to", "msk", "a.txt"},
                              "invalid system 'pulkovo': msk, city or wgs84"},
                    UsageCase{"wgs84_for_export", {"export", "--as", "gpkg", "--from", "wgs84", "a.txt"},
                              "invalid system 'wgs84': msk or city"},
                    UsageCase{"from_for_order", {"order", "--from", "msk", "a.txt"}, "order: unknown option '--from'"},
                    UsageCase{"from_against_the_direction", {"convert", "--from", "msk", "--to", "msk", "a.txt"},
                              "convert: --to msk converts from the city system, not from msk"},
                    UsageCase{"wgs84_for_road", {"road", "--from", "wgs84", "--to", "msk", "a.txt"},
                              "road: unknown option '--from'"},
                    UsageCase{"wgs84_not_csv", {"export", "--as", "kml", "--wgs84", "--from", "msk", "a.txt"},
                              "export: --wgs84 is for --as csv"},
                    UsageCase{"dms_without_wgs84", {"export", "--as", "csv", "--dms", "a.txt"},
                              "export: --dms is for export --as csv --wgs84"},
                    // The options of a document, with what takes none of them.
                    UsageCase{"open_for_order", {"order", "--open", "a.txt"}, "order: unknown option '--open'"},
                    UsageCase{"from_for_road", {"road", "--to", "msk", "--from", "city", "a.txt"},
                              "road: unknown option '--from'"},
                    UsageCase{"decimals_for_import", {"import", "--decimals=3", "a.txt"},
                              "import: unknown option '--decimals'"},
                    UsageCase{"from_for_a_list_export", {"export", "--as", "csv", "--from", "msk", "a.txt"},
                              "export: --from is for --as catalogue, catalogue-csv, catalogue-xlsx, scheme, kml, geojson, gpkg or "
                              "csv --wgs84"},
                    UsageCase{"open_for_a_list_workbook", {"export", "--open", "--as", "xlsx", "a.txt"},
                              "export: --open is for --as catalogue, catalogue-csv, catalogue-xlsx or scheme"},
                    UsageCase{"bad_system", {"export", "--as", "catalogue", "--from", "moon", "a.txt"},
                              "invalid system 'moon': msk or city"},
                    UsageCase{"too_many_decimals", {"export", "--as", "scheme", "--decimals", "4", "a.txt"},
                              "invalid number of decimals '4': 0, 1, 2 or 3"},
                    UsageCase{"decimals_not_a_number", {"export", "--as", "scheme", "--decimals=two", "a.txt"},
                              "invalid number of decimals 'two': 0, 1, 2 or 3"},
                    UsageCase{"decimals_without_value", {"export", "--as", "catalogue", "--decimals"},
                              "option '--decimals' needs a value"},
                    UsageCase{"decimal_point_in_a_workbook",
                              {"export", "--as", "catalogue-xlsx", "--decimal-point", "a.txt"},
                              "export: --decimal-point is for --as catalogue, catalogue-csv or scheme; a workbook "
                              "holds numbers, which a spreadsheet shows in its own way"},
                    UsageCase{"decimal_comma_for_a_catalogue", {"export", "--as", "catalogue-csv", "--decimal-comma", "a.txt"},
                              "export: --decimal-comma is for --as csv"},
                    UsageCase{"keep_closing_for_export", {"export", "--as", "catalogue", "--keep-closing", "a.txt"},
                              "export: unknown option '--keep-closing'"},
                    UsageCase{"two_tables", {"import", "a.txt", "a.txt"}, "import: one FILE at most, or standard input"}),
    [](const testing::TestParamInfo<UsageCase>& i) { return i.param.name; });

// A raw list that fails, with the message that names its line.
struct ListCase {
  const char* name;
  std::string list;
  std::string message;  // after "FILE:"
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

const ListCase kBadLists[] = {
    // Blank lines are not part of the ordered list, yet the line is the file's own.
    {"comma", "4\r\n\r\nA 1 2 3\r\n  \t\r\nB 7,5 2 3\r\n", "5: invalid number \"7,5\" (the decimal separator is a point)"},
    {"name_and_two_numbers", "4\nA 1 2 3\nB 1.0 2.0\nC 4 5 6\n",
     "3: \"B\" where a number should be (the last three words of a point line are the numbers X Y Z)"},
    {"one_number_at_the_end", "4\r\nA 1 2 3\r\n12.5\r\n",
     "3: nothing left to read where a number should be (the last three words of a point line are the numbers X Y Z)"},
    {"letter_in_a_number", "2\rA 1 2 3\rB 1 2 3x\r",
     "3: invalid number \"3x\""},
    // Ordering works, but Z needs 8 columns and runs into Y in the ordered list.
    {"height_too_wide", "2\r\nA 1 2 3\r\nB 116392.604 -3861.314 1000.5\r\n",
     "3: in the ordered list made of it, invalid number \"-3861.3141000.500\" (numbers too wide for their columns run "
     "together)"},
};

class BadLists : public BatchCli, public testing::WithParamInterface<ListCase> {};

TEST_P(BadLists, RoadLeavesTheFileAsItWasAndNamesTheLine) {
  const ListCase& c = GetParam();
  writeAll(path("cat.txt"), c.list);
  const Result r = run({"road", "--to", "msk", "cat.txt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "cat.txt:" + c.message + "\n");
  EXPECT_EQ(readAll(path("cat.txt")), c.list);
  EXPECT_EQ(files(), std::vector<std::string>{"cat.txt"});
}

TEST_P(BadLists, ConvertNamesTheLineOfAFileAndOfAPipe) {
  const ListCase& c = GetParam();
  writeAll(path("cat.txt"), c.list);
  const Result named = run({"convert", "--to", "city", "cat.txt"});
  EXPECT_EQ(named.code, 1);
  EXPECT_EQ(named.err, "cat.txt:" + c.message + "\n");
  // Standard input is read again in place to find the line, or, from a pipe, kept aside.
  for (const Stdin::Kind kind : {Stdin::File, Stdin::Pipe}) {
    const Result piped = run({"convert", "--to", "city"}, {kind, path("cat.txt")});
    EXPECT_EQ(piped.code, 1);
    EXPECT_EQ(piped.err, "(standard input):" + c.message + "\n");
  }
  EXPECT_EQ(files(), std::vector<std::string>{"cat.txt"});
}

INSTANTIATE_TEST_SUITE_P(Table, BadLists, testing::ValuesIn(kBadLists),
                         [](const testing::TestParamInfo<ListCase>& i) { return i.param.name; });

TEST_F(BatchCli, AFailureFarDownALargeListNamesItsLine) {
  // Large enough for the list to be ordered in pieces; the failing line is in the last.
  std::string list = "20000\r\n";
  for (int i = 1; i <= 20000; ++i)
    list += (i == 19990 ? "pt 1,5 2 3" : "pt" + std::to_string(i) + " 116392.604 -3861.314 218.761") +
            std::string(i % 7 == 0 ? "\r\n\r\n" : "\r\n");
  writeAll(path("big.txt"), list);
  const Result r = run({"convert", "--to", "msk", "big.txt"});
  EXPECT_EQ(r.code, 1);
  // 19989 point lines and 19989 / 7 blank lines before it, after the count line.
  EXPECT_EQ(r.err, "big.txt:" + std::to_string(1 + 19989 + 19989 / 7 + 1) +
                       ": invalid number \"1,5\" (the decimal separator is a point)\n");
}

TEST_F(BatchCli, RoadGoesOnAfterAFailedFile) {
  const ListCase& bad = kBadLists[0];
  writeAll(path("one.txt"), testList());
  writeAll(path("bad.txt"), bad.list);
  writeAll(path("two.txt"), testList());
  const Result r = run({"road", "--to", "msk", "one.txt", "missing.txt", "bad.txt", "two.txt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "koordel-batch: cannot open missing.txt: no such file\n"
            "bad.txt:" + bad.message + "\n"
            "koordel-batch: 2 of 4 files failed and are left as they were\n");
  EXPECT_EQ(readAll(path("bad.txt")), bad.list);
  for (const char* done : {"one.txt", "two.txt"}) {
    const std::string f = done;
    EXPECT_EQ(readAll(path(f)), orderedTestList());
    EXPECT_EQ(readAll(path(f + ".bak")), testList());  // the catalogue as the user gave it
    EXPECT_EQ(readAll(path(f + ".csv")), orderedTestListCsv());
    EXPECT_EQ(readAll(path(f + ".dxf")), koordel::fixtures::orderedTestListDxf());
    EXPECT_EQ(readAll(path(f + "_MCK742.txt")), testListInMsk());
    EXPECT_EQ(readAll(path(f + "_MCK742.txt.akt")), testListInMskAkt());
    EXPECT_EQ(readAll(path(f + "_MCK742.txt.csv")), koordel::fixtures::testListInMskCsv());
    EXPECT_EQ(readAll(path(f + "_MCK742.txt.dxf")), koordel::fixtures::testListInMskDxf());
  }
  EXPECT_EQ(files().size(), 1u + 2u * 8u);  // bad.txt, and each good one with its 7 files
}

TEST_F(BatchCli, AnOutputThatCannotBeWrittenLeavesEveryFileAsItWas) {
  writeAll(path("cat.txt"), testList());
  writeAll(path("cat.txt.bak"), "old backup");
  fs::create_directory(path("cat.txt_MCK742.txt.csv"));
  const Result r = run({"road", "--to", "msk", "cat.txt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "koordel-batch: cannot write cat.txt_MCK742.txt.csv: it is a folder\n");
  EXPECT_EQ(readAll(path("cat.txt")), testList());
  EXPECT_EQ(readAll(path("cat.txt.bak")), "old backup");
  // No file was put in place, and nothing was left half-written beside them.
  EXPECT_EQ(files(), (std::vector<std::string>{"cat.txt", "cat.txt.bak", "cat.txt_MCK742.txt.csv"}));
}

TEST_F(BatchCli, RoadOrdersFilesOnly) {
  writeAll(path("in.txt"), testList());
  const struct {
    const char* file;
    std::string message;
  } cases[] = {
      {"-", "koordel-batch: road: standard input cannot be ordered in place; use order\n"},
      {"/dev/null", "koordel-batch: cannot order /dev/null in place: it is no regular file\n"},
      {".", "koordel-batch: cannot open .: it is a folder\n"},
  };
  for (const auto& c : cases) {
    const Result r = run({"road", "--to", "msk", c.file}, {Stdin::File, path("in.txt")});
    EXPECT_EQ(r.code, 1) << c.file;
    EXPECT_EQ(r.err, c.message);
  }
  EXPECT_EQ(files(), std::vector<std::string>{"in.txt"});
}

TEST_F(BatchCli, ReplacedFilesKeepTheirMode) {
  writeAll(path("cat.txt"), testList());
  fs::permissions(path("cat.txt"), fs::perms(0640));
  const Result r = run({"road", "--to", "city", "cat.txt"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(fs::status(path("cat.txt")).permissions(), fs::perms(0640));
  EXPECT_EQ(readAll(path("cat.txt")), orderedTestList());
}

struct GivenCase {
  const char* name;
  std::string list;
  std::string format;
  std::string message;  // after "(standard input):"
};

void PrintTo(const GivenCase& c, std::ostream* os) { *os << c.name; }

class GivenLists : public BatchCli, public testing::WithParamInterface<GivenCase> {};

TEST_P(GivenLists, ExportNamesTheLine) {
  const GivenCase& c = GetParam();
  writeAll(path("list.txt"), c.list);
  const Result piped = run({"export", "--as", c.format}, {Stdin::Pipe, path("list.txt")});
  EXPECT_EQ(piped.code, 1);
  EXPECT_EQ(piped.err, "(standard input):" + c.message + "\n");
  const Result named = run({"export", "--as", c.format, "list.txt"});
  EXPECT_EQ(named.code, 1);
  EXPECT_EQ(named.err, "list.txt:" + c.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, GivenLists,
    testing::Values(
        GivenCase{"count_not_whole", "4.5\r\n  pp1111 116392.604   -3861.314 218.761\r\n", "csv",
                  "1: invalid count \"4.5\" (the first line holds the number of points, a whole number)"},
        // The list reader takes an empty last line for a point that has nothing to read.
        GivenCase{"empty_line_at_the_end", "     1\r\n  pp1111 116392.604   -3861.314 218.761\r\n\r\n", "akt",
                  "3: nothing left to read where a number should be (a point line is the name field in columns 1-8, "
                  "then the numbers X Y Z)"},
        // Z is read in both passes of a drawing, though it is not drawn.
        GivenCase{"comma_in_a_height", "     1\n  pp1111 116392.604   -3861.314 218,761\n", "dxf",
                  "2: invalid number \"218,761\" (the decimal separator is a point)"}),
    [](const testing::TestParamInfo<GivenCase>& i) { return i.param.name; });

// A long list as a user might hand it to an export: name fields of digits, so that a
// point that reads on into the next line finds numbers there; lines too short for
// a name field, points with two numbers, names with UTF-8 letters or with bytes that are
// not UTF-8 (which the pane widens), lone CRs, and at will a Ctrl-Z near the end.
std::string givenList(int lines, unsigned seed, bool ctrlZ) {
  std::mt19937 rng(seed);
  const auto pick = [&rng](unsigned n) { return rng() % n; };
  const auto num = [&] { return std::to_string(pick(2000000)) + "." + std::to_string(pick(1000)); };
  std::string list = "   " + std::to_string(lines) + "\r\n";
  bool readsOn = false;  // the last point takes numbers from this line: it starts with one
  for (int i = 0; i < lines; ++i) {
    if (ctrlZ && i == lines / 2) list += "\x1a 1 2 3\r\n";
    enum { Short, TwoNumbers, Utf8, NotUtf8, Blank, Whole } kind;
    const auto k = pick(20);
    kind = k == 0 ? Short : k < 6 ? TwoNumbers : k == 6 ? Utf8 : k == 7 ? NotUtf8 : k == 8 ? Blank : Whole;
    if (readsOn && (kind == Utf8 || kind == NotUtf8)) kind = Whole;
    readsOn = kind == Short || kind == TwoNumbers || kind == Blank;
    std::string line;
    switch (kind) {
      case Short:
        line = std::to_string(pick(100));
        break;
      case TwoNumbers:
        line = "    " + std::to_string(1000 + pick(9000)) + " " + num() + " " + num();
        break;
      case Utf8:
        line = "  \xD0\x96" + std::to_string(1000 + pick(9000)) + " " + num() + " " + num() + " 1.5";
        break;
      case NotUtf8:
        line = "\xC2\xE0" + std::to_string(100000 + pick(900000)) + " " + num() + " " + num() + " 2";
        break;
      case Blank:
        break;
      case Whole:
        line = "   " + std::to_string(10000 + pick(90000)) + "  " + num() + "\t" + num() + "  " + num();
    }
    list += line + (pick(10) == 0 ? "\r" : "\r\n");
  }
  return list;
}

// A list on a pipe is read in one go; from a file it is read in pieces side by side.
TEST_F(BatchCli, AnExportInPiecesGivesTheBytesOfTheWholeList) {
  for (const bool ctrlZ : {false, true}) {
    const std::string list = givenList(20000, ctrlZ ? 7u : 3u, ctrlZ);
    writeAll(path("list.txt"), list);
    for (const char* format : {"csv", "akt", "dxf"}) {
      // Such a list is not in the fixed columns: only the window's reading takes it.
      const Result whole = run({"export", "--no-check", "--as", format}, {Stdin::Pipe, path("list.txt")});
      const Result pieces = run({"export", "--no-check", "--as", format, "list.txt"});
      EXPECT_EQ(whole.code, 0) << format << whole.err;
      EXPECT_EQ(pieces.code, 0) << format << pieces.err;
      EXPECT_TRUE(pieces.out == whole.out) << format << (ctrlZ ? " with Ctrl-Z" : "");
    }
  }
}

TEST_F(BatchCli, VersionBothWays) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-V"}, {"--version"}, {"export", "-V"}}) {
    const Result r = run(args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "koordel-batch 1.12\n");
  }
}

TEST_F(BatchCli, AFileNamedLikeAnOptionGoesAfterTheDoubleDash) {
  writeAll(path("-e.txt"), testList());
  const Result taken = run({"order", "--", "-e.txt"});
  EXPECT_EQ(taken.code, 0) << taken.err;
  EXPECT_EQ(taken.out, orderedTestList());
  const Result refused = run({"order", "-e.txt"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.err,
            "koordel-batch: unknown option '-e.txt'; a FILE whose name begins with '-' goes after '--'\n" + kTry);
  const Result help = run({"--help"});
  EXPECT_NE(help.out.find("koordel-batch order -- -e.txt"), std::string::npos) << help.out;
}

// `road --to msk *.txt` run again over a folder, and what is skipped then.
struct SkipCase {
  const char* name;
  std::vector<std::string> present;  // raw lists in the folder before the road
  std::vector<std::string> args;     // after "road --to msk"
  int code;
  std::string err;
  std::vector<std::string> converted;  // the FILEs that went through
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class SkippedInputs : public BatchCli, public testing::WithParamInterface<SkipCase> {};

TEST_P(SkippedInputs, AreLeftAsTheyWere) {
  const SkipCase& c = GetParam();
  for (const std::string& f : c.present) writeAll(path(f), testList());
  std::vector<std::string> args{"road", "--to", "msk"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const Result r = run(args);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.err, c.err);
  std::vector<std::string> expected = c.present;
  for (const std::string& done : c.converted) {
    const std::string f = fs::path(done).lexically_normal().string();
    for (const char* suffix : {".bak", ".csv", ".dxf", "_MCK742.txt", "_MCK742.txt.akt", "_MCK742.txt.csv",
                               "_MCK742.txt.dxf"})
      expected.push_back(f + suffix);
    EXPECT_EQ(readAll(path(f + "_MCK742.txt")), testListInMsk());
  }
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  EXPECT_EQ(files(), expected);
  // A skipped file is not touched.
  for (const std::string& f : c.present) {
    const bool skipped = std::none_of(c.converted.begin(), c.converted.end(),
                                      [&](const std::string& done) { return fs::path(done).lexically_normal() == f; });
    // A converted list of a FILE that went through is written anew, of course.
    if (skipped && f.find("_MCK742.txt") == f.npos) {
      EXPECT_EQ(readAll(path(f)), testList()) << f;
    }
  }
}

const std::string kSkipNote = " (--no-skip takes it as a raw list)\n";

INSTANTIATE_TEST_SUITE_P(
    Table, SkippedInputs,
    testing::Values(
        SkipCase{"raw_lists", {"a.txt", "b.txt"}, {"a.txt", "b.txt"}, 0, "", {"a.txt", "b.txt"}},
        SkipCase{"own_converted_list", {"a.txt", "a.txt_MCK742.txt"}, {"a.txt", "a.txt_MCK742.txt"}, 0,
                 "koordel-batch: skipping a.txt_MCK742.txt: road writes it for a.txt" + kSkipNote, {"a.txt"}},
        // The shell sorts "a.txt.bak" before "a.txt_..." and after "a.txt": any order will do.
        SkipCase{"outputs_before_their_list", {"a.txt", "a.txt.bak", "a.txt_CKChel.txt.csv"},
                 {"a.txt.bak", "a.txt_CKChel.txt.csv", "a.txt"}, 0,
                 "koordel-batch: skipping a.txt.bak: road writes it for a.txt" + kSkipNote +
                     "koordel-batch: skipping a.txt_CKChel.txt.csv: road writes it for a.txt" + kSkipNote,
                 {"a.txt"}},
        // Files that only an export makes are skipped as well, and told as such.
        SkipCase{"exports_of_the_catalogue", {"a.txt", "a.txt.xlsx", "a.txt.geojson"}, {"a.txt", "a.txt.xlsx", "a.txt.geojson"}, 0,
                 "koordel-batch: skipping a.txt.xlsx: an export makes it of a.txt" + kSkipNote +
                     "koordel-batch: skipping a.txt.geojson: an export makes it of a.txt" + kSkipNote,
                 {"a.txt"}},
        SkipCase{"one_folder_two_spellings", {"a.txt", "a.txt_MCK742.txt"}, {"./a.txt", "a.txt_MCK742.txt"}, 0,
                 "koordel-batch: skipping a.txt_MCK742.txt: road writes it for ./a.txt" + kSkipNote, {"./a.txt"}},
        // No catalogue "old" is there: a catalogue, whatever its name; so is the test list.
        SkipCase{"named_like_an_output_without_its_catalogue", {"a.txt", "old_CKChel.txt"}, {"a.txt", "old_CKChel.txt"},
                 0, "", {"a.txt", "old_CKChel.txt"}},
        SkipCase{"the_test_list", {"TEST_CKChel.txt"}, {"TEST_CKChel.txt"}, 0, "", {"TEST_CKChel.txt"}},
        // The catalogue is beside its output, though not given.
        SkipCase{"catalogue_beside_but_not_given", {"a.txt", "a.txt.bak", "b.txt"}, {"a.txt.bak", "b.txt"}, 0,
                 "koordel-batch: skipping a.txt.bak: road writes it for a.txt" + kSkipNote, {"b.txt"}},
        // Given, though not there: its road fails, and the file named after it is left.
        SkipCase{"catalogue_given_but_missing", {"m.txt.bak"}, {"m.txt", "m.txt.bak"}, 1,
                 "koordel-batch: skipping m.txt.bak: road writes it for m.txt" + kSkipNote +
                     "koordel-batch: cannot open m.txt: no such file\n",
                 {}},
        SkipCase{"everything_skipped", {"x", "x.akt", "y.txt", "y.txt_MCK742.txt"}, {"x.akt", "y.txt_MCK742.txt"}, 1,
                 "koordel-batch: skipping x.akt: an export makes it of x" + kSkipNote +
                     "koordel-batch: skipping y.txt_MCK742.txt: road writes it for y.txt" + kSkipNote +
                     "koordel-batch: road: every FILE was skipped; nothing was done\n",
                 {}},
        // A catalogue named like a converted list goes through; its own CSV does not.
        SkipCase{"output_of_a_catalogue_named_like_an_output", {"a.txt_MCK742.txt", "a.txt_MCK742.txt.csv"},
                 {"a.txt_MCK742.txt", "a.txt_MCK742.txt.csv"}, 0,
                 "koordel-batch: skipping a.txt_MCK742.txt.csv: road writes it for a.txt_MCK742.txt" + kSkipNote,
                 {"a.txt_MCK742.txt"}},
        SkipCase{"no_skip", {"old_CKChel.txt"}, {"--no-skip", "old_CKChel.txt"}, 0, "", {"old_CKChel.txt"}}),
    [](const testing::TestParamInfo<SkipCase>& i) { return i.param.name; });

TEST_F(BatchCli, RoadRunTwiceConvertsNothingTwice) {
  writeAll(path("a.txt"), testList());
  ASSERT_EQ(run({"road", "--to", "msk", "a.txt"}).code, 0);
  const std::vector<std::string> made = files();
  // What `*.txt` gives the second time.
  const Result again = run({"road", "--to", "msk", "a.txt", "a.txt_MCK742.txt"});
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.err, "koordel-batch: skipping a.txt_MCK742.txt: road writes it for a.txt" + kSkipNote);
  EXPECT_EQ(files(), made);
  EXPECT_EQ(readAll(path("a.txt")), orderedTestList());
  EXPECT_EQ(readAll(path("a.txt_MCK742.txt")), testListInMsk());
}

// Road after road on the same catalogue, with now and then an edit of the user's: the
// backup keeps the catalogue as the user last gave it. Names of several words come out
// of each ordering turned round and cut to 8 bytes, often with a blank at their end, so
// that the ordered list ordered again is neither itself nor the list before it; only
// the record of what road wrote tells its own lists from the user's.
struct RoadRuns {
  const char* name;
  std::string raw;
  // "road", or the text that the user writes into the catalogue before the next run.
  std::vector<std::string> steps;
};

void PrintTo(const RoadRuns& c, std::ostream* os) { *os << c.name; }

class RoadAgain : public BatchCli, public testing::WithParamInterface<RoadRuns> {};

// The text as a pane takes it, and so the backup holds it: every line end CR LF.
std::string withCrLf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
    out += c;
  }
  return out;
}

const std::string kEditedList = "2\r\nnew 1 100.5 200.25 10\r\nnew 2 101.5 201.25 11\r\n";

TEST_P(RoadAgain, KeepsTheCatalogueInTheBackup) {
  const RoadRuns& c = GetParam();
  writeAll(path("m.txt"), c.raw);
  std::string given = c.raw;
  int run = 0;
  for (const std::string& step : c.steps) {
    if (step != "road") {
      writeAll(path("m.txt"), step);
      given = step;
      continue;
    }
    const Result r = this->run({"road", "--to", "msk", "m.txt"});
    ++run;
    EXPECT_EQ(r.code, 0) << "run " << run << ": " << r.err;
    EXPECT_EQ(koordel::batchtest::failuresIn(r.err), "") << "run " << run;
    EXPECT_EQ(readAll(path("m.txt.bak")), withCrLf(given)) << "run " << run;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoadAgain,
    testing::Values(
        RoadRuns{"a name of three words", "1\nab cd efgh 1 2 3\n", {"road", "road", "road"}},
        RoadRuns{"two names of several words",
                 "2\nab cd efgh 116392.604 -3861.314 218.761\nx y 117656.262 -3933.068 217.119\n",
                 {"road", "road", "road", "road"}},
        RoadRuns{"names of one to four words around the cut, quoted ones",
                 "10\nabcdefgh 1 2 3\nabcdefghi 1 2 3\nabc defg 1 2 3\nabcd efgh 1 2 3\nab cd efg 1 2 3\n"
                 "a b c d 1 2 3\nab cd ef gh 1 2 3\n\"ab cd\" 1 2 3\nq\"x y 1 2 3\nPt 12 abcd 1 2 3\n",
                 {"road", "road", "road"}},
        RoadRuns{"the user edits the ordered catalogue between runs", "1\nab cd efgh 1 2 3\n",
                 {"road", "road", kEditedList, "road", "road", "road"}},
        RoadRuns{"the user puts back a list road wrote", "1\nab cd efgh 1 2 3\n",
                 {"road", "road", "     1\r\n efgh cd      1.000       2.000   3.000\r\n", "road"}}),
    [](const testing::TestParamInfo<RoadRuns>& i) {
      std::string name;
      for (const char* p = i.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });
// One file under two names goes through once, so that its backup keeps the catalogue
// as it was given, not the list that the first pass ordered.
TEST_F(BatchCli, RoadTakesAFileOnceUnderWhateverNames) {
  const struct {
    const char* how;
    void (*link)(const fs::path& target, const fs::path& link);
    std::vector<std::string> args;
  } cases[] = {
      {"symbolic link", [](const fs::path&, const fs::path& l) { fs::create_symlink("a.txt", l); }, {"a.txt", "l.txt"}},
      {"hard link", [](const fs::path& a, const fs::path& l) { fs::create_hard_link(a, l); }, {"a.txt", "l.txt"}},
      {"symbolic link in another spelling",
       [](const fs::path&, const fs::path& l) { fs::create_symlink("./a.txt", l); },
       {"a.txt", "./l.txt"}},
      {"the same name twice", nullptr, {"a.txt", "a.txt"}},
  };
  for (const auto& c : cases) {
    for (const std::string& f : files()) fs::remove(path(f));
    writeAll(path("a.txt"), testList());
    if (c.link) c.link(path("a.txt"), path("l.txt"));
    std::vector<std::string> args{"road", "--to", "msk"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = run(args);
    EXPECT_EQ(r.code, 0) << c.how;
    EXPECT_EQ(r.err, "koordel-batch: skipping " + c.args[1] + ": the same file as a.txt\n") << c.how;
    EXPECT_EQ(readAll(path("a.txt")), orderedTestList()) << c.how;
    EXPECT_EQ(readAll(path("a.txt.bak")), testList()) << c.how;
    EXPECT_EQ(readAll(path("a.txt_MCK742.txt")), testListInMsk()) << c.how;
    EXPECT_FALSE(fs::exists(path("l.txt.bak"))) << c.how;
    EXPECT_EQ(files().size(), c.link ? 9u : 8u) << c.how;  // a.txt, its 7 files, and the link
  }
}

// What ./run.sh shows where there is no display: the road of the window's test list,
// which is a catalogue though named like a converted list, and the files it wrote.
TEST_F(BatchCli, TheDemoShowsTheRoadOfTheTestList) {
  const std::string command = "TMPDIR='" + dir_.string() + "' '" KOORDEL_SOURCE_DIR "/tools/demo.sh' '" + kBatch +
                              "' 2>&1 </dev/null";
  std::string shown;
  std::FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[4096];
  while (const std::size_t n = std::fread(buf, 1, sizeof buf, p)) shown.append(buf, n);
  const int status = ::pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  const auto lf = [](std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
  };
  for (const auto& [file, bytes] : {std::pair<std::string, std::string>{"TEST_CKChel.txt", orderedTestList()},
                                    {"TEST_CKChel.txt_MCK742.txt", testListInMsk()},
                                    {"TEST_CKChel.txt_MCK742.txt.akt", testListInMskAkt()}})
    EXPECT_NE(shown.find("\n== " + file + "\n" + lf(bytes)), std::string::npos) << file << " in:\n" << shown;
  EXPECT_EQ(shown.find("skipping"), std::string::npos) << shown;
}

// Lists that an export refuses, as a file and from a pipe: the first line that is not in
// the fixed columns of the list its count line promises, and nothing on standard output.
struct RefusedCase {
  const char* name;
  std::string list;
  std::string format;
  std::string message;  // after "FILE:"
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedLists : public BatchCli, public testing::WithParamInterface<RefusedCase> {};

const std::string kRefused = "; export takes what order or convert writes (--no-check takes any list)";
const std::string kConvertedColumns = "not in the fixed columns of a converted list (name 8, X 14, Y 14, Z 10): ";
const std::string kOrderedColumns = "not in the fixed columns of an ordered list (name 8, X 11, Y 12, Z 8): ";

TEST_P(RefusedLists, WriteNothingAndNameTheLine) {
  const RefusedCase& c = GetParam();
  writeAll(path("list.txt"), c.list);
  const Result named = run({"export", "--as", c.format, "list.txt"});
  EXPECT_EQ(named.code, 1);
  EXPECT_EQ(named.err, "list.txt:" + c.message + kRefused + "\n");
  EXPECT_EQ(named.out, "");
  const Result piped = run({"export", "--as", c.format}, {Stdin::Pipe, path("list.txt")});
  EXPECT_EQ(piped.code, 1);
  EXPECT_EQ(piped.err, "(standard input):" + c.message + kRefused + "\n");
  EXPECT_EQ(piped.out, "");
  EXPECT_EQ(files(), std::vector<std::string>{"list.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedLists,
    testing::Values(
        // A raw list's count line is a converted list's; its points are not in those columns.
        RefusedCase{"raw_list", "4\r\npp11 11.000 22.000 33.000\r\n", "csv",
                    "2: " + kConvertedColumns + "\"pp11 11.000 22.000 33.000\""},
        RefusedCase{"the_window_test_list", testList(), "xlsx",
                    "2: " + kConvertedColumns + "\"    pp1111 116392.604   -3861.314 218.761\""},
        RefusedCase{"count_line_indented", "  4\r\n" + orderedTestList().substr(8), "dxf",
                    "1: the count line \"  4\" is neither an ordered list's (five blanks, then the number) nor a "
                    "converted list's (the number alone)"},
        // Four good points do not make the list: nothing of them is written.
        // A line that the reader reads, as the name field "x 1 2 3 " and three numbers.
        RefusedCase{"edited_line_after_good_ones", orderedTestList() + "x 1 2 3 4 5 6\r\n", "akt",
                    "6: " + kOrderedColumns + "\"x 1 2 3 4 5 6\""},
        RefusedCase{"converted_points_under_ordered_count", "     1\r\n" + testListInMsk().substr(3), "txt",
                    "2: " + kOrderedColumns + "\"  pp1111    593182.380   2325776.490   218.761\""},
        // The reader would take the name field of the next line for numbers.
        RefusedCase{"blank_line_between_points",
                    "     2\r\n" + orderedTestList().substr(8, 41) + "\r\n" + orderedTestList().substr(8, 41), "csv",
                    "3: " + kOrderedColumns + "\"\""},
        RefusedCase{"tabs_and_LF", "     1\n\tpp1111\t116392.604   -3861.314 218.761\n", "csv",
                    "2: " + kOrderedColumns + "\"\\tpp1111\\t116392.604   -3861.314 218.761\""},
        RefusedCase{"a_word_after_Z", "1\r\n  pp1111    593182.380   2325776.490   218.761 m\r\n", "csv",
                    "2: " + kConvertedColumns + "\"  pp1111    593182.380   2325776.490   218.761 m\""}),
    [](const testing::TestParamInfo<RefusedCase>& i) { return i.param.name; });

// A large list in pieces: the check refuses it before any piece writes, and the decimal
// comma lands in the same columns across the pieces.
TEST_F(BatchCli, LargeListsInPiecesAreCheckedAndGetTheirCommas) {
  std::string raw = "20000\r\n";
  for (int i = 1; i <= 20000; ++i)
    raw += "pt" + std::to_string(i) + " 116392.604 -3861.3" + std::to_string(i % 10) + " 218.761\r\n";
  writeAll(path("raw.txt"), raw);
  const Result ordered = run({"order", "raw.txt"});
  ASSERT_EQ(ordered.code, 0);
  writeAll(path("ordered.txt"), ordered.out);
  const Result points = run({"export", "--as", "csv", "ordered.txt"});
  const Result commas = run({"export", "--as", "csv", "--decimal-comma", "ordered.txt"});
  ASSERT_EQ(points.code, 0) << points.err;
  ASSERT_EQ(commas.code, 0) << commas.err;
  std::string expected = points.out;
  std::replace(expected.begin(), expected.end(), '.', ',');  // no name here holds a point
  EXPECT_TRUE(commas.out == expected);

  std::string spoilt = ordered.out;
  spoilt.insert(spoilt.size() - 41, "oops 1 2 3 4 5 6\r\n");  // before the last point line
  writeAll(path("spoilt.txt"), spoilt);
  const Result refused = run({"export", "--as", "csv", "spoilt.txt"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, "spoilt.txt:20001: " + kOrderedColumns + "\"oops 1 2 3 4 5 6\"" + kRefused + "\n");
  EXPECT_EQ(refused.out, "");
}

// The TXT file of `export` is the one the window's road saves for its converted list.
TEST_F(BatchCli, ExportTxtIsTheRoadsTxt) {
  // Windows-1251 and UTF-8 names, LF line ends, and a last line without one.
  writeAll(path("cat.txt"), "3\n\xD2\xEE\xF7\xEA\xE0 116392.604 -3861.314 218.761\n\xD0\x96\xD0\xB8 1 2 3\r7 4 5 6");
  ASSERT_EQ(run({"road", "--to", "msk", "cat.txt"}).code, 0);
  const Result txt = run({"export", "--as", "txt", "cat.txt_MCK742.txt"});
  EXPECT_EQ(txt.code, 0) << txt.err;
  EXPECT_EQ(txt.out, readAll(path("cat.txt_MCK742.txt")));
}

// The workbook as a spreadsheet program reads it back.
std::string readWorkbook(const fs::path& book) {
  const fs::path reader = fs::path(__FILE__).parent_path().parent_path() / "export" / "read_xlsx.py";
  const std::string command = "/usr/bin/python3 '" + reader.string() + "' '" + book.string() + "' 2>&1";
  std::string text;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    while (const std::size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
    if (::pclose(p) != 0) text += "(the reader failed)";
  }
  return text;
}

TEST_F(BatchCli, XlsxKeepsNamesAsTextAndNumbersAsNumbers) {
  // Names that a spreadsheet would take for numbers or dates, a Windows-1251 name
  // ("Точка"), a UTF-8 one, and a negative number.
  writeAll(path("raw.txt"),
           "6\r\n0012 116392.604 -3861.314 218.761\r\n1E5 1 2 3\r\n1/2 4 5 6\r\n\xD2\xEE\xF7\xEA\xE0 7 8 9\r\n"
           "\xD0\x96-1 0.5 -0.25 0\r\n12.50 -1.5 2.125 100\r\n");
  const Result ordered = run({"convert", "--to", "msk", "raw.txt"});
  ASSERT_EQ(ordered.code, 0) << ordered.err;
  writeAll(path("list.txt"), ordered.out);
  for (const Stdin::Kind kind : {Stdin::File, Stdin::Pipe}) {
    const Result r = run({"export", "--as", "xlsx"}, {kind, path("list.txt")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    writeAll(path("book.xlsx"), r.out);
    // Every X and Y is the converted list's, to the millimetre that it shows.
    EXPECT_EQ(readWorkbook(path("book.xlsx")),
              "sheet Точки frozen A2\n"
              "A1 s 'Имя' General\nB1 s 'X' General\nC1 s 'Y' General\nD1 s 'Z' General\n"
              "A2 s '0012' @\nB2 n 593182.38 0.000\nC2 n 2325776.49 0.000\nD2 n 218.761 0.000\n"
              "A3 s '1E5' @\nB3 n 476824.809 0.000\nC3 n 2330417.078 0.000\nD3 n 3 0.000\n"
              "A4 s '1/2' @\nB4 n 476827.829 0.000\nC4 n 2330420.058 0.000\nD4 n 6 0.000\n"
              "A5 s 'Точка' @\nB5 n 476830.849 0.000\nC5 n 2330423.038 0.000\nD5 n 9 0.000\n"
              "A6 s 'Ж-1' @\nB6 n 476824.294 0.000\nC6 n 2330414.832 0.000\nD6 n 0 0.000\n"
              "A7 s '12.50' @\nB7 n 476822.31 0.000\nC7 n 2330417.22 0.000\nD7 n 100 0.000\n");
  }
  EXPECT_EQ(files(), (std::vector<std::string>{"book.xlsx", "list.txt", "raw.txt"}));
}

// A workbook and a GeoPackage are binary: they are not let loose on a terminal.
TEST_F(BatchCli, BinaryFilesGoToNoTerminal) {
  writeAll(path("list.txt"), testListInMsk());
  const struct {
    const char* format;
    std::vector<std::string> more;
    const char* suffix;
  } cases[] = {{"xlsx", {}, ".xlsx"}, {"catalogue-xlsx", {}, ".catalogue.xlsx"}, {"gpkg", {"--from", "msk"}, ".gpkg"}};
  for (const auto& c : cases) {
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const std::string screen = ::ptsname(terminal);
    const fs::path err = dir_.parent_path() / (dir_.filename().string() + ".err");
    std::vector<std::string> args = {kBatch, "export", "--as", c.format};
    args.insert(args.end(), c.more.begin(), c.more.end());
    args.push_back("list.txt");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      ::dup2(::open(screen.c_str(), O_RDWR | O_NOCTTY), 1);
      ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      ::execv(kBatch.c_str(), argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(terminal);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << c.format;
    EXPECT_EQ(readAll(err), "koordel-batch: export --as " + std::string(c.format) +
                                ": standard output is a terminal; send it to a file: > FILE" + c.suffix + "\n" + kTry);
    fs::remove(err);
    EXPECT_EQ(files(), std::vector<std::string>{"list.txt"});
  }
}

// A map file takes the list's system as a document does: the name's tag, else --from;
// where the two tell different systems, nothing is written.
TEST_F(BatchCli, AMapFileTakesTheListsSystemAsADocumentDoes) {
  writeAll(path("pts_MCK742.txt"), testListInMsk());
  writeAll(path("plain.txt"), testListInMsk());
  const Result named = run({"export", "--as", "geojson", "pts_MCK742.txt"});
  ASSERT_EQ(named.code, 0) << named.err;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"export", "--as", "geojson", "--from", "msk", "pts_MCK742.txt"},
        std::vector<std::string>{"export", "--as", "geojson", "--from=msk", "plain.txt"}}) {
    const Result r = run(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, named.out) << args.back();
  }
  for (const char* as : {"geojson", "gpkg"}) {
    const Result clash = run({"export", "--as", as, "--from", "city", "pts_MCK742.txt"});
    EXPECT_EQ(clash.code, 1) << as;
    EXPECT_EQ(clash.out, "") << as;
    EXPECT_EQ(clash.err, "pts_MCK742.txt: its name marks a list in МСК-74, зона 2, --from one in СК г. Челябинска; "
                         "nothing was written\n")
        << as;
  }
}

// From a map back to a list: the WGS 84 CSV of the test list gives the converted list
// again, to the millimetre; a line that does not read is told by its line.
TEST_F(BatchCli, TheWayBackFromWgs84) {
  writeAll(path("TEST_CKChel.txt_MCK742.txt"), testListInMsk());
  const Result csv = run({"export", "--as", "csv", "--wgs84", "TEST_CKChel.txt_MCK742.txt"});
  ASSERT_EQ(csv.code, 0) << csv.err;
  writeAll(path("wgs84.csv"), csv.out);
  const Result back = run({"convert", "--from", "wgs84", "--to", "msk", "wgs84.csv"});
  ASSERT_EQ(back.code, 0) << back.err;
  EXPECT_EQ(back.err, "");
  // ctpp_321 comes back 0.6 mm off, which its third decimal shows.
  EXPECT_EQ(back.out, koordel::fixtures::crlf({"4", "  pp1111    593182.380   2325776.490   218.761", "vrt_1234    594445.470   2325696.300   217.119",
                            "ctpp_321    594748.921   2326545.950   217.107", "     123    594168.040   2326359.540   217.114"}));
  writeAll(path("bad.csv"), koordel::fixtures::crlf({"2", "a;55.0;61.4;1.0", "b;x;61.4;1.0"}));
  const Result bad = run({"convert", "--from", "wgs84", "--to", "msk", "bad.csv"});
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.err, "bad.csv:3: not a latitude: 'x'\n");
}

// A long list goes in blocks side by side: the map files are still the whole list's,
// byte for byte, the separators between features and the contour's ring included, and a
// Windows-1251 name deep in the list makes every name of it Windows-1251 letters.
TEST_F(BatchCli, MapFilesOfALongListInBlocks) {
  constexpr int kRounds = 10000;
  const std::string lines[] = {"  pp1111    593182.380   2325776.490   218.761\r\n",
                               "vrt_1234    594445.470   2325696.300   217.119\r\n",
                               "ctpp_321    594748.920   2326545.950   217.107\r\n",
                               "     123    594168.040   2326359.540   217.114\r\n"};
  const std::string places[] = {"61.43530958,55.04697413", "61.43416830,55.05832404", "61.44749241,55.06100533",
                                "61.44452168,55.05579743"};
  const std::string names[] = {"pp1111", "vrt_1234", "ctpp_321", "123"};
  const std::string z[] = {"218.761", "217.119", "217.107", "217.114"};
  for (const bool cyrillic : {false, true}) {
    std::string list = std::to_string(4 * kRounds) + "\r\n";
    for (int r = 0; r < kRounds; ++r)
      for (int i = 0; i < 4; ++i)
        // "Ре" in Windows-1251 once, far down the list, in the last point's name.
        list += cyrillic && r == kRounds - 1 && i == 3 ? "   \xD0\xE5" "123    594168.040   2326359.540   217.114\r\n"
                : cyrillic && r == 0 && i == 0         ? "  \xD0\xA0" "1111    593182.380   2325776.490   218.761\r\n"
                                                       : lines[i];
    writeAll(path("long_MCK742.txt"), list);
    // The first name's bytes are UTF-8's "Р" too, but not in a list of Windows-1251:
    // there they are "Р" and a no-break space.
    const auto nameOf = [&](int r, int i) {
      if (cyrillic && r == kRounds - 1 && i == 3) return std::string("Ре123");
      if (cyrillic && r == 0 && i == 0) return std::string("Р\u00A01111");
      return names[i];
    };
    std::string json = "{\"type\":\"FeatureCollection\",\"features\":[";
    std::string kml, ring;
    for (int r = 0; r < kRounds; ++r)
      for (int i = 0; i < 4; ++i) {
        json += std::string(r == 0 && i == 0 ? "\n" : ",\n") + "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\"," +
                "\"coordinates\":[" + places[i] + "]},\"properties\":{\"name\":\"" + nameOf(r, i) + "\",\"z\":" + z[i] + "}}";
        kml += "<Placemark><name>" + nameOf(r, i) + "</name><description>Z " + z[i] +
               "</description><Point><coordinates>" + places[i] + "," + z[i] + "</coordinates></Point></Placemark>\n";
        ring += places[i] + "\n";
      }
    json += "\n]}\n";
    const Result geojson = run({"export", "--as", "geojson", "long_MCK742.txt"});
    ASSERT_EQ(geojson.code, 0) << geojson.err;
    EXPECT_TRUE(geojson.out == json) << "the GeoJSON differs from the whole list's, " << geojson.out.size() << " bytes";
    const Result placemarks = run({"export", "--as", "kml", "--jobs", "3", "long_MCK742.txt"});
    ASSERT_EQ(placemarks.code, 0) << placemarks.err;
    const std::size_t first = placemarks.out.find("<Placemark>");
    ASSERT_NE(first, std::string::npos);
    EXPECT_TRUE(placemarks.out.substr(first) ==
                kml + "<Placemark><name>Контур</name><styleUrl>#contour</styleUrl><Polygon><tessellate>1</tessellate>"
                      "<outerBoundaryIs><LinearRing><coordinates>\n" + ring + places[0] +
                      "\n</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>\n</Document>\n</kml>\n")
        << "the KML differs from the whole list's";
  }
}

// A converted list of `n` points, a line each, under the count line `count`.
std::string convertedList(std::size_t n, const std::string& count) {
  std::string list = count + "\r\n";
  char line[64];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "%8s%14.3f%14.3f%10.3f\r\n", ("p" + std::to_string(i % 10000000)).c_str(),
                  590000.0 + static_cast<double>(i % 100000) * 0.125, 2320000.0 - static_cast<double>(i % 7777) * 0.5,
                  200.0 + static_cast<double>(i % 1000) * 0.001);
    list += line;
  }
  return list;
}

const std::string kStandardInput = "(standard input)";
const std::string kTwoSheetsPromised =
    ": its count line promises 2,000,000 points, more than a sheet holds (1,048,575 points below its header row): "
    "the workbook gets 2 sheets, Точки and Точки 2\n";

// The count line's promise is told before the list is read: here while the rest of the
// list is still to come down the pipe, and nothing is on standard output yet.
TEST_F(BatchCli, XlsxTellsItsSheetsFromTheCountLineBeforeTheListIsRead) {
  const std::string list = convertedList(40, "2000000");
  const std::size_t headSize = list.find("\r\n", 400) + 2;
  int in[2], err[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(err), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir_.c_str()) != 0) ::_exit(126);
    ::dup2(in[0], 0);
    ::dup2(::open("book.xlsx", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    ::dup2(err[1], 2);
    for (const int fd : {in[0], in[1], err[0], err[1]}) ::close(fd);
    ::execl(kBatch.c_str(), kBatch.c_str(), "export", "--as", "xlsx", "--no-check", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(err[1]);
  ASSERT_EQ(::write(in[1], list.data(), headSize), static_cast<ssize_t>(headSize));
  // The first line of standard error, waited for while the pipe stays open (a while:
  // a program that tells nothing reads on and never ends its line).
  std::string told;
  pollfd waiting{err[0], POLLIN, 0};
  for (char c; told.find('\n') == std::string::npos && ::poll(&waiting, 1, 20000) == 1 && ::read(err[0], &c, 1) == 1;)
    told += c;
  EXPECT_EQ(told, kStandardInput + kTwoSheetsPromised);
  EXPECT_EQ(readAll(path("book.xlsx")), "");
  const std::string rest = list.substr(headSize);
  ASSERT_EQ(::write(in[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  ::close(in[1]);
  std::string after;
  char buf[4096];
  for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) after.append(buf, static_cast<std::size_t>(n));
  ::close(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  EXPECT_EQ(after, kStandardInput + std::string(": 40 points, not the 2,000,000 that its count line promises: the "
                                                "workbook has 1 sheet, Точки\n"));
  const std::string book = readWorkbook(path("book.xlsx"));
  EXPECT_EQ(book.substr(0, book.find('\n')), "sheet Точки frozen A2");
  EXPECT_NE(book.find("A41 s 'p39' @\n"), std::string::npos) << book;
  EXPECT_EQ(book.find("sheet Точки 2"), std::string::npos);
}

// A list that the check refuses: the promise was told before, and no workbook is made.
TEST_F(BatchCli, XlsxTellsThePromiseBeforeTheCheckRefusesTheList) {
  writeAll(path("list.txt"), convertedList(3, "2000000") + "pp11 11.000 22.000 33.000\r\n");
  for (const Stdin::Kind kind : {Stdin::File, Stdin::Pipe}) {
    const std::string shown = kind == Stdin::File ? "list.txt" : kStandardInput;
    const Result r = kind == Stdin::File ? run({"export", "--as", "xlsx", "list.txt"})
                                         : run({"export", "--as", "xlsx"}, {kind, path("list.txt")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, shown + kTwoSheetsPromised + shown + ":5: " + kConvertedColumns +
                         "\"pp11 11.000 22.000 33.000\"" + kRefused + "\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(files(), std::vector<std::string>{"list.txt"});
}

// A number that does not read far into a long list: the message, at its line, is the one
// every export gives, and standard output gets nothing of the workbook.
TEST_F(BatchCli, XlsxFailingHalfWayWritesNothing) {
  std::string list = convertedList(30000, "30000");
  std::size_t at = 0;
  for (int line = 1; line < 22001; ++line) at = list.find('\n', at) + 1;
  list.insert(at, "  broken    590000.000  2320000,000    200.000\r\n");
  writeAll(path("list.txt"), list);
  const Result csv = run({"export", "--as", "csv", "--no-check", "list.txt"});
  ASSERT_EQ(csv.code, 1);
  ASSERT_EQ(csv.err.substr(0, 15), "list.txt:22001:") << csv.err;
  for (const Stdin::Kind kind : {Stdin::File, Stdin::Pipe}) {
    const Result r = kind == Stdin::File ? run({"export", "--as", "xlsx", "--no-check", "list.txt"})
                                         : run({"export", "--as", "xlsx", "--no-check"}, {kind, path("list.txt")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, kind == Stdin::File ? csv.err : kStandardInput + csv.err.substr(8));
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(files(), std::vector<std::string>{"list.txt"});
}

// At the real row limit, under a count line that says far fewer: the points past the
// first sheet's 1,048,575 go on a second one, each sheet with its header row, and the
// user hears of it.
TEST_F(BatchCli, XlsxPastTheRowLimitGoesOnASecondSheet) {
  writeAll(path("list.txt"), convertedList(1048577, "4"));
  const Result r = run({"export", "--as", "xlsx", "list.txt"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "list.txt: 1,048,577 points, more than its count line says (4) and more than a sheet holds "
                   "(1,048,575 points below its header row): the workbook has 2 sheets, Точки and Точки 2\n");
  writeAll(path("book.xlsx"), r.out);
  // The first sheet's start only: it is some 200 MB unpacked.
  const std::string look =
      "import sys, zipfile\n"
      "book = zipfile.ZipFile(sys.argv[1])\n"
      "first = book.open('xl/worksheets/sheet1.xml').read(400).decode()\n"
      "print(first[first.find('<dimension'):first.find('<sheetViews')])\n"
      "print(book.read('xl/workbook.xml').decode().split('<sheets>')[1].split('</sheets>')[0])\n"
      "second = book.read('xl/worksheets/sheet2.xml').decode()\n"
      "print(second[second.find('<sheetData>'):second.find('</sheetData>')])\n";
  writeAll(path("look.py"), look);
  std::string seen;
  if (std::FILE* p = ::popen(("/usr/bin/python3 '" + path("look.py").string() + "' '" + path("book.xlsx").string() +
                              "' 2>&1").c_str(),
                             "r")) {
    char buf[4096];
    while (const std::size_t n = std::fread(buf, 1, sizeof buf, p)) seen.append(buf, n);
    ::pclose(p);
  }
  const std::string header =
      "<row r=\"1\"><c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>Имя</t></is></c><c r=\"B1\" s=\"1\" "
      "t=\"inlineStr\"><is><t>X</t></is></c><c r=\"C1\" s=\"1\" t=\"inlineStr\"><is><t>Y</t></is></c><c r=\"D1\" "
      "s=\"1\" t=\"inlineStr\"><is><t>Z</t></is></c></row>";
  EXPECT_EQ(seen,
            "<dimension ref=\"A1:D1048576\"/>\n"
            "<sheet name=\"Точки\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Точки 2\" sheetId=\"2\" r:id=\"rId2\"/>\n"
            "<sheetData>" + header +
                "<row r=\"2\"><c r=\"A2\" s=\"2\" t=\"inlineStr\"><is><t>p1048575</t></is></c><c r=\"B2\" s=\"3\">"
                "<v>596071.875</v></c><c r=\"C2\" s=\"3\"><v>2316771.5</v></c><c r=\"D2\" s=\"3\"><v>200.575</v></c></row>"
                "<row r=\"3\"><c r=\"A3\" s=\"2\" t=\"inlineStr\"><is><t>p1048576</t></is></c><c r=\"B3\" s=\"3\">"
                "<v>596072</v></c><c r=\"C3\" s=\"3\"><v>2316771</v></c><c r=\"D3\" s=\"3\"><v>200.576</v></c></row>\n");
}

// The rules of ordering go on as they are, but the user hears of what they did to the
// data: always on standard error, for a pipe as for a terminal, and the list goes through.
struct WarningCase {
  const char* name;
  std::string list;
  std::string warned;  // with PTS for the name the list is known by
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class Warnings : public BatchCli, public testing::WithParamInterface<WarningCase> {};

TEST_P(Warnings, SayWhatOrderingDidToTheNames) {
  const WarningCase& c = GetParam();
  const auto named = [&c](const std::string& as) {
    std::string text = c.warned;
    for (std::size_t at; (at = text.find("PTS")) != std::string::npos;) text.replace(at, 3, as);
    return text;
  };
  const struct {
    std::vector<std::string> args;
    Stdin in;
    std::string as;
  } runs[] = {
      {{"order", "pts.txt"}, {}, "pts.txt"},
      {{"order"}, {Stdin::Pipe, path("pts.txt")}, "(standard input)"},
      {{"convert", "--to", "msk", "pts.txt"}, {}, "pts.txt"},
      {{"road", "--to", "city", "pts.txt"}, {}, "pts.txt"},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.args.front());
    writeAll(path("pts.txt"), c.list);
    const Result got = run(r.args, r.in);
    EXPECT_EQ(got.code, 0) << got.err;
    EXPECT_EQ(got.err, named(r.as));
  }
  // The warnings are about the data, not in it.
  EXPECT_EQ(readAll(path("pts.txt")).find("names cut"), std::string::npos);
}

std::string manyCutNames(int points) {
  std::string list = std::to_string(points) + "\r\n";
  for (int i = 0; i < points; ++i) list += "NПункт" + std::to_string(i) + " 116392.604 -3861.314 218.761\r\n";
  return list;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Warnings,
    testing::Values(
        WarningCase{"nothing_to_say", testList(), ""},
        WarningCase{"count_line_missing", "A 1 2 3\nB 4 5 6\n",
                    "PTS:1: taken as the count of points, but it reads as a point\n"},
        WarningCase{"one_name_cut", "x\nTalla12345 1 2 3\nB 4 5 6\n", "PTS: 1 name cut to 8 bytes\n"},
        WarningCase{"cut_names_now_equal", "x\nTalla12345 1 2 3\nTalla123 4 5 6\nTalla12399 7 8 9\n",
                    "PTS: 2 names cut to 8 bytes, 2 of them now equal to another point's name: Talla123\n"},
        WarningCase{"utf8_cut_between_letters", "1Пункт 1 2 3\n1Пункт 1 2 3\n1Пунк 4 5 6\nЯ 7 8 9\n",
                    "PTS:1: taken as the count of points, but it reads as a point\n"
                    "PTS: 2 names cut to 8 bytes, 2 of them now equal to another point's name: 1Пун\n"},
        // The names are the list's bytes, told in UTF-8.
        WarningCase{"windows1251_names_told_in_utf8",
                    "x\r\n\xcf\xf3\xed\xea\xf2\xcf\xf3\xed\xea\xf2" "1 1 2 3\r\n"
                    "\xcf\xf3\xed\xea\xf2\xcf\xf3\xed\xea\xf2" "2 4 5 6\r\n",
                    "PTS: 2 names cut to 8 bytes, 2 of them now equal to another point's name: ПунктПун\n"},
        WarningCase{"a_few_names_then_more",
                    "x\nAaaaaaaa1 1 2 3\nAaaaaaaa2 1 2 3\nBbbbbbbb1 1 2 3\nBbbbbbbb2 1 2 3\nCccccccc1 1 2 3\n"
                    "Cccccccc 1 2 3\nDddddddd1 1 2 3\nDddddddd 1 2 3\nEeeeeeee1 1 2 3\nEeeeeeee 1 2 3\n"
                    "Ffffffff1 1 2 3\nFfffffff 1 2 3\n",
                    "PTS: 8 names cut to 8 bytes, 8 of them now equal to another point's name: Aaaaaaaa, Bbbbbbbb, "
                    "Cccccccc, Dddddddd, Eeeeeeee, …\n"},
        // Ordered in blocks side by side, and read in place.
        WarningCase{"a_large_list", manyCutNames(30000),
                    "PTS: 30000 names cut to 8 bytes, 30000 of them now equal to another point's name: NПун\n"}),
    [](const testing::TestParamInfo<WarningCase>& i) { return i.param.name; });

// On a terminal, a road tells at its end what it wrote, a line per FILE that went
// through, before the count of those that failed. (Where standard error is no
// terminal, every other test sees it quiet.)
TEST_F(BatchCli, ARoadTellsATerminalWhatItWrote) {
  const ListCase& bad = kBadLists[0];
  writeAll(path("a.txt"), testList());
  writeAll(path("bad.txt"), bad.list);
  writeAll(path("b.txt"), "2\r\np1 1 2 3\r\np2 4 5 6\r\n");
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  const std::string screen = ::ptsname(terminal);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir_.c_str()) != 0) ::_exit(126);
    ::dup2(::open("/dev/null", O_RDWR), 0);
    ::dup2(::open("/dev/null", O_RDWR), 1);
    ::dup2(::open(screen.c_str(), O_RDWR | O_NOCTTY), 2);
    ::execl(kBatch.c_str(), kBatch.c_str(), "road", "--to", "msk", "a.txt", "bad.txt", "b.txt",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::fcntl(terminal, F_SETFL, ::fcntl(terminal, F_GETFL) | O_NONBLOCK);
  std::string shown;
  char buf[4096];
  for (ssize_t n; (n = ::read(terminal, buf, sizeof buf)) > 0;) shown.append(buf, static_cast<std::size_t>(n));
  ::close(terminal);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  // The terminal ends each line with CR LF.
  EXPECT_EQ(shown, "bad.txt:" + bad.message + "\r\n" +
                       "a.txt: 8 files, 4 points\r\n"
                       "b.txt: 8 files, 2 points\r\n"
                       "koordel-batch: 1 of 3 files failed and are left as they were\r\n");
}


// ---- Documents of a plot, and tables of official documents ---------------------------

// The test list in MSK 74-2 as a surveyor hands it in: each side's length and bearing
// from the list's millimetres (1265.633 m at 356°22′02.3″ for the first), 3923.098 m
// round, 626 231.6 m² inside.
const std::string kTestListCatalogue = koordel::fixtures::crlf({
    "Перечень координат характерных точек",
    "Файл: TEST_CKChel.txt_MCK742.txt",
    "Система координат: МСК-74, зона 2",
    "",
    "Номер точки          X           Y  От точки до точки    Длина, м  Дирекционный угол",
    "-----------  ---------  ----------  -------------------  --------  -----------------",
    "pp1111       593182,38  2325776,49  pp1111 – vrt_1234     1265,63         356°22′02″",
    "vrt_1234     594445,47  2325696,30  vrt_1234 – ctpp_321    902,21          70°20′45″",
    "ctpp_321     594748,92  2326545,95  ctpp_321 – 123         610,06         197°47′31″",
    "123          594168,04  2326359,54  123 – pp1111          1145,20         210°36′21″",
    "pp1111       593182,38  2325776,49",
    "",
    "Периметр: 3923,10 м",
    "Площадь: 626232 м²",
});

// The catalogue without its file line and with the system that `system` says.
std::string testListCatalogueOf(const std::string& system) {
  std::string text = kTestListCatalogue;
  const std::string file = "Файл: TEST_CKChel.txt_MCK742.txt\r\n";
  text.erase(text.find(file), file.size());
  const std::string msk = "МСК-74, зона 2";
  text.replace(text.find(msk), msk.size(), system);
  return text;
}

// The system comes from the tag in the list's name, else from --from; where neither
// tells, the catalogue says so and so does standard error; where they disagree, nothing
// is written.
TEST_F(BatchCli, TheCatalogueNamesItsListAndItsSystem) {
  const std::string name = "TEST_CKChel.txt_MCK742.txt";
  writeAll(path(name), testListInMsk());
  const std::string unknown =
      "(standard input): no tag in the list's name and no --from tells its coordinate system; the catalogue says it "
      "is not given\n";
  const struct {
    std::vector<std::string> args;
    Stdin in;
    int code;
    std::string out, err;
  } cases[] = {
      {{"export", "--as", "catalogue", name}, {}, 0, kTestListCatalogue, ""},
      {{"export", "--as=catalogue", "--from=msk", name}, {}, 0, kTestListCatalogue, ""},
      {{"export", "--as", "catalogue", "--from", "msk"}, {Stdin::Pipe, path(name)}, 0,
       testListCatalogueOf("МСК-74, зона 2"), ""},
      {{"export", "--from", "city", "--as", "catalogue", "-"}, {Stdin::File, path(name)}, 0,
       testListCatalogueOf("СК г. Челябинска"), ""},
      {{"export", "--as", "catalogue"}, {Stdin::File, path(name)}, 0, testListCatalogueOf("не указана"), unknown},
      {{"export", "--as", "catalogue", "--from", "city", name}, {}, 1, "",
       name + ": its name marks a list in МСК-74, зона 2, --from one in СК г. Челябинска; nothing was written\n"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    const Result r = run(c.args, c.in);
    EXPECT_EQ(r.code, c.code) << shown << r.err;
    EXPECT_EQ(r.out, c.out) << shown;
    EXPECT_EQ(r.err, c.err) << shown;
  }
  EXPECT_EQ(files(), std::vector<std::string>{name});
}

// Lists that make no document: a raw one, refused by the check before a byte is
// written, a number that does not read and a coordinate out of all measure.
TEST_F(BatchCli, ListsThatMakeNoDocumentWriteNothing) {
  const struct {
    std::string list;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {testList(), {"export", "--as", "scheme", "list.txt"},
       "list.txt:2: not in the fixed columns of a converted list (name 8, X 14, Y 14, Z 10): \"    pp1111 "
       "116392.604   -3861.314 218.761\"; export takes what order or convert writes (--no-check takes any list)\n"},
      {"1\r\n  pp1111    593182,380   2325776.490   218.761\r\n", {"export", "--as", "catalogue-csv", "--no-check", "list.txt"},
       "list.txt:2: invalid number \"593182,380\" (the decimal separator is a point)\n"},
      {"1\r\n  pp1111 2000000000.000   2325776.490   218.761\r\n", {"export", "--as", "catalogue", "--no-check", "list.txt"},
       "list.txt:2: X 2000000000.000 is beyond 1000000000 m, more than any plot measures\n"},
  };
  for (const auto& c : cases) {
    writeAll(path("list.txt"), c.list);
    const Result r = run(c.args);
    EXPECT_EQ(r.code, 1) << c.args[2];
    EXPECT_EQ(r.out, "") << c.args[2];
    EXPECT_EQ(r.err, c.err) << c.args[2];
  }
  EXPECT_EQ(files(), std::vector<std::string>{"list.txt"});
}

// A table as a law prints it, copied from a word processor: tabs between the cells,
// decimal commas, digits in groups, the headers, an empty line, and the contour closed
// by its first point again.
const std::string kLawTable = koordel::fixtures::crlf({
    "Приложение 1",
    "Перечень координат характерных точек границы в МСК 74",
    "Номер точки\tX\tY\tОт точки до точки\tДлина, м\tДирекционный угол",
    "",
    "pp1111\t593182,38\t2325776,49\tpp1111 – vrt_1234\t1265,63\t356°22′02″",
    "vrt_1234\t594445,47\t2325696,30\tvrt_1234 – ctpp_321\t902,21\t70°20′45″",
    "ctpp_321\t594 748,92\t2 326 545,95\tctpp_321 – 123\t610,06\t197°47′31″",
    "123\t594168,04\t2326359,54\t123 – pp1111\t1145,20\t210°36′21″",
    "pp1111\t593182,38\t2325776,49",
});

const std::string kLawTableRaw = koordel::fixtures::crlf({
    "4",
    "pp1111 593182.38 2325776.49 0",
    "vrt_1234 594445.47 2325696.30 0",
    "ctpp_321 594748.92 2326545.95 0",
    "123 594168.04 2326359.54 0",
});

TEST_F(BatchCli, ImportTakesALawsTableAndTellsWhatItSkipped) {
  writeAll(path("table.txt"), kLawTable);
  for (const Stdin::Kind kind : {Stdin::File, Stdin::Pipe}) {
    const bool named = kind == Stdin::File;
    const Result r = named ? run({"import", "table.txt"}) : run({"import"}, {kind, path("table.txt")});
    const std::string shown = named ? "table.txt" : "(standard input)";
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, kLawTableRaw);
    EXPECT_EQ(r.err, shown + ":1: skipped: \"Приложение 1\"\n" +
                         shown + ":2: skipped: \"Перечень координат характерных т...\"\n" +
                         shown + ":3: skipped: \"Номер точки\\tX\\tY\\tОт точки до точки\\tД...\"\n" +
                         shown + ":9: the contour closes at its first point \"pp1111\", which is left out "
                                 "(--keep-closing keeps it)\n" +
                         shown + ": 4 lines skipped (1 of them empty), 4 points taken, 1 closing point left out\n");
  }
  const Result kept = run({"import", "--keep-closing", "table.txt"});
  EXPECT_EQ(kept.code, 0);
  EXPECT_EQ(kept.out, koordel::fixtures::crlf({"5", "pp1111 593182.38 2325776.49 0", "vrt_1234 594445.47 2325696.30 0",
                                               "ctpp_321 594748.92 2326545.95 0", "123 594168.04 2326359.54 0",
                                               "pp1111 593182.38 2325776.49 0"}));
  EXPECT_EQ(kept.err.find("closes"), std::string::npos) << kept.err;

  // The road takes what import writes: the list ordered in its place, and converted.
  writeAll(path("pts.txt"), run({"import", "table.txt"}).out);
  const Result road = run({"road", "--to", "city", "pts.txt"});
  EXPECT_EQ(road.code, 0) << road.err;
  EXPECT_EQ(road.err, "");
  EXPECT_EQ(readAll(path("pts.txt")), koordel::fixtures::crlf({"     4", "  pp1111 593182.380 2325776.490   0.000",
                                                              "vrt_1234 594445.470 2325696.300   0.000",
                                                              "ctpp_321 594748.920 2326545.950   0.000",
                                                              "     123 594168.040 2326359.540   0.000"}));
  EXPECT_TRUE(fs::exists(path("pts.txt_CKChel.txt")));
}

// A spreadsheet's table in Windows-1251: semicolons, a cell in quotes, a height, a name
// of two words; the bytes of the names stay, the messages show their letters.
TEST_F(BatchCli, ImportKeepsTheNamesOfATableInWindows1251) {
  writeAll(path("t.csv"), "\xCD\xEE\xEC\xE5\xF0;X;Y;H\r\n"
                          "\"\xED 1\";116392,604;\x96" "3861,314;218,761\n"
                          "\xED\"2;117656,262;-3933,068\n");
  const Result r = run({"import", "t.csv"});
  EXPECT_EQ(r.code, 0) << r.err;
  // "н 1" goes with its words reversed, which ordering turns back; a quote is quoted.
  EXPECT_EQ(r.out, "2\r\n1 \xED 116392.604 -3861.314 218.761\r\n\"\xED\"\"2\" 117656.262 -3933.068 0\r\n");
  EXPECT_EQ(r.err, "t.csv:1: skipped: \"Номер;X;Y;H\"\n"
                   "t.csv:3: the name \"н\"2\" comes out of ordering as \"\"н\"\"2\"\"\n"
                   "t.csv: 1 line skipped, 2 points taken\n");
  writeAll(path("raw.txt"), r.out);
  const Result ordered = run({"order", "raw.txt"});
  EXPECT_EQ(ordered.out, koordel::fixtures::crlf({"     2", "     \xED 1 116392.604   -3861.314 218.761",
                                                  "  \"\xED\"\"2\" 117656.262   -3933.068   0.000"}));
}

TEST_F(BatchCli, ATableWithoutPointsWritesNothing) {
  writeAll(path("t.txt"), "Номер точки X Y\r\n\r\n1 100,5 200,25\r\n");
  const Result r = run({"import", "t.txt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "t.txt:1: skipped: \"Номер точки X Y\"\n"
                   "t.txt:3: skipped: \"1 100,5 200,25\"\n"
                   "t.txt: no line reads as a point (a name, then X and Y of MSK 74 zone 2 or of the city system); "
                   "nothing was written\n");
  const Result missing = run({"import", "missing.txt"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(files(), std::vector<std::string>{"t.txt"});
}

// A catalogue read back: its text and its CSV, with three decimals and a point, give
// the list's points again (without heights, which a catalogue has not).
TEST_F(BatchCli, ACatalogueReadBackIsTheList) {
  writeAll(path("TEST_CKChel.txt_MCK742.txt"), testListInMsk());
  const std::string ordered = koordel::fixtures::crlf(
      {"     4", "  pp1111 593182.380 2325776.490   0.000", "vrt_1234 594445.470 2325696.300   0.000",
       "ctpp_321 594748.920 2326545.950   0.000", "     123 594168.040 2326359.540   0.000"});
  for (const std::string as : {"catalogue", "catalogue-csv"}) {
    const Result doc = run({"export", "--as", as, "--decimals", "3", "--decimal-point", "TEST_CKChel.txt_MCK742.txt"});
    ASSERT_EQ(doc.code, 0) << doc.err;
    writeAll(path("doc.txt"), doc.out);
    const Result raw = run({"import", "doc.txt"});
    ASSERT_EQ(raw.code, 0) << raw.err;
    writeAll(path("raw.txt"), raw.out);
    EXPECT_EQ(run({"order", "raw.txt"}).out, ordered) << as;
  }
}

}  // namespace
