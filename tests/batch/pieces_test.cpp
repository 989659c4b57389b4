// Large lists ordered and converted in blocks side by side give the bytes of the whole
// list worked on in one go by the core: plain lines on their one-pass way, others the
// step-by-step way, and both in the same list.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue.h"
#include "warnings.h"
#include "convert/convert_list.h"
#include "convert/transform.h"
#include "export/export.h"
#include "files/failure.h"
#include "formats/pane_filter.h"
#include "formats/ordering.h"
#include "formats/text_reader.h"
#include "formats/text_writer.h"
#include "batch/check.h"
#include "engine/lists.h"
#include "model/formats.h"

namespace {

namespace fs = std::filesystem;
namespace bt = koordel::batchtest;

const std::string kBatch = KOORDEL_BATCH_PATH;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The two files hold the same bytes; read block by block, for files of a gigabyte.
bool sameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  std::string p(1 << 20, '\0'), q(1 << 20, '\0');
  for (;;) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount()) return false;
    if (x.gcount() == 0) return true;
    if (std::memcmp(p.data(), q.data(), static_cast<std::size_t>(x.gcount())) != 0) return false;
  }
}

// The ordered list of `raw` and, with `t`, its converted list, made whole in memory.
std::string wholeWay(const std::string& raw, const koordel::Transform* t) {
  std::string ordered;
  {
    koordel::TextReader in = koordel::TextReader::fromString(raw);
    koordel::ListOrdering ordering(in, koordel::OrderingScratch::inMemory());
    koordel::TextWriter out = koordel::TextWriter::toString(ordered);
    ordering.write(out);
    out.close();
  }
  if (!t) return ordered;
  std::string converted;
  koordel::TextReader in = koordel::TextReader::fromString(ordered);
  koordel::TextWriter out = koordel::TextWriter::toString(converted);
  koordel::convertList(in, out, *t);
  out.close();
  return converted;
}

// A number of three decimals in one of the spellings that read as one: a sign or none,
// leading zeros, negative zero.
std::string plainNumber(bt::Rng& rng, long lo, long hi) {
  const long thousandths = lo * 1000 + static_cast<long>(rng.next() % static_cast<std::uint64_t>((hi - lo) * 1000));
  const long whole = std::labs(thousandths) / 1000;
  std::string fraction = std::to_string(std::labs(thousandths) % 1000);
  fraction.insert(0, 3 - fraction.size(), '0');
  std::string sign = thousandths < 0 ? "-" : "";
  switch (rng.below(12)) {
    case 0:
      if (sign.empty()) sign = "+";
      break;
    case 1:
      return sign + "00" + std::to_string(whole) + "." + fraction;
    case 2:
      return "-0.000";
    case 3:
      return "0.000";
  }
  return sign + std::to_string(whole) + "." + fraction;
}

