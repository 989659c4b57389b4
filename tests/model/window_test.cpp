// The window's model on its own: its road of states, the chain of actions, the names of
// the files it writes and its failure policy, with files in memory and a recording user.
#include "model/window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formats/code_page.h"
#include "files/failure.h"
#include "files/files.h"
#include "formats/ordering.h"
#include "files/scratch.h"
#include "engine/engine.h"
#include "engine/jobs.h"
#include "model/messages.h"
#include "formats/pane_filter.h"
#include "support/test_lists.h"

namespace {

using koordel::Failure;
using koordel::FailureKind;
using koordel::FileOp;
using koordel::TextReader;
using koordel::TextWriter;
using koordel::model::Action;
using koordel::model::Conversion;
using koordel::model::Format;
using koordel::model::Side;
using koordel::model::Text;
using koordel::model::Window;
namespace msg = koordel::model::msg;

// The windows' own engine; it holds nothing between actions, so one serves them all.
koordel::engine::BlockEngine engine;

// Files in memory; a name in `failing` fails whatever is done with it.
class MemoryFiles : public koordel::model::Files {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> failing;
  // Another program at work while a file is copied.
  std::function<void()> afterCopy;

  Text readForPane(const std::string& name) override {
    check(name, FailureKind::UnableToOpen, FileOp::Open);
    const auto it = files.find(name);
    if (it == files.end()) throw Failure(FailureKind::UnableToOpen, name, 2, FileOp::Open);
    return Text(koordel::throughPane(it->second));
  }
  void save(const std::string& name, const Text& bytes) override {
    check(name, FailureKind::UnableToCreate, FileOp::Create);
    files[name] = *bytes;
    ++writes[name];
  }
  TextReader open(const std::string& name) override {
    check(name, FailureKind::FileNotFound, FileOp::Open);
    const auto it = files.find(name);
    if (it == files.end()) throw Failure(FailureKind::FileNotFound, name, 2, FileOp::Open);
    return TextReader::fromString(it->second);
  }
  TextWriter create(const std::string& name) override {
    check(name, FailureKind::AccessDenied, FileOp::Create);
    files[name].clear();
    ++writes[name];
    return TextWriter::toString(files[name]);
  }
  void copy(const std::string& from, const std::string& to) override {
    check(from, FailureKind::UnableToOpen, FileOp::Open);
    const auto it = files.find(from);
    if (it == files.end()) throw Failure(FailureKind::UnableToOpen, from, 2, FileOp::Open);
    files[to] = it->second;
    ++writes[to];
    if (afterCopy) afterCopy();
  }
  bool exists(const std::string& name) override { return files.count(name) > 0; }
  void erase(const std::string& name) override {
    check(name, FailureKind::AccessDenied, FileOp::Erase);
    files.erase(name);
  }
  Text bytesOf(const std::string& name) override {
    check(name, FailureKind::FileNotFound, FileOp::Open);
    const auto it = files.find(name);
    if (it == files.end()) throw Failure(FailureKind::FileNotFound, name, 2, FileOp::Open);
    return Text(it->second);
  }
  // Each name is a file of its own, unless `sameFile` says otherwise; every write
  // changes its stamp.
  std::optional<koordel::FileStamp> stamp(const std::string& name) override {
    const auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    koordel::FileStamp s;
    const auto alias = sameFile.find(name);
    s.inode = std::hash<std::string>{}(alias == sameFile.end() ? name : alias->second);
    s.size = static_cast<std::int64_t>(it->second.size());
    s.modifiedNs = writes[name];
    return s;
  }
  std::optional<koordel::Digest> digestOf(const std::string& name) override {
    const auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return koordel::digestOf(it->second);
  }
  void saveMadeFrom(const std::string& name, const Text& bytes, const std::string&,
                    const std::function<void(const Saved&)>& noted) override {
    Saved saved{bytes->size(), koordel::digestOf(*bytes), std::nullopt};
    noted(saved);
    save(name, bytes);
    saved.stamp = stamp(name);
    noted(saved);
  }
  std::map<std::string, std::string> sameFile;  // a name that leads to another's file
  std::map<std::string, std::int64_t> writes;

  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const auto& [name, bytes] : files) n.push_back(name);
    return n;
  }

 private:
  void check(const std::string& name, FailureKind kind, FileOp op) const {
    if (failing.count(name)) throw Failure(kind, name, 13, op);
  }
};

class RecordingUser : public koordel::model::User {
 public:
  std::vector<std::string> messages;
  std::vector<std::string> failures;
  std::vector<int> ends;
  int focused = 0;
  int busyNow = 0;
  bool answerOk = true;

