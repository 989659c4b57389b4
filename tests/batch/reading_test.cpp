// Lists read where they lie, and another program changing them meanwhile: what was
// read of a file cut short is no list, whether it is read in one go or in pieces side
// by side, and nothing past where a file ended when it was opened is read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "batch/byte_streams.h"
#include "batch/check.h"
#include "batch/problems.h"
#include "batch/progress.h"
#include "batch/report.h"
#include "convert/transform.h"
#include "engine/lists.h"
#include "files/failure.h"

namespace {

namespace fs = std::filesystem;
using koordel::ByteSink;
using koordel::ByteSource;
using koordel::Failure;
using koordel::FailureKind;
using koordel::batch::Input;
using koordel::batch::Progress;

void writeAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

void cutShort(const fs::path& p, std::uintmax_t size) { fs::resize_file(p, size); }

std::string drain(ByteSource& from) {
  std::string bytes;
  char buf[4096];
  while (const std::size_t n = from.read(buf, sizeof buf)) bytes.append(buf, n);
  return bytes;
}

class Discard : public ByteSink {
 public:
  void write(const char*, std::size_t) override {}
};

// An ordered list of `points` points, as order writes it: every line in its columns, so
// that every way in pieces takes it.
std::string orderedList(int points) {
  std::string list = "     " + std::to_string(points) + "\r\n";
  char line[64];
  for (int i = 0; i < points; ++i) {
    std::snprintf(line, sizeof line, "%8s%11.3f%12.3f%8.3f\r\n", ("p" + std::to_string(i % 9999999)).c_str(),
                  116392.604 + i % 1000, -3861.314 - i % 777, 218.761);
    list += line;
  }
  return list;
}

// The offset just inside the line that holds `at`: a cut there leaves half a line.
std::size_t midLine(const std::string& list, std::size_t at) { return list.find('\n', at) + 6; }

class Reading : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("koordel-reading-" + std::to_string(random()) + std::to_string(random()));
    ASSERT_TRUE(fs::create_directory(dir_));
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

void expectChanged(const std::function<void()>& work, const std::string& file, const std::string& what) {
  try {
    work();
    ADD_FAILURE() << what << ": read through";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::ChangedWhileRead) << what << ": " << f.what();
    EXPECT_EQ(f.path(), file) << what;
  }
}

TEST_F(Reading, AFileCutShortWhileItIsReadIsNoList) {
  const std::string list = orderedList(5000);
  const std::string file = (dir_ / "list.txt").string();
  const struct {
    const char* what;
    std::function<std::unique_ptr<ByteSource>(Input&)> open;
  } ways[] = {
      {"source", [](Input& in) { return in.source(); }},
      {"range to the end", [](Input& in) { return in.range(in.begin(), koordel::DescriptorSource::kToTheEnd); }},
      {"range to the cut and past it", [](Input& in) { return in.range(1000, 120000); }},
  };
  for (const auto& w : ways) {
    writeAll(file, list);
    Input input = Input::open(file);
    const std::unique_ptr<ByteSource> bytes = w.open(input);
    char start[1000];
    ASSERT_EQ(bytes->read(start, sizeof start), sizeof start);
    cutShort(file, midLine(list, list.size() / 2));
    expectChanged([&] { drain(*bytes); }, file, w.what);
  }
  // Read again to find a line, the same.
  writeAll(file, list);
  const Input input = Input::open(file);
  cutShort(file, midLine(list, 100));
  expectChanged(
      [&] {
        koordel::TextReader again = input.reread();
        while (!again.atEnd()) {
          again.readLine();
          again.skipLine();
        }
      },
      file, "reread");
  // A range that ends before the cut is whole.
  EXPECT_EQ(drain(*input.range(0, 50)), list.substr(0, 50));
}

TEST_F(Reading, BytesAppendedMeanwhileAreNoPartOfTheList) {
  const std::string list = orderedList(10);
  const std::string file = (dir_ / "list.txt").string();
  writeAll(file, list);
  Input input = Input::open(file);
  std::ofstream(file, std::ios::binary | std::ios::app) << "appended 1 2 3\r\n";
  EXPECT_EQ(drain(*input.source()), list);
  EXPECT_EQ(drain(*input.range(input.begin(), koordel::DescriptorSource::kToTheEnd)), list);
}

// Every way in pieces meets the cut, on whichever thread reads past it, and ends with
// it: a fallback to the whole list would make a list of the half that is left.
TEST_F(Reading, PiecesOfAFileCutShortGiveNoList) {
  const std::string list = orderedList(30000);  // large enough for blocks
  const std::string file = (dir_ / "list.txt").string();
  using Format = koordel::ExportFormat;
  namespace kb = koordel::batch;
  const struct {
    const char* what;
    std::function<void(const Input&, ByteSink&, Progress&)> work;
  } ways[] = {
      {"order", [](const Input& in, ByteSink& out, Progress& p) { koordel::engine::orderInBlocks(in, nullptr, out, p); }},
      {"order and convert",
       [](const Input& in, ByteSink& out, Progress& p) { koordel::engine::orderInBlocks(in, &koordel::kCityToMsk, out, p); }},
      {"CSV", [](const Input& in, ByteSink& out, Progress& p) { koordel::engine::exportInBlocks(in, Format::Csv, true, out, p); }},
      {"DXF", [](const Input& in, ByteSink& out, Progress& p) { koordel::engine::exportInBlocks(in, Format::Dxf, true, out, p); }},
      {"check", [](const Input& in, ByteSink&, Progress& p) { kb::fitsInBlocks(in, p); }},
  };
  for (const auto& w : ways) {
    for (const std::size_t at : {list.size() / 3, list.size() - 100}) {
      writeAll(file, list);
      const Input input = Input::open(file);
      cutShort(file, midLine(list, at));
      Discard out;
      Progress progress;
      expectChanged([&] { w.work(input, out, progress); }, file, std::string(w.what) + " cut at " + std::to_string(at));
    }
  }
}

// As the road tells it of its catalogue: the list by its name, like a line that fails.
TEST_F(Reading, AListChangedMeanwhileIsToldByItsName) {
  for (const char* shown : {"list.txt", "(standard input)"}) {
    Progress progress;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(koordel::batch::attempt(progress, [&] { throw Failure(FailureKind::ChangedWhileRead, shown); }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(shown) + ": changed while it was read\n");
  }
}

// On Windows the program expands * and ? itself; a pattern left as it was matched no
// file, which is what the message says. On Linux the shell expands them, and a name
// that holds one is a name.
TEST_F(Reading, APatternThatMatchesNoFile) {
  const std::string pattern = (dir_ / "nosuch*.txt").string();
  try {
    Input::open(pattern);
    ADD_FAILURE() << "opened";
#ifdef _WIN32
  } catch (const koordel::batch::Problem& p) {
    EXPECT_EQ(std::string(p.what()), "koordel-batch: cannot open " + pattern + ": no file matches the pattern");
#else
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::FileNotFound);
#endif
  }
#ifndef _WIN32
  writeAll(pattern, "0\r\n");
  EXPECT_EQ(drain(*Input::open(pattern).source()), "0\r\n");
#endif
}

}  // namespace