// Point lines that take the one-pass way, mostly: up to three words of any bytes above
// a blank before the numbers, tabs and runs of blanks between words, blank lines, LF and
// CR LF, numbers of three decimals and now and then of another form. `odd` in a
// thousand lines hold a number beyond 10^12, a quote or a lone CR, which leaves their
// block to the step-by-step way.
std::string plainList(int points, std::uint64_t seed, int odd) {
  bt::Rng rng(seed);
  static const char* kNames[] = {"pt", "a", "", "Talla-long-name", "ab cdefg hi", "\xD0\x96\xD0\xB0 x",
                                 "one two three", "abcdefgh", "x abcdefg"};
  static const char* kGaps[] = {" ", "  ", "\t", " \t "};
  static const char* kOther[] = {"12", "-7.5", "3.14159", "2.0005", "-2.0005", "+.5", "1e3", "1234.5678"};
  // The count line is kept as it is, never read: any line will do.
  static const char* kFirstLines[] = {"", "  5  ", "Catalogue of points", "\t"};
  std::string list = (rng.chance(50) ? std::to_string(points) : kFirstLines[rng.below(4)]) +
                     (rng.chance(50) ? "\r\n" : "\n");
  for (int i = 0; i < points; ++i) {
    const std::string gap = kGaps[rng.below(4)];
    // Blank lines too, but not in a list without odd lines, whose blocks are all counted
    // by their line ends alone.
    if (odd > 0 && rng.chance(2)) list += (rng.chance(50) ? "" : " \t") + std::string(rng.chance(50) ? "\r\n" : "\n");
    std::string name = kNames[rng.below(9)];
    if (name == "pt") name += std::to_string(i);
    std::string x = plainNumber(rng, 50000, 200000), y = plainNumber(rng, -60000, 60000);
    std::string z = plainNumber(rng, -20, 400);
    if (rng.chance(10)) x = kOther[rng.below(8)];
    if (rng.chance(5)) z = kOther[rng.below(6)];  // the first ones fit Z's column
    if (rng.below(1000) < odd) {
      switch (rng.below(3)) {
        case 0:
          x = "12345678901234.5";  // beyond 10^12, where X fills its column
          break;
        case 1:
          name = "q\"" + std::to_string(i);  // written back quoted
          break;
        default:
          z += "\r";  // a lone CR ends the line before the line end
      }
    }
    list += (name.empty() ? "" : name + gap) + x + gap + y + gap + z + (rng.chance(50) ? "\r\n" : "\n");
  }
  return list;
}

class BatchPieces : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/koordel-batch-pieces-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // What koordel-batch writes for `args` on `list`, kept in a file so that it is read in
  // blocks, with `jobs` threads.
  std::string batch(const std::string& list, const std::string& args, unsigned jobs) {
    std::ofstream(dir_ / "list.txt", std::ios::binary) << list;
    const std::string cmd = kBatch + " --jobs " + std::to_string(jobs) + " " + args + " '" +
                            (dir_ / "list.txt").string() + "' >'" + (dir_ / "out").string() + "' 2>'" +
                            (dir_ / "err").string() + "'";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args << ": " << readAll(dir_ / "err");
    return readAll(dir_ / "out");
  }

  struct Run {
    bool ok = false;
    std::string out, err;
  };
  Run runOn(const std::string& list, const std::string& args) {
    std::ofstream(dir_ / "list.txt", std::ios::binary) << list;
    const std::string cmd = kBatch + " " + args + " list.txt >out 2>err";
    const int status = std::system(("cd '" + dir_.string() + "' && " + cmd).c_str());
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, readAll(dir_ / "out"), readAll(dir_ / "err")};
  }

  void expectWholeWay(const std::string& list, const char* what) {
    ASSERT_GT(list.size(), 300u * 1024) << "too small to be cut into blocks";
    for (const unsigned jobs : {1u, 3u, 8u}) {
      EXPECT_TRUE(batch(list, "order", jobs) == wholeWay(list, nullptr)) << what << ", order, jobs " << jobs;
      EXPECT_TRUE(batch(list, "convert --to msk", jobs) == wholeWay(list, &koordel::kCityToMsk))
          << what << ", to MSK, jobs " << jobs;
      EXPECT_TRUE(batch(list, "convert --to city", jobs) == wholeWay(list, &koordel::kMskToCity))
          << what << ", to the city system, jobs " << jobs;
    }
  }

  fs::path dir_;
};

TEST_P(BatchPieces, PlainListsGiveTheBytesOfTheWholeList) {
  expectWholeWay(plainList(12000, 11 + static_cast<std::uint64_t>(GetParam()), GetParam()), "plain list");
}

// No odd line, none in a thousand, a few, many: from every block on the one-pass way
// to hardly any.
INSTANTIATE_TEST_SUITE_P(OddLinesPerThousand, BatchPieces, testing::Values(0, 1, 5, 200));