  void message(const std::string& text) override { messages.push_back(text); }
  bool errorBox(const std::string& message) override {
    failures.push_back(message);
    return answerOk;
  }
  void focusFileName() override { ++focused; }
  void busy(bool on) override { busyNow += on ? 1 : -1; }
  std::string typedText(Side) override { return typed; }
  void endProgram(int code) override { ends.push_back(code); }
  std::string typed;
};

using koordel::fixtures::orderedTestList;
using koordel::fixtures::testList;
using koordel::fixtures::testListInMsk;

class WindowModel : public testing::Test {
 protected:
  MemoryFiles files;
  RecordingUser user;
  Window w{files, user, engine};

  void choose(const std::string& name, const std::string& bytes = testList()) {
    files.files[name] = bytes;
    w.setChosenName(name);
  }
  std::string pane(Side s) { return *w.pane(s).bytes(); }
  // The enabled buttons among those the state table sets, by their control names.
  std::string enabled() const {
    std::string on;
    for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6", "Button7", "Button10",
                             "Button11", "Button12"})
      if (w.enabled(name)) on += std::string(on.empty() ? "" : " ") + name;
    return on;
  }
};

TEST_F(WindowModel, OpensWithOnlyTestAndExitEnabled) {
  EXPECT_EQ(enabled(), "");
  EXPECT_TRUE(w.enabled(Action::testList()));
  EXPECT_TRUE(w.enabled(Action::exit()));
  EXPECT_NE(pane(Side::Left).find("СПИСОК"), std::string::npos);
  EXPECT_EQ(pane(Side::Right).rfind("Порядок работы:\r\n", 0), 0u);
}

// The usual road, a press at a time, with the buttons each press leaves enabled.
TEST_F(WindowModel, WalksTheStateTableAlongTheRoad) {
  struct Press {
    Action action;
    const char* enabled;
  };
  const Press road[] = {
      {Action::load(), "Button1 Button2"},
      {Action::order(), "Button1 Button2 Button3 Button5 Button10 Button11"},
      {Action::save(Format::Csv, Side::Left), "Button3 Button5 Button11"},
      {Action::save(Format::Dxf, Side::Left), "Button3 Button5"},
      {Action::convert(Conversion::ToMsk), "Button4"},
      {Action::save(Format::Txt, Side::Right), "Button6 Button7 Button12"},
      {Action::save(Format::Akt, Side::Right), "Button6 Button7"},
      {Action::save(Format::Csv, Side::Right), "Button7"},
      {Action::save(Format::Dxf, Side::Right), ""},
  };
  choose("pts.txt");
  EXPECT_EQ(enabled(), "Button1 Button2");
  for (const Press& p : road) {
    w.press(p.action);
    EXPECT_EQ(enabled(), p.enabled) << koordel::model::controlOf(p.action)->name;
  }
  EXPECT_TRUE(user.failures.empty());
  EXPECT_EQ(user.busyNow, 0);
  // A new name starts a new road.
  w.setChosenName("other.txt");
  EXPECT_EQ(enabled(), "Button1 Button2");
}

TEST_F(WindowModel, TheRoadWritesEveryFileUnderItsName) {
  choose("pts.txt");
  for (const Action a : {Action::order(), Action::save(Format::Csv, Side::Left), Action::save(Format::Dxf, Side::Left), Action::convert(Conversion::ToMsk), Action::save(Format::Txt, Side::Right),
                         Action::save(Format::Akt, Side::Right), Action::save(Format::Csv, Side::Right), Action::save(Format::Dxf, Side::Right)})
    w.press(a);
  EXPECT_TRUE(user.failures.empty());
  const std::vector<std::string> expected = {
      "Lorvek_vsp_In.txt", "Lorvek_vsp_Out.txt", "pts.txt", "pts.txt.bak", "pts.txt.csv", "pts.txt.dxf",
      "pts.txt_MCK742.txt", "pts.txt_MCK742.txt.akt", "pts.txt_MCK742.txt.csv", "pts.txt_MCK742.txt.dxf"};
  EXPECT_EQ(files.names(), expected);  // no scratch file is left
  namespace fx = koordel::fixtures;
  // The conversion loaded the chosen file again, which held the ordered list by then;
  // the backup still holds the catalogue as the user gave it.
  const std::pair<std::string, std::string> contents[] = {
      {"Lorvek_vsp_In.txt", orderedTestList()},
      {"Lorvek_vsp_Out.txt", testListInMsk()},
      {"pts.txt", orderedTestList()},
      {"pts.txt.bak", testList()},
      {"pts.txt.csv", fx::orderedTestListCsv()},
      {"pts.txt.dxf", fx::orderedTestListDxf()},
      {"pts.txt_MCK742.txt", testListInMsk()},
      {"pts.txt_MCK742.txt.akt", fx::testListInMskAkt()},
      {"pts.txt_MCK742.txt.csv", fx::testListInMskCsv()},
      {"pts.txt_MCK742.txt.dxf", fx::testListInMskDxf()},
  };
  for (const auto& [name, bytes] : contents) EXPECT_EQ(files.files[name], bytes) << name;
  EXPECT_EQ(w.fileName(Side::Right), "pts.txt_MCK742.txt");
  EXPECT_EQ(user.messages.back(), msg::kSeeFile + std::string("pts.txt_MCK742.txt.dxf"));
  // After a drawing the pane shows its list again.
  EXPECT_EQ(pane(Side::Right), testListInMsk());
}

