// The batch's files for the road: nothing reaches a user's file before the whole road
// went through, and a catalogue that another program changed meanwhile is left alone.
#include "batch/staged_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>
#include <fstream>
#include <sstream>

#include "engine/texts.h"
#include "files/failure.h"

namespace {

namespace fs = std::filesystem;
using koordel::Failure;
using koordel::FailureKind;
using koordel::batch::StagedFiles;
using koordel::model::Text;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

class Staged : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("koordel-staged-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static std::vector<std::string> names() {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(".")) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }
  fs::path dir_, old_;
};

TEST_F(Staged, FilesReachTheirNamesOnlyWhenPlaced) {
  writeAll("cat.txt", "raw\n");
  StagedFiles files;
  EXPECT_EQ(*files.readForPane("cat.txt"), "raw\r\n");
  files.save("cat.txt.bak", Text("raw\r\n"));
  files.save("cat.txt", Text("ordered\r\n"));
  files.save("Lorvek_vsp_In.txt", Text("working"));
  // Saved again: the last bytes count.
  files.save("cat.txt.bak", Text("raw again\r\n"));
  EXPECT_EQ(readAll("cat.txt"), "raw\n");
  EXPECT_FALSE(fs::exists("cat.txt.bak"));
  files.place("cat.txt");
  EXPECT_EQ(readAll("cat.txt"), "ordered\r\n");
  EXPECT_EQ(readAll("cat.txt.bak"), "raw again\r\n");
  // The working lists never touch the current directory, and no temporary is left.
  EXPECT_EQ(names(), (std::vector<std::string>{"cat.txt", "cat.txt.bak"}));
}

TEST_F(Staged, ACatalogueChangedMeanwhileIsLeftWithNoFileOfItsOwn) {
  writeAll("cat.txt", "raw\n");
  {
    StagedFiles files;
    files.readForPane("cat.txt");
    files.save("cat.txt.bak", Text("raw\r\n"));
    files.save("cat.txt.csv", Text("csv"));
    files.save("cat.txt", Text("ordered\r\n"));
    writeAll("cat.txt", "raw\nappended by another program\n");
    try {
      files.place("cat.txt");
      FAIL() << "placed";
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), FailureKind::ChangedWhileRead);
      EXPECT_EQ(f.path(), "cat.txt");
    }
  }
  EXPECT_EQ(readAll("cat.txt"), "raw\nappended by another program\n");
  EXPECT_EQ(names(), std::vector<std::string>{"cat.txt"});
}

// A large catalogue is read where it lies, each time its bytes are wanted: changed by
// another program after the road first read it, it gives no bytes, neither the old ones
// nor the new.
TEST_F(Staged, ACatalogueReadInPlaceAndChangedMeanwhileGivesNoBytes) {
  const std::string raw = "3\npt1 1 2 3\npt2 4 5 6\npt3 7 8 9\n";
  const struct {
    const char* change;
    void (*make)();
  } changes[] = {
      {"cut short", [] { fs::resize_file("cat.txt", 15); }},
      {"appended to", [] { std::ofstream("cat.txt", std::ios::binary | std::ios::app) << "pt4 1 2 3\n"; }},
  };
  for (const auto& c : changes) {
    for (const bool asPane : {false, true}) {
      writeAll("cat.txt", raw);
      StagedFiles files("cat.txt", 1);  // every file is read in place
      const Text text = asPane ? files.readForPane("cat.txt") : files.bytesOf("cat.txt");
      c.make();
      try {
        static_cast<void>(*text);
        ADD_FAILURE() << c.change << (asPane ? ", as a pane takes it" : "") << ": read";
      } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), FailureKind::ChangedWhileRead) << c.change;
        EXPECT_EQ(f.path(), "cat.txt");
      }
    }
  }
}

TEST_F(Staged, AFileThatCannotBeWrittenLeavesEveryFileAsItWas) {
  writeAll("cat.txt", "raw\n");
  writeAll("cat.txt.bak", "old backup");
  fs::create_directory("cat.txt.csv");  // no file can take its name
  {
    StagedFiles files;
    files.readForPane("cat.txt");
    files.save("cat.txt.bak", Text("raw\r\n"));
    files.save("cat.txt.csv", Text("csv"));
    files.save("cat.txt", Text("ordered\r\n"));
    EXPECT_THROW(files.place("cat.txt"), std::exception);
  }
  EXPECT_EQ(readAll("cat.txt"), "raw\n");
  EXPECT_EQ(readAll("cat.txt.bak"), "old backup");
  EXPECT_EQ(names(), (std::vector<std::string>{"cat.txt", "cat.txt.bak", "cat.txt.csv"}));
}