TEST_F(BatchPieces, ListsAsUsersGiveThemGiveTheBytesOfTheWholeList) {
  // Quotes, joined lines, lone CRs and a Ctrl-Z, which the one-pass way leaves alone;
  // then long Cyrillic names in UTF-8, in Windows-1251, and in UTF-8 but for one byte.
  const bt::CatalogueKind kinds[] = {{},
                                     {4, 0, false},
                                     {10, 60, false},
                                     {4, 0, true},
                                     {4, 0, false, 30},
                                     {4, 0, false, 30, true},
                                     {4, 0, false, 30, false, true}};
  std::uint64_t seed = 40;
  for (const bt::CatalogueKind& kind : kinds) expectWholeWay(bt::catalogue(9000, ++seed, kind), "catalogue");
}

// Names are cut, and a drawing's names written, by what the whole list is: here every
// block but the one with the stray byte is UTF-8 by itself.
TEST_F(BatchPieces, BlocksTakeTheirNamesCodePageFromTheWholeList) {
  for (const std::string stray : {"", "\xFF"}) {
    SCOPED_TRACE(stray.empty() ? "UTF-8" : "one byte that is no UTF-8");
    std::string raw = "12000\r\n", ordered = koordel::orderedCountLine(12000);
    for (int i = 0; i < 12000; ++i) {
      // "NПункт" is cut inside "к" by bytes, after "н" between letters.
      const std::string n = (i % 2 ? "NПункт" : "Ж") + std::to_string(i) + (i == 11990 ? stray : "");
      raw += n + " 116392.604 -3861.314 218.761\r\n";
      koordel::appendOrderedLine(ordered, "Ж" + std::to_string(i) + (i == 11990 ? stray : ""), "1.000", "2.000",
                                 "3.000", true);
    }
    expectWholeWay(raw, "long names");
    std::string drawing;
    koordel::TextWriter out = koordel::TextWriter::toString(drawing);
    koordel::writeExport(koordel::ExportFormat::Dxf, [&ordered] { return koordel::TextReader::fromString(ordered); },
                         out);
    out.close();
    for (const unsigned jobs : {1u, 6u}) EXPECT_TRUE(batch(ordered, "export --as dxf", jobs) == drawing) << jobs;
  }
}

// The road's lists in memory take the same one-pass way, piece by piece.
TEST_P(BatchPieces, TheRoadsPiecesGiveTheBytesOfTheWholeList) {
  const std::string raw = plainList(12000, 21 + static_cast<std::uint64_t>(GetParam()), GetParam());
  const std::string ordered = wholeWay(raw, nullptr);
  for (const unsigned threads : {2u, 5u, 16u}) {
    const auto pieces = koordel::engine::orderInMemory(raw, threads);
    ASSERT_TRUE(pieces) << threads;
    EXPECT_TRUE(pieces->list == ordered) << threads;
    EXPECT_EQ(pieces->count, 12000) << threads;
    for (const koordel::Transform* t : {&koordel::kCityToMsk, &koordel::kMskToCity}) {
      // What the whole list gives: the count line of the ordered list, then each line.
      std::string expected;
      koordel::TextReader in = koordel::TextReader::fromString(ordered);
      koordel::TextWriter out = koordel::TextWriter::toString(expected);
      koordel::convertList(in, out, *t);
      out.close();
      EXPECT_TRUE(koordel::engine::convertInMemory(ordered, *t, threads) == expected) << threads;
    }
  }
}