// A list of some 9 MB goes through the block engine block by block into its files; it
// writes what the line engine writes, failures and all, and a number that does not
// read stops the road where the line engine's does.
TEST(LargeList, TheBlockEngineWritesWhatTheLineEngineWrites) {
  std::string plain = "250000\r\n";
  for (int i = 0; i < 250000; ++i)
    plain += "pt" + std::to_string(i) + " " + std::to_string(116000 + i % 5000) + ".604 -3861.3" +
             std::to_string(i % 10) + " 218.761\r\n";
  std::string badNumber = plain;
  badNumber.insert(badNumber.find("pt150000 "), "pt-bad 116392.6.04 -3861.314 218.761\r\n");
  std::string ctrlZ = plain;
  ctrlZ.insert(ctrlZ.find("pt200000 "), "\x1A");
  const struct {
    const char* name;
    std::string list;
  } cases[] = {{"plain", plain}, {"a number that does not read", badNumber}, {"a Ctrl-Z", ctrlZ}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    struct Run {
      MemoryFiles files;
      RecordingUser user;
      std::unique_ptr<Window> w;
    };
    koordel::engine::LineEngine line;
    Run blocks, whole;
    blocks.w = std::make_unique<Window>(blocks.files, blocks.user, engine);
    whole.w = std::make_unique<Window>(whole.files, whole.user, line);
    for (Run* r : {&blocks, &whole}) {
      r->files.files["pts.txt"] = c.list;
      r->w->setChosenName("pts.txt");
      for (const Action a : {Action::order(), Action::save(Format::Csv, Side::Left), Action::save(Format::Dxf, Side::Left),
                             Action::convert(Conversion::ToMsk), Action::save(Format::Akt, Side::Right),
                             Action::save(Format::Dxf, Side::Right)})
        r->w->press(a);
    }
    EXPECT_EQ(blocks.user.failures, whole.user.failures);
    EXPECT_EQ(blocks.user.failures.empty(), c.list != badNumber);
    EXPECT_EQ(blocks.user.messages, whole.user.messages);
    ASSERT_EQ(blocks.files.names(), whole.files.names());
    for (const std::string& name : whole.files.names())
      EXPECT_TRUE(blocks.files.files[name] == whole.files.files[name]) << name;
    for (const Side side : {Side::Left, Side::Right})
      EXPECT_TRUE(blocks.w->pane(side).bytes().view() == whole.w->pane(side).bytes().view());
  }
}

TEST_F(WindowModel, OrderingShowsTheListWithItsTotalAndReplacesTheChosenFile) {
  choose("pts.txt");
  w.press(Action::order());
  EXPECT_EQ(pane(Side::Left), orderedTestList() + "\r\n- Всего пунктов: 4\r\n");
  EXPECT_EQ(files.files["pts.txt.bak"], testList());
  EXPECT_EQ(files.files["pts.txt"], orderedTestList());
  EXPECT_EQ(files.files["Lorvek_vsp_In.txt"], orderedTestList());
}

