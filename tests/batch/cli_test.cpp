// koordel-batch as a user runs it: usage errors, lists that fail and what is left of
// them, and the filters on the lists the window's own examples use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
  enum Kind { Null, File, Pipe, Closed } kind = Null;  // File and Pipe give `file`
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

  // Runs koordel-batch in the test's folder.
  Result run(const std::vector<std::string>& args, const Stdin& in = {}) const {
    const fs::path out = dir_.parent_path() / (dir_.filename().string() + ".out");
    const fs::path err = dir_.parent_path() / (dir_.filename().string() + ".err");
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      if (in.kind == Stdin::Closed) {
        ::close(0);
      } else if (in.kind == Stdin::Pipe) {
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
const std::string kTestList =
    "4\r\n"
    "    pp1111 116392.604   -3861.314 218.761\r\n"
    "  vrt_1234 117656.262   -3933.068 217.119\r\n"
    "ctpp_321 117954.046   -3081.364 217.107\r\n"
    "     123 117374.396   -3271.661 217.114\r\n";
const std::string kOrdered =
    "     4\r\n"
    "  pp1111 116392.604   -3861.314 218.761\r\n"
    "vrt_1234 117656.262   -3933.068 217.119\r\n"
    "ctpp_321 117954.046   -3081.364 217.107\r\n"
    "     123 117374.396   -3271.661 217.114\r\n";
const std::string kToMsk =
    "4\r\n"
    "  pp1111    593182.380   2325776.490   218.761\r\n"
    "vrt_1234    594445.470   2325696.300   217.119\r\n"
    "ctpp_321    594748.920   2326545.950   217.107\r\n"
    "     123    594168.040   2326359.540   217.114\r\n";
const std::string kOrderedCsv =
    "4\r\n"
    "  pp1111;    116392.604;     -3861.314;   218.761\r\n"
    "vrt_1234;    117656.262;     -3933.068;   217.119\r\n"
    "ctpp_321;    117954.046;     -3081.364;   217.107\r\n"
    "     123;    117374.396;     -3271.661;   217.114\r\n";
const std::string kAkt =
    "\r\n\r\n"
    "      593182.380    2325776.490\r\n"
    "      594445.470    2325696.300\r\n"
    "      594748.920    2326545.950\r\n"
    "      594168.040    2326359.540\r\n";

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
        FilterCase{"order", {"order"}, kTestList, kOrdered},
        FilterCase{"order_named_file", {"order", "in.txt"}, kTestList, kOrdered},
        FilterCase{"order_empty_list", {"order"}, "", "     0\r\n"},
        FilterCase{"order_LF_and_tabs", {"order"}, "x\n\tpp1111\t116392.604\t-3861.314\t218.761\n\n",
                   "     1\r\n  pp1111 116392.604   -3861.314 218.761\r\n"},
        FilterCase{"convert", {"convert", "--to", "msk"}, kTestList, kToMsk},
        FilterCase{"convert_back", {"convert", "--to=city"},
                   "1\r\npp1111 593182.380 2325776.490 218.761\r\n",
                   "1\r\n  pp1111    116392.604     -3861.314   218.761\r\n"},
        FilterCase{"export_csv", {"export", "--as", "csv"}, kOrdered, kOrderedCsv},
        FilterCase{"export_akt", {"export", "--as", "akt", "-"}, kToMsk, kAkt},
        FilterCase{"export_akt_no_points", {"export", "--as", "akt"}, "0\r\n", "\r\n\r\n"}),
    [](const testing::TestParamInfo<FilterCase>& i) { return i.param.name; });

TEST_F(BatchCli, DxfOfAListWithoutPointsIsTheFrameAlone) {
  writeAll(path("in.txt"), "     0\r\n");
  const Result r = run({"export", "--as", "dxf"}, {Stdin::File, path("in.txt")});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.size(), 958u + 16u);  // the beginning, then "ENDSEC", "0", "EOF"
  EXPECT_EQ(r.out.substr(r.out.size() - 16), "ENDSEC\r\n0\r\nEOF\r\n");
}