// The exports of ordered and converted lists, in blocks by the batch and in pieces by
// the road, give what the whole list gives.
TEST_P(BatchPieces, ExportsGiveTheBytesOfTheWholeList) {
  const std::string raw = plainList(12000, 31 + static_cast<std::uint64_t>(GetParam()), GetParam());
  for (const koordel::Transform* t : {static_cast<const koordel::Transform*>(nullptr), &koordel::kCityToMsk}) {
    const std::string list = wholeWay(raw, t);
    // Every format that a list export writes, as the registry has them.
    for (const koordel::model::FormatEntry& entry : koordel::model::formats()) {
      if (!entry.writer) continue;
      const koordel::ExportFormat format = *entry.writer;
      const std::string name(entry.word);
      std::string expected;
      koordel::TextWriter out = koordel::TextWriter::toString(expected);
      try {
        koordel::writeExport(format, [&list] { return koordel::TextReader::fromString(list); }, out);
      } catch (const koordel::Failure&) {
        continue;  // a converted X beyond 10^12 runs into Y: a list that fails, told elsewhere
      }
      out.close();
      for (const unsigned jobs : {1u, 6u})
        EXPECT_TRUE(batch(list, std::string("export --as ") + name, jobs) == expected) << name << " jobs " << jobs;
      EXPECT_TRUE(koordel::engine::exportInMemory(format, list, 5) == expected) << name;
    }
  }
}

// The check of an export reads every block side by side: a line out of its columns far
// down is found and named, unless a Ctrl-Z ended the list before it.
TEST_F(BatchPieces, TheCheckFindsAMisfitFarDownAndNoneAfterTheEnd) {
  const std::string raw = plainList(12000, 5, 0);
  for (const bool converted : {false, true}) {
    const std::string list = wholeWay(raw, converted ? &koordel::kCityToMsk : nullptr);
    // Before the last point line, which is line 12001 of the list.
    const std::size_t last = list.rfind("\r\n", list.size() - 3) + 2;
    const std::string spoilt = list.substr(0, last) + "oops 1 2 3\r\n" + list.substr(last);
    const Run refused = runOn(spoilt, "export --as csv");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.err.substr(0, 15), "list.txt:12001:") << refused.err;
    EXPECT_EQ(refused.out, "");

    const std::string ended = list.substr(0, last) + "\x1a" + "oops 1 2 3\r\n" + list.substr(last);
    const Run taken = runOn(ended, "export --as csv");
    EXPECT_TRUE(taken.ok) << taken.err;
    EXPECT_TRUE(taken.out == runOn(ended, "export --no-check --as csv").out);
  }
}


// A number that does not read, far down a list that the road reads in place, stops
// the road as it stops it in a short list: the same words at the line of the list, and
// the folder as it was. Some fail when the list is ordered; the others only when the
// ordered list is ordered again to be converted, when their ordered line is read back.
TEST_F(BatchPieces, TheRoadOfALongListFailsAsThatOfAShortOne) {
  const auto listWith = [](int points, int at, const std::string& x) {
    std::string list = std::to_string(points) + "\n";
    for (int i = 0; i < points; ++i)
      list += (i == at ? "bad " + x : "p" + std::to_string(i) + " " + std::to_string(100000 + i) + ".125") + " -3000.250 " +
              std::to_string(200 + i % 50) + ".5\n";
    return list;
  };
  const auto folder = [this] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename() != "out" && e.path().filename() != "err") names.push_back(e.path().filename().string());
    return names;
  };
  for (const char* x : {"12x.5", "nan", "1e400", "1e30", "-1e15", "123456789012.345"}) {
    const std::string shortList = listWith(12, 10, x);
    const Run shortRun = runOn(shortList, "road --to msk");
    const std::string longList = listWith(40000, 30000, x);
    ASSERT_GT(longList.size(), std::size_t{1} << 20) << "read in place";
    const Run longRun = runOn(longList, "road --to msk");
    EXPECT_FALSE(shortRun.ok) << x;
    EXPECT_FALSE(longRun.ok) << x;
    ASSERT_EQ(shortRun.err.substr(0, 12), "list.txt:12:") << x << ": " << shortRun.err;
    EXPECT_EQ(longRun.err, "list.txt:30002:" + shortRun.err.substr(12)) << x;
    EXPECT_EQ(folder(), std::vector<std::string>{"list.txt"}) << x;
    EXPECT_TRUE(readAll(dir_ / "list.txt") == longList) << x;
  }
}