// Under the total the pane says what the rules did that the user may not see coming: a
// first line that was a point, names cut to 8 bytes, cut names now equal to another
// point's. In the code page of the list, so that a pane, which reads a text by one code
// page, shows the letters right; never in the file saved.
TEST_F(WindowModel, TheTotalSaysWhatOrderingDidToTheNames) {
  std::string many = "x\n";  // ordered in blocks side by side
  for (int i = 0; i < 12000; ++i)
    many += "NПункт" + std::to_string(i) + " 1 2 3\n" + "Ж" + std::to_string(i) + " 4 5 6\n";
  std::string groups = "x\n";  // more names now equal than are listed
  for (int i = 0; i < 7; ++i)
    groups += "Talla" + std::to_string(i) + "xyz 1 2 3\nTalla" + std::to_string(i) + "xy 4 5 6\n";
  const struct {
    const char* what;
    std::string raw;
    koordel::TextCoding coding;  // of the lines below the list
    std::vector<std::string> lines;  // in UTF-8
  } cases[] = {
      {"nothing to say", testList(), koordel::TextCoding::Utf8, {"- Всего пунктов: 4"}},
      {"UTF-8: the first line a point, names cut between letters, two now equal",
       "1Пункт 1 2 3\n1Пунк 4 5 6\nТочка 7 8 9\nТочка1 1 1 1\nЯ 2 2 2\n",
       koordel::TextCoding::Utf8,
       {"- Всего пунктов: 4", msg::kFirstLineIsPoint, msg::kNamesCut + std::string("3"),
        msg::kNamesNowEqual + std::string("2 (Точк)")}},
      {"a cut name equal to one that was not cut", "x\nTalla12345 1 2 3\nTalla123 4 5 6\n", koordel::TextCoding::Utf8,
       {"- Всего пунктов: 2", msg::kNamesCut + std::string("1"), msg::kNamesNowEqual + std::string("1 (Talla123)")}},
      {"Windows-1251: cut by bytes, the lines in its letters",
       "x\r\n\xcf\xf3\xed\xea\xf2\xcf\xf3\xed\xea\xf2" "1 1 2 3\r\n"
       "\xcf\xf3\xed\xea\xf2\xcf\xf3\xed\xea\xf2" "2 4 5 6\r\n",
       koordel::TextCoding::Windows1251,
       {"- Всего пунктов: 2", msg::kNamesCut + std::string("2"), msg::kNamesNowEqual + std::string("2 (ПунктПун)")}},
      {"more equal names than listed", groups, koordel::TextCoding::Utf8,
       {"- Всего пунктов: 14", msg::kNamesCut + std::string("7"),
        msg::kNamesNowEqual + std::string("7 (Talla0xy, Talla1xy, Talla2xy, Talla3xy, Talla4xy, …)")}},
      {"in blocks", many, koordel::TextCoding::Utf8,
       {"- Всего пунктов: 24000", msg::kNamesCut + std::string("12000"),
        msg::kNamesNowEqual + std::string("12000 (NПун)")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    choose("pts.txt", c.raw);
    w.press(Action::order());
    ASSERT_TRUE(user.failures.empty());
    const std::string list = files.files["Lorvek_vsp_In.txt"];
    EXPECT_EQ(files.files["pts.txt"], list) << "the total lines are never saved";
    const std::string shown = pane(Side::Left);
    ASSERT_EQ(shown.substr(0, list.size()), list);
    std::string expected = "\r\n";
    for (const std::string& l : c.lines) expected += l + "\r\n";
    EXPECT_EQ(koordel::readableUtf8(shown.substr(list.size()), c.coding), expected);
    EXPECT_EQ(koordel::isUtf8(shown), c.coding == koordel::TextCoding::Utf8) << "one code page for the whole pane";
  }
}

// A conversion straight after choosing the file: its buttons are disabled, yet a click
// in code runs loading and ordering first.
TEST_F(WindowModel, AConversionRunsTheWholeChainFirst) {
  choose("pts.txt");
  ASSERT_FALSE(w.enabled(Action::convert(Conversion::ToCity)));
  w.run(Action::convert(Conversion::ToCity));
  EXPECT_EQ(files.files["pts.txt"], orderedTestList());
  EXPECT_EQ(w.fileName(Side::Right), "pts.txt_CKChel.txt");
  EXPECT_EQ(enabled(), "Button4");
}

TEST_F(WindowModel, WithoutAChosenNameEachStepOfTheChainSaysSo) {
  choose("pts.txt");
  w.press(Action::order());
  w.setChosenName("");
  w.press(Action::convert(Conversion::ToCity));
  const std::vector<std::string> expected = {msg::kChooseFile, msg::kChooseFileToOrder};
  EXPECT_EQ(user.messages, expected);
  EXPECT_EQ(user.focused, 2);
  // The working list of the earlier ordering is there, so the conversion goes on.
  EXPECT_EQ(w.fileName(Side::Right), "_CKChel.txt");
  EXPECT_EQ(files.files["Lorvek_vsp_Out.txt"].rfind("4\r\n", 0), 0u);
  EXPECT_TRUE(user.ends.empty());
}

TEST_F(WindowModel, AConversionWithoutTheWorkingListEndsTheProgram) {
  w.press(Action::convert(Conversion::ToMsk));
  ASSERT_FALSE(user.messages.empty());
  EXPECT_EQ(user.messages.back(), msg::kNoWorkingListToConvert);
  EXPECT_EQ(user.ends, std::vector<int>{0});
  EXPECT_TRUE(user.failures.empty());
}

TEST_F(WindowModel, LoadingAMissingFileEmptiesThePaneAndReportsOnce) {
  w.setChosenName("missing.txt");
  w.press(Action::order());
  EXPECT_EQ(user.failures, std::vector<std::string>{"Unable to open file \"missing.txt\""});
  EXPECT_EQ(pane(Side::Left), "");
  EXPECT_EQ(enabled(), "Button1 Button2");
  EXPECT_TRUE(user.ends.empty());
  EXPECT_EQ(user.busyNow, 0);
}

TEST_F(WindowModel, CancelInTheErrorBoxEndsTheProgram) {
  user.answerOk = false;
  w.setChosenName("missing.txt");
  w.press(Action::load());
  EXPECT_EQ(user.ends, std::vector<int>{0});
}

// A line that does not read stops the last pass of ordering, yet the pane shows the lines
// before it with the total, and the buttons are set; the chosen file keeps its bytes.
TEST_F(WindowModel, AFailureInTheLastPassStillCompletesOrdering) {
  const std::string raw = "3\r\nA 1 2 3\r\nB 1 x 3\r\nC 4 5 6\r\n";
  choose("bad.txt", raw);
  w.press(Action::order());
  EXPECT_EQ(user.failures, std::vector<std::string>{"Invalid input"});
  EXPECT_EQ(pane(Side::Left), "     3\r\n       A      1.000       2.000   3.000\r\n\r\n- Всего пунктов: 3\r\n");
  EXPECT_EQ(files.files["bad.txt"], raw);
  EXPECT_EQ(enabled(), "Button1 Button2 Button3 Button5 Button10 Button11");
  EXPECT_EQ(files.names(), (std::vector<std::string>{"Lorvek_vsp_In.txt", "bad.txt", "bad.txt.bak"}));
}

TEST_F(WindowModel, AFailedExportLeavesNoScratchFileAndKeepsTheStates) {
  choose("pts.txt");
  w.press(Action::order());
  files.failing.insert("pts.txt.csv");
  w.press(Action::save(Format::Csv, Side::Left));
  EXPECT_EQ(user.failures, std::vector<std::string>{"Unable to create file \"pts.txt.csv\""});
  // The states were set before the save, as the table says.
  EXPECT_EQ(enabled(), "Button3 Button5 Button11");
  for (const std::string& name : files.names()) EXPECT_EQ(name.rfind("scratch/", 0), std::string::npos) << name;
}

TEST_F(WindowModel, TheTestListIsWrittenAndShown) {
  w.press(Action::testList());
  EXPECT_EQ(files.files["TEST_CKChel.txt"], testList());
  EXPECT_EQ(pane(Side::Left), testList());
  EXPECT_EQ(user.messages, std::vector<std::string>{msg::kTestListWritten});
}

TEST_F(WindowModel, ExitRemovesTheWorkingListsOnly) {
  choose("pts.txt");
  w.press(Action::convert(Conversion::ToMsk));
  w.press(Action::exit());
  EXPECT_EQ(user.ends, std::vector<int>{0});
  EXPECT_EQ(files.names(), (std::vector<std::string>{"pts.txt", "pts.txt.bak"}));
}

TEST_F(WindowModel, ExitThatCannotRemoveAWorkingListStaysOpen) {
  files.files["Lorvek_vsp_In.txt"] = "x";
  files.files["Lorvek_vsp_Out.txt"] = "y";
  files.failing.insert("Lorvek_vsp_In.txt");
  w.press(Action::exit());
  EXPECT_EQ(user.failures, std::vector<std::string>{"Access denied"});
  EXPECT_TRUE(user.ends.empty());
  EXPECT_EQ(files.files.count("Lorvek_vsp_Out.txt"), 1u);
}

TEST_F(WindowModel, TypingInTheRightPaneIsWhatTheTxtOutputSaves) {
  choose("pts.txt");
  w.press(Action::convert(Conversion::ToMsk));
  user.typed = "typed by hand\r\n";
  w.paneTyped(Side::Right);
  w.press(Action::save(Format::Txt, Side::Right));
  EXPECT_EQ(files.files["pts.txt_MCK742.txt"], "typed by hand\r\n");
}

// Whatever the user presses, the backup holds the catalogue as the user last gave it.
TEST_F(WindowModel, TheBackupKeepsTheCatalogueAsTheUserGaveIt) {
  const std::string edited = "2\r\nA 1 2 3\r\nB 4 5 6\r\n";
  struct Step {
    Action action;
    const char* rewrite = nullptr;  // the user writes this into the catalogue first
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
    std::string backup;
  };
  const Row rows[] = {
      {"read", {{Action::load()}}, testList()},
      {"order", {{Action::order()}}, testList()},
      {"order twice", {{Action::order()}, {Action::order()}}, testList()},
      {"convert to MSK", {{Action::order()}, {Action::convert(Conversion::ToMsk)}}, testList()},
      {"convert both ways", {{Action::order()}, {Action::convert(Conversion::ToMsk)}, {Action::convert(Conversion::ToCity)}}, testList()},
      {"the whole road",
       {{Action::order()}, {Action::save(Format::Csv, Side::Left)}, {Action::save(Format::Dxf, Side::Left)}, {Action::convert(Conversion::ToCity)}, {Action::save(Format::Txt, Side::Right)}, {Action::save(Format::Akt, Side::Right)},
        {Action::save(Format::Csv, Side::Right)}, {Action::save(Format::Dxf, Side::Right)}},
       testList()},
      {"read again after ordering", {{Action::order()}, {Action::load()}}, testList()},
      {"the user edits the raw file and reads it", {{Action::order()}, {Action::load(), edited.c_str()}}, edited},
      {"the user edits it and orders", {{Action::convert(Conversion::ToMsk)}, {Action::order(), edited.c_str()}, {Action::order()}}, edited},
      // An ordered list given by the user is what the user gave.
      {"an ordered list from the start", {{Action::load(), orderedTestList().c_str()}}, orderedTestList()},
  };
  for (const Row& row : rows) {
    MemoryFiles files;
    RecordingUser user;
    Window w(files, user, engine);
    files.files["pts.txt"] = testList();
    w.setChosenName("pts.txt");
    for (const Step& step : row.steps) {
      if (step.rewrite) files.files["pts.txt"] = step.rewrite;
      w.press(step.action);
    }
    EXPECT_TRUE(user.failures.empty()) << row.name;
    EXPECT_EQ(files.files["pts.txt.bak"], row.backup) << row.name;
  }
}

// Names of two words or more are turned round by every ordering, so the chosen file
// goes back and forth between two ordered lists as the road orders it again and again:
// the backup still holds the catalogue as the user gave it, however often it is read.
TEST_F(WindowModel, TheBackupKeepsACatalogueWhoseNamesHaveBlanks) {
  const std::string raw = "3\r\nPt 1 100.5 200.25 10\r\nPt 2 101.5 201.25 11\r\nab c d 102.5 202.25 12\r\n";
  const std::vector<Action> roads[] = {
      {Action::order(), Action::convert(Conversion::ToMsk)},
      {Action::order(), Action::convert(Conversion::ToMsk), Action::convert(Conversion::ToCity)},
      {Action::order(), Action::convert(Conversion::ToMsk), Action::convert(Conversion::ToCity), Action::convert(Conversion::ToMsk), Action::order(), Action::load()},
      {Action::order(), Action::save(Format::Csv, Side::Left), Action::save(Format::Dxf, Side::Left), Action::convert(Conversion::ToCity), Action::save(Format::Txt, Side::Right), Action::save(Format::Akt, Side::Right),
       Action::save(Format::Csv, Side::Right), Action::save(Format::Dxf, Side::Right)},
  };
  for (const std::vector<Action>& road : roads) {
    MemoryFiles files;
    RecordingUser user;
    Window w(files, user, engine);
    files.files["pts.txt"] = raw;
    w.setChosenName("pts.txt");
    for (const Action a : road) w.press(a);
    EXPECT_TRUE(user.failures.empty()) << road.size() << " presses";
    EXPECT_EQ(files.files["pts.txt.bak"], raw) << road.size() << " presses";
    // The chosen file is one of the two ordered lists, not the raw one.
    EXPECT_EQ(files.files["pts.txt"].substr(0, 7), "     3\r") << road.size() << " presses";
  }
}

// A catalogue large enough to be ordered in blocks: whether ordering leaves a loaded
// list as it is comes out as for the whole list, so the backup is kept or replaced alike.
TEST_F(WindowModel, ALargeOrderedListKeepsItsBackupAsASmallOne) {
  koordel::engine::setJobs(4);
  std::string raw = "12000\r\n";
  for (int i = 0; i < 12000; ++i)
    raw += "pt" + std::to_string(i) + " " + std::to_string(100000 + i) + ".125 -" + std::to_string(3000 + i) +
           ".5 217.1\r\n";
  // The ordered list with one line out of its columns: ordering lays it out again.
  auto shifted = [](std::string ordered) { return ordered.insert(ordered.find("pt3000 ") - 2, " "); };
  struct Row {
    const char* name;
    std::function<std::string(const std::string& ordered)> rewrite;  // what the user makes of it
    bool backupIsRaw;
  };
  const Row rows[] = {
      {"the ordered list read again", nullptr, true},
      {"a line of it out of its columns", shifted, false},
  };
  for (const Row& row : rows) {
    MemoryFiles mf;
    RecordingUser ru;
    Window lw(mf, ru, engine);
    mf.files["big.txt"] = raw;
    lw.setChosenName("big.txt");
    lw.press(Action::order());
    const std::string ordered = mf.files["big.txt"];
    ASSERT_TRUE(koordel::orderingLeavesUnchanged(ordered)) << row.name;
    if (row.rewrite) {
      mf.files["big.txt"] = row.rewrite(ordered);
      ASSERT_FALSE(koordel::orderingLeavesUnchanged(mf.files["big.txt"])) << row.name;
    }
    lw.press(Action::load());
    EXPECT_TRUE(ru.failures.empty()) << row.name;
    EXPECT_EQ(mf.files["big.txt.bak"], row.backupIsRaw ? raw : mf.files["big.txt"]) << row.name;
  }
  koordel::engine::setJobs(0);
}

// Another program appends to the catalogue while it is ordered: it is not replaced, and
// the window says so after showing what it ordered.
TEST_F(WindowModel, ACatalogueChangedWhileOrderedIsLeftAsItIs) {
  choose("pts.txt");
  const std::string appended = testList() + "extra 1 2 3\r\n";
  files.afterCopy = [this, &appended] {
    files.files["pts.txt"] = appended;
    ++files.writes["pts.txt"];
  };
  w.press(Action::order());
  ASSERT_EQ(user.failures.size(), 1u);
  EXPECT_NE(user.failures[0].find("\"pts.txt\""), std::string::npos) << user.failures[0];
  EXPECT_EQ(files.files["pts.txt"], appended);
  EXPECT_EQ(pane(Side::Left), orderedTestList() + "\r\n- Всего пунктов: 4\r\n");
  EXPECT_EQ(enabled(), "Button1 Button2 Button3 Button5 Button10 Button11");
  // Left alone, the next press orders the new catalogue.
  files.afterCopy = nullptr;
  user.failures.clear();
  w.press(Action::order());
  EXPECT_TRUE(user.failures.empty());
  EXPECT_EQ(files.files["pts.txt"].rfind("     5\r\n", 0), 0u);
}

// Explorer's "Copy as path" puts the quotes on the clipboard; the road goes on with the
// name inside them, and every file it writes is named after that.
TEST_F(WindowModel, ANamePastedWithItsQuotesIsTheNameInside) {
  files.files["pts.txt"] = testList();
  w.setTypedName("\"pts.txt\"");
  EXPECT_EQ(w.fileName(Side::Left), "pts.txt");
  EXPECT_EQ(enabled(), "Button1 Button2");
  w.press(Action::convert(Conversion::ToMsk));
  EXPECT_TRUE(user.failures.empty()) << user.failures.front();
  EXPECT_EQ(w.fileName(Side::Right), "pts.txt_MCK742.txt");
  EXPECT_EQ(files.files["pts.txt"], orderedTestList());
  EXPECT_EQ(files.files["pts.txt.bak"], testList());

  // A file named with the quotes, where a system allows it, is that file.
  files.files["\"q.txt\""] = testList();
  w.setTypedName("\"q.txt\"");
  EXPECT_EQ(w.fileName(Side::Left), "\"q.txt\"");
  // Typed without quotes, a name stays as it is.
  w.setTypedName(" pts.txt");
  EXPECT_EQ(w.fileName(Side::Left), " pts.txt");
}

TEST_F(WindowModel, AWorkingListIsNoCatalogue) {
  for (const char* name : {"Lorvek_vsp_In.txt", "Lorvek_vsp_Out.txt", "linked.txt"}) {
    MemoryFiles files;
    RecordingUser user;
    Window w(files, user, engine);
    files.files["Lorvek_vsp_In.txt"] = orderedTestList();
    files.files["Lorvek_vsp_Out.txt"] = testListInMsk();
    files.files["linked.txt"] = orderedTestList();
    files.sameFile["linked.txt"] = "Lorvek_vsp_In.txt";  // a hard link to the working list
    w.setChosenName(name);
    w.press(Action::convert(Conversion::ToMsk));
    EXPECT_EQ(user.messages, std::vector<std::string>{msg::kWorkingListChosen}) << name;
    EXPECT_TRUE(user.failures.empty()) << name;
    EXPECT_TRUE(user.ends.empty()) << name;
    // Nothing is written.
    EXPECT_EQ(files.names(), (std::vector<std::string>{"Lorvek_vsp_In.txt", "Lorvek_vsp_Out.txt", "linked.txt"}));
    EXPECT_EQ(files.files["Lorvek_vsp_In.txt"], orderedTestList()) << name;
  }
}

TEST(WindowMessages, EveryKindHasTheFailureTablesWords) {
  struct Row {
    FailureKind kind;
    int err;
    const char* words;
  };
  const Row rows[] = {
      {FailureKind::FileNotFound, 2, "File not found"},
      {FailureKind::InvalidFilename, 2, "Invalid filename"},
      {FailureKind::AccessDenied, 13, "Access denied"},
      {FailureKind::TooManyOpenFiles, 24, "Too many open files"},
      {FailureKind::DiskFull, 28, "Disk Full"},
      {FailureKind::UnableToOpen, 2, "Unable to open file \"a b.txt\""},
      {FailureKind::UnableToCreate, 13, "Unable to create file \"a b.txt\""},
      {FailureKind::Unknown, 5, "Unknown Run-Time error : 005"},
      {FailureKind::Unknown, 1234, "Unknown Run-Time error : 1234"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(koordel::model::windowMessage(Failure(r.kind, "a b.txt", r.err, FileOp::Other)), r.words);
}

TEST(WindowMessages, TheErrorBoxEndsTheMessageWithOneFullStop) {
  EXPECT_EQ(koordel::model::errorBoxText("Disk Full"),
            "Disk Full.\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.");
  EXPECT_EQ(koordel::model::errorBoxText("Done."),
            "Done.\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.");
}

// ---- Large panes kept in files.

// A streamed text whose stream fails passes the failure on each time it is looked at,
// and gives its bytes once the stream gives them: no look waits for ever.
TEST(StreamedText, AFailingStreamFailsEachTimeItIsLookedAt) {
  class Failing : public Text::Stream {
   public:
    void writeTo(koordel::ByteSink& out) const override {
      if (fails_-- > 0) throw Failure(FailureKind::ChangedWhileRead, "cat.txt");
      out.write("1\r\n", 3);
    }

   private:
    mutable int fails_ = 2;
  };
  const Text t = Text::streamed(std::make_shared<Failing>());
  for (int look = 0; look < 2; ++look) EXPECT_THROW(static_cast<void>(*t), Failure) << look;
  EXPECT_EQ(*t, "1\r\n");
  EXPECT_EQ(t.view(), "1\r\n");
}

// The window that keeps its panes in files writes every file and shows every pane
// byte for byte as the one that keeps them in memory, the user's typing included.
TEST(KeptText, PanesKeptInFilesChangeNoByte) {
  koordel::ScratchDir dir;
  const std::string foreign = "3\r\n\xD2\xEE\xF7\xEA\xE0 1 2 3\r\nB 4 5 6\r\nC 7 8 9";
  const Action road[] = {Action::load(),    Action::order(),  Action::save(Format::Csv, Side::Left),  Action::save(Format::Dxf, Side::Left), Action::convert(Conversion::ToMsk),
                         Action::save(Format::Txt, Side::Right), Action::save(Format::Akt, Side::Right),    Action::save(Format::Csv, Side::Right), Action::save(Format::Dxf, Side::Right), Action::convert(Conversion::ToCity),
                         Action::save(Format::Txt, Side::Right), Action::order(),  Action::testList()};
  struct Run {
    MemoryFiles files;
    RecordingUser user;
    Window w{files, user, engine};
    std::vector<std::string> panes;
  };
  Run inMemory, inFiles;
  inFiles.w.keepLargePanesIn([&dir](std::string_view name) { return dir.file(name); }, 1);
  bool kept = false;
  for (Run* run : {&inMemory, &inFiles}) {
    run->files.files["pts.txt"] = foreign;
    run->w.setChosenName("pts.txt");
    for (const Action a : road) {
      if (a == Action::save(Format::Txt, Side::Right)) {
        run->user.typed = "typed \xE0\r\n";
        run->w.paneTyped(Side::Right);
      }
      run->w.press(a);
      for (const Side side : {Side::Left, Side::Right}) {
        const Text& t = run->w.pane(side).bytes();
        run->panes.push_back(std::string(t.view()));
        kept = kept || t.kept();
      }
    }
    EXPECT_TRUE(run->user.failures.empty());
  }
#ifdef _WIN32
  EXPECT_FALSE(kept);  // Windows keeps pane texts in memory
#else
  EXPECT_TRUE(kept);
#endif
  EXPECT_EQ(inFiles.files.files, inMemory.files.files);
  EXPECT_EQ(inFiles.panes, inMemory.panes);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
