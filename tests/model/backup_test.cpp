// The backup copy of a catalogue along press sequences of the window, on real files: it
// keeps the catalogue as the user gave it however often the window orders the list it
// wrote itself, and takes the user's own changes as a new catalogue. What tells the one
// from the other is the record of what the window wrote, kept in the user's state
// folder (a folder of the test's here).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "folders.h"
#include "files/files.h"
#include "model/headless_user.h"
#include "model/local_files.h"
#include "model/window.h"
#include "engine/engine.h"
#include "formats/pane_filter.h"

namespace {

using koordel::model::Action;
using koordel::model::Conversion;
using koordel::model::Format;
using koordel::model::Side;
using koordel::model::Side;

// The windows' own engine; it holds nothing between actions, so one serves them all.
koordel::engine::BlockEngine engine;

using koordel::roadtest::Folders;
using koordel::roadtest::readAll;
using koordel::roadtest::writeAll;

// Names of one to four words, each side of the 8 bytes that the name field takes:
// ordering turns the words round and cuts the name, and a cut name may end in a blank,
// so that the lists made of the lists it made go on changing.
const std::string kWandering = "2\nab cd efgh 116392.604 -3861.314 218.761\nx y 117656.262 -3933.068 217.119\n";
const std::string kAroundTheCut =
    "10\n"
    "abcdefgh 116392.604 -3861.314 218.761\n"
    "abcdefghi 117656.262 -3933.068 217.119\n"
    "abc defg 117954.046 -3081.364 217.107\n"
    "abcd efgh 117374.396 -3271.661 217.114\n"
    "ab cd efg 116392.604 -3861.314 218.761\n"
    "a b c d 117656.262 -3933.068 217.119\n"
    "ab cd ef gh 117954.046 -3081.364 217.107\n"
    "\"ab cd\" 117374.396 -3271.661 217.114\n"
    "q\"x y 116392.604 -3861.314 218.761\n"
    "Pt 12 abcd 117656.262 -3933.068 217.119\n";
// One word each: ordering leaves its own list as it is.
const std::string kOneWord = "2\r\npp1 116392.604 -3861.314 218.761\r\npp2 117656.262 -3933.068 217.119\r\n";
const std::string kEdited = "2\r\nnew 1 100.5 200.25 10\r\nnew 2 101.5 201.25 11\r\n";

struct Step {
  enum Kind { Press, UserWrites, Retype } kind;
  Action action = Action::load();
};
Step press(Action a) { return {Step::Press, a}; }
const Step kUserEdits{Step::UserWrites};
const Step kRetype{Step::Retype};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
  bool userEdited;  // the backup then holds the user's text
};

const std::vector<Step> kRoad = {press(Action::order()),   press(Action::save(Format::Csv, Side::Left)), press(Action::save(Format::Dxf, Side::Left)),
                                 press(Action::convert(Conversion::ToCity)),  press(Action::save(Format::Txt, Side::Right)), press(Action::save(Format::Akt, Side::Right)),
                                 press(Action::save(Format::Csv, Side::Right)), press(Action::save(Format::Dxf, Side::Right))};

std::vector<Step> twice(const std::vector<Step>& steps) {
  std::vector<Step> both = steps;
  both.insert(both.end(), steps.begin(), steps.end());
  return both;
}

const Sequence kSequences[] = {
    {"read", {press(Action::load()), press(Action::load())}, false},
    {"ordered four times",
     {press(Action::order()), press(Action::order()), press(Action::order()), press(Action::order())},
     false},
    {"B2 B5, the name typed again, B2 B3",
     {press(Action::order()), press(Action::convert(Conversion::ToMsk)), kRetype, press(Action::order()), press(Action::convert(Conversion::ToCity))},
     false},
    {"converted both ways again and again",
     {press(Action::convert(Conversion::ToMsk)), press(Action::convert(Conversion::ToCity)), press(Action::convert(Conversion::ToMsk)), press(Action::convert(Conversion::ToCity)), press(Action::load())},
     false},
    {"the whole road twice", twice(kRoad), false},
    {"the user edits the ordered file, then it is ordered twice",
     {press(Action::order()), press(Action::order()), kUserEdits, press(Action::order()), press(Action::order())},
     true},
    {"the user edits the ordered file and reads it", {press(Action::convert(Conversion::ToMsk)), kUserEdits, press(Action::load())}, true},
};