// The road of a long list whose names have blanks: the conversion orders the ordered
// list again, which turns the names round, and the backup still holds the catalogue.
TEST_F(BatchPieces, TheRoadOfALongListKeepsItsCatalogueInTheBackup) {
  std::string list = "40000\r\n";
  for (int i = 0; i < 40000; ++i)
    list += "Pt " + std::to_string(i) + " " + std::to_string(100000 + i) + ".125 -3000.250 210.500\r\n";
  ASSERT_GT(list.size(), std::size_t{1} << 20) << "read in place";
  const Run run = runOn(list, "road --to msk");
  EXPECT_TRUE(run.ok) << run.err;
  EXPECT_TRUE(readAll(dir_ / "list.txt.bak") == list);
  EXPECT_EQ(readAll(dir_ / "list.txt").substr(0, 12), "     40000\r\n");
}

// Road run again and again on a long list that it ordered itself, as `road *.txt` run
// twice does, one thread and all of them: each run goes through and makes what a first
// road makes of the list it was given, and the backup keeps the raw list.
struct Rerun {
  int points;
  const char* jobs;  // the option, or none
};

void PrintTo(const Rerun& r, std::ostream* os) { *os << r.points << " points, " << (*r.jobs ? r.jobs : "all jobs"); }

class RoadRerun : public testing::TestWithParam<Rerun> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/koordel-batch-rerun-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// One catalogue of each size for the whole program: names of one to three words, which
// each ordering turns round again.
const std::string& rerunCatalogue(int points) {
  static std::map<int, std::string> made;
  std::string& list = made[points];
  if (list.empty()) list = plainList(points, 74, 0);
  return list;
}

