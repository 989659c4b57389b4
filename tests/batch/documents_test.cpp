// The documents that a pane's menu saves are the bytes that `koordel-batch export`
// makes of the same list with the same system: each pane's list along the window's
// road, saved through the window's model, against the program run on a copy of that
// list under the name the pane goes by.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/maps.h"
#include "export/catalogue_xlsx.h"
#include "model/local_files.h"
#include "model/messages.h"
#include "model/pane_documents.h"
#include "model/window.h"
#include "support/test_lists.h"
#include "model/folders.h"

namespace {

namespace fs = std::filesystem;
using koordel::model::Conversion;
using koordel::model::FormatEntry;
using koordel::model::Side;
using koordel::roadtest::readAll;
using koordel::roadtest::writeAll;

const std::string kBatch = KOORDEL_BATCH_PATH;

class QuietUser : public koordel::model::User {
 public:
  std::vector<std::string> messages;
  void message(const std::string& text) override { messages.push_back(text); }
  bool errorBox(const std::string& message) override {
    messages.push_back(message);
    return true;
  }
  void focusFileName() override {}
  void busy(bool) override {}
  std::string typedText(Side) override { return {}; }
  void endProgram(int) override {}
};

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The program's standard output; the test fails where it does not end with 0.
std::string batchExport(const FormatEntry& f, const std::string& file, const std::string& options) {
  const std::string errors = (fs::current_path() / "batch-errors.txt").string();
  const std::string command = quoted(kBatch) + " export --as " + std::string(f.word) + " " + options + " -- " +
                              quoted(file) + " 2>" + quoted(errors);
  std::string out;
  std::FILE* p = ::popen(command.c_str(), "r");
  EXPECT_NE(p, nullptr);
  if (!p) return out;
  char buf[4096];
  while (const std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = ::pclose(p);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << ": " << readAll(errors);
  return out;
}

// Two workbooks hold the same: every part of them the same bytes but the document's
// properties, which carry the second each was made in.
bool sameWorkbooks(const std::string& a, const std::string& b) {
  writeAll("a.xlsx", a);
  writeAll("b.xlsx", b);
  const std::string command =
      "/usr/bin/python3 -c 'import sys, zipfile\n"
      "a, b = (zipfile.ZipFile(p) for p in sys.argv[1:])\n"
      "names = [n for n in a.namelist() if n != \"docProps/core.xml\"]\n"
      "same = names == [n for n in b.namelist() if n != \"docProps/core.xml\"] and "
      "all(a.read(n) == b.read(n) for n in names)\n"
      "sys.exit(0 if same else 1)' a.xlsx b.xlsx";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Two GeoPackages hold the same: every row of every table, but the time of their last
// change, which each carries as it was made.
bool sameGeoPackages(const std::string& a, const std::string& b) {
  writeAll("a.gpkg", a);
  writeAll("b.gpkg", b);
  const std::string command =
      "/usr/bin/python3 -c 'import sys, sqlite3\n"
      "def rows(p):\n"
      "    db = sqlite3.connect(p)\n"
      "    db.execute(\"UPDATE gpkg_contents SET last_change = 0\")\n"
      "    return [(t, sorted(db.execute(\"SELECT * FROM \" + t).fetchall())) for (t,) in\n"
      "            db.execute(\"SELECT name FROM sqlite_master WHERE type = \" + chr(39) + \"table\" + chr(39) + \" ORDER BY name\")]\n"
      "sys.exit(0 if rows(sys.argv[1]) == rows(sys.argv[2]) else 1)' a.gpkg b.gpkg";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Road {
  const char* how;
  std::string chosen;  // the file the left pane is loaded from
  std::string list;    // its bytes
  bool order;
  std::optional<Conversion> conversion;
  Side side;
  const char* from;  // what --from the batch needs to know the same system; "" for none
};

TEST(BatchDocuments, APanesDocumentsAreTheBatchsExport) {
  const std::string raw = koordel::fixtures::testList();
  const Road roads[] = {
      {"the test list ordered", "TEST_CKChel.txt", raw, true, std::nullopt, Side::Left, ""},
      {"converted to MSK 74-2", "TEST_CKChel.txt", raw, true, Conversion::ToMsk, Side::Right, ""},
      {"converted to the city system", "участок 7_MCK742.txt", koordel::fixtures::testListInMsk(), true,
       Conversion::ToCity, Side::Right, ""},
      // A converted list loaded as it came, its system told by its name.
      {"a converted file loaded", "pts.txt_MCK742.txt", koordel::fixtures::testListInMsk(), false, std::nullopt,
       Side::Left, ""},
      // No tag: the batch is told nothing either, and says the system is not given.
      {"a name with blanks and no tag", "мои точки 2024.txt", raw, true, std::nullopt, Side::Left, ""},
  };
  for (const Road& r : roads) {
    const koordel::roadtest::Folders folders;
    koordel::model::LocalFiles files;
    koordel::engine::BlockEngine engine;
    QuietUser user;
    koordel::model::Window window(files, user, engine);
    koordel::model::PaneDocuments documents(
        window, files, user, [&files](std::string_view name) { return files.scratch(name); },
        koordel::writeCatalogueXlsx, koordel::engine::writeMapFileOf);
    writeAll(r.chosen, r.list);
    window.setChosenName(r.chosen);
    if (r.conversion)
      window.convert(koordel::model::directionOf(*r.conversion));
    else if (r.order)
      window.order();
    else
      window.load();
    const koordel::model::Window::PaneList& list = window.paneList(r.side);
    // The pane's list under the name it goes by, as the batch is given it.
    const std::string given = list.name == list.file ? list.file : "given/" + list.name;
    if (given != list.file) {
      fs::create_directory("given");
      fs::copy_file(list.file, given);
    }
    for (const koordel::model::DocumentItem& item : documents.items())
      for (const FormatEntry* f : item.formats) {
        const std::string output = documents.proposed(r.side, *f);
        // A map needs the list's system; with none known it is told, and nothing saved.
        if (f->made == koordel::model::Made::OnMap && documents.system(r.side).empty()) {
          EXPECT_FALSE(documents.saveChosen(r.side, *f, output)) << r.how << ", " << f->word;
          EXPECT_NE(user.messages.back().find(koordel::model::msg::kMapWithoutSystem), std::string::npos);
          EXPECT_FALSE(fs::exists(output)) << output;
          continue;
        }
        ASSERT_TRUE(documents.saveChosen(r.side, *f, output)) << r.how << ": " << user.messages.back();
        // The window takes any list it shows, as its exports do.
        const std::string batch = batchExport(*f, given, std::string("--no-check ") + r.from);
        if (f->workbook)
          EXPECT_TRUE(sameWorkbooks(readAll(output), batch)) << r.how << ", " << f->word << " as " << output;
        else if (f->binary)
          EXPECT_TRUE(sameGeoPackages(readAll(output), batch)) << r.how << ", " << f->word << " as " << output;
        else
          EXPECT_EQ(readAll(output), batch) << r.how << ", " << f->word << " as " << output;
      }
  }
}

}  // namespace