// A target that becomes something no file can replace after every file was written
// beside its target: the placement stops there, and its message names exactly the
// files that are new already, so nobody is told that all were left as they were.
TEST_F(Staged, APlacementStoppedHalfWayNamesTheFilesAlreadyReplaced) {
  writeAll("cat.txt", "raw\n");
  writeAll("cat.txt.bak", "old backup");
  std::string message;
  {
    StagedFiles files;
    files.readForPane("cat.txt");
    files.save("cat.txt.bak", Text("raw\r\n"));
    files.save("cat.txt.csv", Text("csv"));
    files.save("cat.txt", Text("ordered\r\n"));
    fs::create_directory("cat.txt.csv");
    writeAll("cat.txt.csv/kept", "another program's");
    try {
      files.place("cat.txt");
    } catch (const std::exception& e) {
      message = e.what();
    }
  }
  ASSERT_FALSE(message.empty()) << "the placement reported success";
  // Why, in the system's words, between the file and the files already replaced.
  EXPECT_TRUE(message.starts_with("koordel-batch: cannot write cat.txt.csv: ")) << message;
  EXPECT_TRUE(message.ends_with("; already replaced: cat.txt.bak")) << message;
  EXPECT_EQ(readAll("cat.txt.bak"), "raw\r\n");
  // The list itself goes last: it is never new while an output of it is not.
  EXPECT_EQ(readAll("cat.txt"), "raw\n");
  EXPECT_EQ(readAll("cat.txt.csv/kept"), "another program's");
}

TEST_F(Staged, FilesMadeOfAPrivateCatalogueAreNoLessPrivate) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps access in ACLs, not in the permission bits this reads";
#endif
  writeAll("cat.txt", "raw\n");
  fs::permissions("cat.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  StagedFiles files("cat.txt");
  files.readForPane("cat.txt");
  for (const char* name : {"cat.txt.bak", "cat.txt.csv", "cat.txt_MCK742.txt.dxf"}) files.save(name, Text("x"));
  files.place("cat.txt");
  for (const char* name : {"cat.txt.bak", "cat.txt.csv", "cat.txt_MCK742.txt.dxf"}) {
    const fs::perms p = fs::status(name).permissions();
    EXPECT_EQ(p & (fs::perms::others_all | fs::perms::group_write | fs::perms::group_exec), fs::perms::none) << name;
  }
}

// A large list passes through the road as texts made as they are written: each is
// made once, into the file that replaces its target, and a text made of it reads it
// back from there only once it is all there.
TEST_F(Staged, ATextMadeAsItIsWrittenIsMadeOnceAndReadBackWhole) {
  writeAll("cat.txt", "raw\n");
  const std::string block(64 * 1024, 'x');
  constexpr int kBlocks = 50;
  std::atomic<int> madeList{0};
  const Text list = Text::streamed(std::make_shared<koordel::engine::MadeText>([&](koordel::ByteSink& out) {
    ++madeList;
    for (int i = 0; i < kBlocks; ++i) {
      out.write(block.data(), block.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // slower than its reader
    }
  }));
  // Its export: every byte of the list, then an end of its own.
  const Text exported = Text::streamed(std::make_shared<koordel::engine::MadeText>([list](koordel::ByteSink& out) {
    list.writeTo(out);
    out.write("end", 3);
  }));
  {
    StagedFiles files("cat.txt");
    files.save("cat.txt_MCK742.txt", list);
    files.save("cat.txt_MCK742.txt.csv", exported);
    files.save("cat.txt_MCK742.txt.akt", exported);  // the same text saved twice
    files.place("cat.txt");
  }
  std::string whole;
  for (int i = 0; i < kBlocks; ++i) whole += block;
  EXPECT_EQ(madeList, 1);
  EXPECT_TRUE(readAll("cat.txt_MCK742.txt") == whole);
  EXPECT_TRUE(readAll("cat.txt_MCK742.txt.csv") == whole + "end");
  EXPECT_TRUE(readAll("cat.txt_MCK742.txt.akt") == whole + "end");
  EXPECT_EQ(names(), (std::vector<std::string>{"cat.txt", "cat.txt_MCK742.txt", "cat.txt_MCK742.txt.akt",
                                               "cat.txt_MCK742.txt.csv"}));
}

// A text that fails on its way into its file leaves every file as it was, and the texts
// made of it are made again from it, not read from the broken file.
TEST_F(Staged, ATextThatFailsOnItsWayLeavesEveryFileAsItWas) {
  writeAll("cat.txt", "raw\n");
  writeAll("cat.txt.csv", "old\r\n");
  const Text broken = Text::streamed(std::make_shared<koordel::engine::MadeText>([](koordel::ByteSink& out) {
    out.write("half", 4);
    throw std::runtime_error("no more");
  }));
  {
    StagedFiles files("cat.txt");
    files.save("cat.txt.csv", broken);
    EXPECT_THROW(files.place("cat.txt"), std::runtime_error);
  }
  EXPECT_EQ(readAll("cat.txt.csv"), "old\r\n");
  EXPECT_EQ(broken.stream()->file(), "");
  EXPECT_EQ(names(), (std::vector<std::string>{"cat.txt", "cat.txt.csv"}));
}

}  // namespace