TEST_F(BatchCli, AClosedStandardInputIsAnEmptyList) {
  const Result r = run({"order"}, {Stdin::Closed, {}});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "     0\r\n");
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
  writeAll(path("a.txt"), kTestList);
  const Result r = run(c.args);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "koordel-batch: " + c.message + "\n" + kTry);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(files(), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(readAll(path("a.txt")), kTestList);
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
                    UsageCase{"no_format", {"export", "a.txt"}, "export: the format is missing: --as csv, --as dxf or --as akt"},
                    UsageCase{"bad_format", {"export", "--as", "pdf", "a.txt"}, "invalid format 'pdf': csv, dxf or akt"},
                    UsageCase{"two_files_for_a_filter", {"convert", "--to", "msk", "a.txt", "a.txt"},
                              "convert: one FILE at most, or standard input"}),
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
  writeAll(path("one.txt"), kTestList);
  writeAll(path("bad.txt"), bad.list);
  writeAll(path("two.txt"), kTestList);
  const Result r = run({"road", "--to", "msk", "one.txt", "missing.txt", "bad.txt", "two.txt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "koordel-batch: cannot open missing.txt: no such file\n"
            "bad.txt:" + bad.message + "\n"
            "koordel-batch: 2 of 4 files failed and are left as they were\n");
  EXPECT_EQ(readAll(path("bad.txt")), bad.list);
  for (const char* done : {"one.txt", "two.txt"}) {
    const std::string f = done;
    EXPECT_EQ(readAll(path(f)), kOrdered);
    EXPECT_EQ(readAll(path(f + ".bak")), kTestList);  // the catalogue as the user gave it
    EXPECT_EQ(readAll(path(f + ".csv")), kOrderedCsv);
    EXPECT_EQ(readAll(path(f + "_MCK742.txt")), kToMsk);
    EXPECT_EQ(readAll(path(f + "_MCK742.txt.akt")), kAkt);
  }
  EXPECT_EQ(files().size(), 1u + 2u * 8u);  // bad.txt, and each good one with its 7 files
}

TEST_F(BatchCli, AnOutputThatCannotBeWrittenLeavesEveryFileAsItWas) {
  writeAll(path("cat.txt"), kTestList);
  writeAll(path("cat.txt.bak"), "old backup");
  fs::create_directory(path("cat.txt_MCK742.txt.csv"));
  const Result r = run({"road", "--to", "msk", "cat.txt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "koordel-batch: cannot write cat.txt_MCK742.txt.csv: it is a folder\n");
  EXPECT_EQ(readAll(path("cat.txt")), kTestList);
  EXPECT_EQ(readAll(path("cat.txt.bak")), "old backup");
  // No file was put in place, and nothing was left half-written beside them.
  EXPECT_EQ(files(), (std::vector<std::string>{"cat.txt", "cat.txt.bak", "cat.txt_MCK742.txt.csv"}));
}

TEST_F(BatchCli, RoadOrdersFilesOnly) {
  writeAll(path("in.txt"), kTestList);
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
  writeAll(path("cat.txt"), kTestList);
  fs::permissions(path("cat.txt"), fs::perms(0640));
  const Result r = run({"road", "--to", "city", "cat.txt"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(fs::status(path("cat.txt")).permissions(), fs::perms(0640));
  EXPECT_EQ(readAll(path("cat.txt")), kOrdered);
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
      const Result whole = run({"export", "--as", format}, {Stdin::Pipe, path("list.txt")});
      const Result pieces = run({"export", "--as", format, "list.txt"});
      EXPECT_EQ(whole.code, 0) << format << whole.err;
      EXPECT_EQ(pieces.code, 0) << format << pieces.err;
      EXPECT_TRUE(pieces.out == whole.out) << format << (ctrlZ ? " with Ctrl-Z" : "");
    }
  }
}

}  // namespace