TEST_P(RoadRerun, EachRunMakesWhatAFirstRoadMakes) {
  const Rerun& r = GetParam();
  const bool huge = r.points > 100000;
#if defined(__SANITIZE_ADDRESS__)
  // Under the sanitizers a road of two million points takes minutes.
  if (huge) GTEST_SKIP() << "too slow under the sanitizers";
#endif
  const fs::path list = dir_ / "list.txt", given = dir_ / "given.txt", raw = dir_ / "raw";
  std::ofstream(list, std::ios::binary) << rerunCatalogue(r.points);
  // The raw list as the backup holds it, every line end CR LF.
  std::ofstream(raw, std::ios::binary) << koordel::throughPane(rerunCatalogue(r.points));
  // Runs koordel-batch with `args` in the test's folder; its standard error stays in "err".
  const auto batch = [this](const std::string& args) {
    return std::system(("cd '" + dir_.string() + "' && " + kBatch + " " + args + " 2>err").c_str()) == 0;
  };
  const std::vector<std::string> outputs = {"list.txt", "list.txt.csv", "list.txt.dxf", "list.txt_MCK742.txt",
                                            "list.txt_MCK742.txt.akt", "list.txt_MCK742.txt.csv",
                                            "list.txt_MCK742.txt.dxf"};
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    fs::copy_file(list, given, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(batch(std::string("road --to msk ") + r.jobs + " list.txt")) << readAll(dir_ / "err");
    EXPECT_EQ(bt::failuresIn(readAll(dir_ / "err")), "");
    EXPECT_TRUE(sameBytes(dir_ / "list.txt.bak", raw)) << "the raw list";
    if (huge) {
      // A first road of two million points writes more than a gigabyte: the ordered and
      // the converted list stand for its files. Its conversion orders once more the list
      // that its first step ordered.
      ASSERT_TRUE(batch("order given.txt >once.txt") && batch("order once.txt >twice.txt") &&
                  batch("convert --to msk once.txt >converted.txt"));
      EXPECT_TRUE(sameBytes(list, dir_ / "twice.txt")) << "ordered";
      EXPECT_TRUE(sameBytes(dir_ / "list.txt_MCK742.txt", dir_ / "converted.txt")) << "converted";
    } else {
      const fs::path first = dir_ / "first";
      fs::create_directory(first);
      fs::copy_file(given, first / "list.txt");
      ASSERT_EQ(std::system(("cd '" + first.string() + "' && " + kBatch + " road --to msk list.txt").c_str()), 0);
      for (const std::string& f : outputs) EXPECT_TRUE(sameBytes(dir_ / f, first / f)) << f;
      fs::remove_all(first);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoadRerun,
                         testing::Values(Rerun{60000, "--jobs 1"}, Rerun{60000, ""}, Rerun{2000000, "--jobs 1"},
                                         Rerun{2000000, ""}),
                         [](const testing::TestParamInfo<Rerun>& i) {
                           return std::to_string(i.param.points) + (*i.param.jobs ? "_one_job" : "_all_jobs");
                         });

// A disk that fills up while the road writes a long list's files, side by side, leaves
// the catalogue as it was and nothing beside it, and the message names a file.
TEST_F(BatchPieces, ARoadThatFillsTheDiskLeavesEveryFileAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "a small file system of its own needs root";
  std::string list = "40000\n";
  for (int i = 0; i < 40000; ++i) list += "p" + std::to_string(i) + " " + std::to_string(100000 + i) + ".125 -3000.250 210.500\n";
  ASSERT_GT(list.size(), std::size_t{1} << 20) << "read in place";
  const fs::path small = dir_ / "small";
  fs::create_directory(small);
  std::ofstream(dir_ / "list.txt", std::ios::binary) << list;
  // The road's files take some 27 MB; the file system holds 6.
  const std::string script = "mount -t tmpfs -o size=6m koordel-small '" + small.string() + "' && cp '" +
                             (dir_ / "list.txt").string() + "' '" + small.string() + "/' && cd '" + small.string() +
                             "' && { " + kBatch + " road --to msk list.txt 2>'" + (dir_ / "err").string() +
                             "'; echo \\$? >'" + (dir_ / "code").string() + "'; ls -A >'" + (dir_ / "left").string() +
                             "'; cmp -s list.txt '" + (dir_ / "list.txt").string() + "' && echo same >'" +
                             (dir_ / "same").string() + "'; }";
  const int status = std::system(("unshare -m sh -c \"" + script + "\" 2>/dev/null").c_str());
  if (!fs::exists(dir_ / "code")) GTEST_SKIP() << "no mount namespace here (" << status << ")";
  EXPECT_EQ(readAll(dir_ / "code"), "1\n");
  const std::string err = readAll(dir_ / "err");
  EXPECT_EQ(err.rfind("koordel-batch: cannot write ", 0), 0u) << err;
  EXPECT_NE(err.find(": no space left on the device"), std::string::npos) << err;
  EXPECT_EQ(readAll(dir_ / "left"), "list.txt\n");
  EXPECT_TRUE(fs::exists(dir_ / "same")) << "the catalogue keeps its bytes";
}

// ---- The quick look of the check against the line-by-line one ----------------------------

// A line of an ordered or a converted list: the name field and the numbers each
// right-aligned in its width.
struct Layout {
  const char* what;
  std::string countLine;
  std::size_t x, y, z;
};
const Layout kLayouts[] = {{"ordered", "     12000", 11, 12, 8}, {"converted", "12000", 14, 14, 10}};

std::string right(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string pointLine(const Layout& l, const std::string& name, const std::string& x, const std::string& y,
                      const std::string& z) {
  return right(name, 8) + right(x, l.x) + right(y, l.y) + right(z, l.z);
}

// A list as the writers write it, every line in its columns.
std::string writtenList(const Layout& l, int points) {
  std::string list = l.countLine + "\r\n";
  for (int i = 0; i < points; ++i)
    list += pointLine(l, "pt" + std::to_string(i), std::to_string(1000 + i) + ".125",
                      "-" + std::to_string(20000 + 3 * i) + ".500", std::to_string(i % 300) + ".250") +
            "\r\n";
  return list;
}

struct Near {
  const char* what;
  std::string (*line)(const Layout&);  // with its line end
  bool fits;                           // firstMisfit finds nothing wrong
  bool plain;                          // the quick look sees it fit
};

const Near kNear[] = {
    {"as written", [](const Layout& l) { return pointLine(l, "pp101", "1234.567", "-345.678", "101.250") + "\r\n"; },
     true, true},
    {"LF alone", [](const Layout& l) { return pointLine(l, "pp101", "1234.567", "-345.678", "101.250") + "\n"; },
     true, true},
    {"a tab and a quote in the name",
     [](const Layout& l) { return pointLine(l, "p\t\"1", "1234.567", "-345.678", "101.250") + "\r\n"; }, true, true},
    {"X filling its field",
     [](const Layout& l) { return pointLine(l, "pp101", std::string(l.x - 4, '1') + ".567", "-345.678", "1.0") + "\r\n"; },
     true, true},
    {"a number without decimals, right-aligned",
     [](const Layout& l) { return pointLine(l, "pp101", "1234", "-345.678", "101.250") + "\r\n"; }, true, true},
    {"X wider than its field, written whole",
     [](const Layout& l) {
       return right("pp101", 8) + std::string(l.x - 7, '1') + "2345.678" + right("-345.678", l.y) +
              right("1.0", l.z) + "\r\n";
     },
     true, false},
    {"CR alone", [](const Layout& l) { return pointLine(l, "pp101", "1234.567", "-345.678", "101.250") + "\r"; },
     true, false},
    {"Ctrl-Z starting a line, then anything",
     [](const Layout&) { return std::string("\x1a") + "oops\r\n"; }, true, false},
    {"a name of 9 bytes",
     [](const Layout& l) { return "ppp101xyz" + pointLine(l, "", "1234.567", "-345.678", "101.250").substr(8) + "\r\n"; },
     false, false},
    {"X a column to the left",
     [](const Layout& l) {
       return pointLine(l, "pp101", "1234.567", "-345.678", "101.250").erase(8, 1) + "\r\n";
     },
     false, false},
    {"Y a column to the right",
     [](const Layout& l) {
       return pointLine(l, "pp101", "1234.567", "-345.678", "101.250").insert(8 + l.x, " ") + "\r\n";
     },
     false, false},
    {"a decimal missing, the rest in place",
     [](const Layout& l) {
       std::string line = pointLine(l, "pp101", "1234.567", "-345.678", "101.250");
       line[8 + l.x - 1] = ' ';
       return line + "\r\n";
     },
     false, false},
    {"a blank inside X",
     [](const Layout& l) { return pointLine(l, "pp101", "12 34.567", "-345.678", "101.250") + "\r\n"; }, false,
     false},
    {"Z left blank", [](const Layout& l) { return pointLine(l, "pp101", "1234.567", "-345.678", "") + "\r\n"; },
     false, false},
    {"a tab before Y",
     [](const Layout& l) {
       std::string line = pointLine(l, "pp101", "1234.567", "-345.678", "101.250");
       line[8 + l.x] = '\t';
       return line + "\r\n";
     },
     false, false},
    {"a quote before Y",
     [](const Layout& l) {
       std::string line = pointLine(l, "pp101", "1234.567", "-345.678", "101.250");
       line[8 + l.x] = '"';
       return line + "\r\n";
     },
     false, false},
    {"Z filling its field, no blank before it",
     [](const Layout& l) { return pointLine(l, "pp101", "1234.567", "-345.678", std::string(l.z - 3, '1') + ".25") + "\r\n"; },
     false, false},
    {"a blank at the end",
     [](const Layout& l) { return pointLine(l, "pp101", "1234.567", "-345.678", "101.250") + " \r\n"; }, false,
     false},
    {"CR inside the name",
     [](const Layout& l) { return pointLine(l, "pp\r101", "1234.567", "-345.678", "101.250") + "\r\n"; }, false,
     false},
    {"Ctrl-Z inside a line",
     [](const Layout& l) { return pointLine(l, "pp101", "1234.567", "-345.678", "101.250").substr(0, 20) + "\x1a\r\n"; },
     false, false},
    {"an empty line", [](const Layout&) { return std::string("\r\n"); }, false, false},
};

// The check's verdict on a list in one block (read line by line) and on a long one (cut
// into blocks, most of them seen at a glance): the message after "list.txt:LINE: ", or
// "" when the list is taken.
class BatchCheck : public BatchPieces {
 protected:
  std::string refusal(const std::string& list, long line) {
    const Run run = runOn(list, "export --as csv");
    if (run.ok) return "";
    EXPECT_EQ(run.out, "") << "written before the refusal";
    const std::string place = "list.txt:" + std::to_string(line) + ": ";
    EXPECT_EQ(run.err.substr(0, place.size()), place) << run.err;
    return run.err.substr(std::min(place.size(), run.err.size()));
  }
};

TEST_F(BatchCheck, TheQuickLookSeesFitOnlyWhatTheLineByLineCheckTakes) {
  for (const Layout& l : kLayouts) {
    const std::string list = writtenList(l, 12000);
    EXPECT_TRUE(koordel::batch::fitsPlainly(list)) << l.what;
    // Before the last point line, which is line 12001 of the list.
    const std::size_t last = list.rfind("\r\n", list.size() - 3) + 2;
    const std::string shortList = writtenList(l, 3);
    for (const Near& row : kNear) {
      const std::string line = row.line(l);
      EXPECT_TRUE(!row.plain || row.fits) << row.what;
      EXPECT_EQ(koordel::batch::fitsPlainly(l.countLine + "\r\n" + line), row.plain) << l.what << ", " << row.what;
      EXPECT_EQ(koordel::batch::fitsPlainly(shortList + line + shortList.substr(l.countLine.size() + 2)), row.plain)
          << l.what << ", " << row.what << ", among others";
      const std::string alone = refusal(shortList + line + shortList.substr(l.countLine.size() + 2), 5);
      EXPECT_EQ(alone.empty(), row.fits) << l.what << ", " << row.what << ": " << alone;
      EXPECT_EQ(refusal(list.substr(0, last) + line + list.substr(last), 12001), alone)
          << l.what << ", " << row.what << ", far down a long list";
    }
  }
}

bool plainWidthsOf(const char* countLine) { return koordel::batch::plainWidths(countLine).has_value(); }

// The count line says which columns the lines below it are in.
TEST_F(BatchCheck, TheCountLineChoosesTheColumnsBothWays) {
  struct Row {
    const char* countLine;
    std::size_t layout;  // the lines below: ordered 0, converted 1
    bool plain;
  };
  const Row rows[] = {{"     12000", 0, true},  {"12000", 1, true},  {"12000", 0, false},  {"     12000", 1, false},
                      {"    12000", 0, false},  {" 12000", 1, false}, {"12000 ", 1, false}, {"\t12000", 1, false},
                      {"     12x00", 0, false}, {"", 1, false}};
  for (const Row& row : rows) {
    const Layout& l = kLayouts[row.layout];
    const std::string list = writtenList(l, 12000);
    const std::string body = list.substr(l.countLine.size());
    EXPECT_EQ(koordel::batch::fitsPlainly(row.countLine + body), row.plain) << '"' << row.countLine << '"';
    const std::string shortBody = writtenList(l, 3).substr(l.countLine.size());
    const std::string alone = refusal(row.countLine + shortBody, row.plain ? 0 : (plainWidthsOf(row.countLine) ? 2 : 1));
    EXPECT_EQ(alone.empty(), row.plain) << '"' << row.countLine << '"' << alone;
    EXPECT_EQ(refusal(row.countLine + body, plainWidthsOf(row.countLine) ? 2 : 1), alone) << '"' << row.countLine << '"';
  }
}

}  // namespace