struct Catalogue {
  const char* name;
  const std::string* raw;
};
const Catalogue kCatalogues[] = {
    {"two names of several words", &kWandering}, {"names around the cut", &kAroundTheCut}, {"one word", &kOneWord}};

TEST(Backup, KeepsTheCatalogueAlongEveryPressSequence) {
  for (const Catalogue& c : kCatalogues) {
    for (const Sequence& s : kSequences) {
      SCOPED_TRACE(std::string(c.name) + ", " + s.name);
      const Folders folders;
      koordel::model::LocalFiles files;
      koordel::model::HeadlessUser user;
      koordel::model::Window w(files, user, engine);
      writeAll("pts.txt", *c.raw);
      w.setChosenName("pts.txt");
      for (const Step& step : s.steps) {
        if (step.kind == Step::UserWrites) writeAll("pts.txt", kEdited);
        if (step.kind == Step::Retype) w.setChosenName("pts.txt");
        if (step.kind == Step::Press) w.press(step.action);
      }
      EXPECT_EQ(user.failures, std::vector<std::string>{});
      EXPECT_EQ(readAll("pts.txt.bak"), koordel::throughPane(s.userEdited ? kEdited : *c.raw));
    }
  }
}

// Each window is a run of its own: what one wrote, the next one knows.
TEST(Backup, IsKeptAcrossRunsOfTheWindow) {
  const Folders folders;
  writeAll("pts.txt", kWandering);
  for (int run = 0; run < 4; ++run) {
    koordel::model::LocalFiles files;
    koordel::model::HeadlessUser user;
    koordel::model::Window w(files, user, engine);
    w.setChosenName("pts.txt");
    w.press(Action::convert(Conversion::ToMsk));
    EXPECT_EQ(user.failures, std::vector<std::string>{}) << "run " << run;
    EXPECT_EQ(readAll("pts.txt.bak"), koordel::throughPane(kWandering)) << "run " << run;
  }
}

// Without a state folder nothing is recorded: a list read again is a new catalogue,
// and the window goes on without a word.
TEST(Backup, WithoutAStateFolderTheListReadAgainIsANewCatalogue) {
  const Folders folders;
  // A file where the folder would have to be made.
  writeAll(folders.state() / "koordel", "no folder here");
  koordel::model::LocalFiles files;
  koordel::model::HeadlessUser user;
  koordel::model::Window w(files, user, engine);
  writeAll("pts.txt", kOneWord);
  w.setChosenName("pts.txt");
  w.press(Action::order());
  const std::string ordered = readAll("pts.txt");
  w.press(Action::order());
  EXPECT_EQ(user.failures, std::vector<std::string>{});
  EXPECT_EQ(readAll("pts.txt.bak"), ordered);
}

// A load that finds the backup holding the catalogue already leaves the file as it is
// (writing it again costs a synced write of the whole list); one that holds other bytes
// of the same size is written anew.
TEST(Backup, ALoadWritesTheBackupOnlyWhereItsBytesDiffer) {
  namespace fs = std::filesystem;
  const fs::file_time_type long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  struct Case {
    const char* name;
    std::string backup;  // what the backup holds before the second load
    bool written;
  };
  std::string other = koordel::throughPane(kOneWord);
  other[other.find("pp1")] = 'q';
  const Case cases[] = {{"the same bytes", koordel::throughPane(kOneWord), false}, {"other bytes, the same size", other, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Folders folders;
    koordel::model::LocalFiles files;
    koordel::model::HeadlessUser user;
    koordel::model::Window w(files, user, engine);
    writeAll("pts.txt", kOneWord);
    w.setChosenName("pts.txt");
    w.press(Action::load());
    writeAll("pts.txt.bak", c.backup);
    fs::last_write_time("pts.txt.bak", long_ago);
    // As the file system keeps it, which may be coarser than the clock.
    const fs::file_time_type kept = fs::last_write_time("pts.txt.bak");
    w.press(Action::load());
    EXPECT_EQ(user.failures, std::vector<std::string>{});
    EXPECT_EQ(readAll("pts.txt.bak"), koordel::throughPane(kOneWord));
    EXPECT_EQ(fs::last_write_time("pts.txt.bak") != kept, c.written);
  }
}

}  // namespace
