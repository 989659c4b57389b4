// The documents that each pane's context menu saves: the items and file types made of
// the format registry, the names proposed beside the list, the coordinate system a
// pane's list is in, and the saving itself with real files along the window's road.
#include "model/pane_documents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "model/local_files.h"
#include "model/messages.h"
#include "support/test_lists.h"
#include "folders.h"

namespace {

using koordel::model::Conversion;
using koordel::model::DocumentItem;
using koordel::model::Format;
using koordel::model::FormatEntry;
using koordel::model::Side;
using koordel::model::Window;
using koordel::model::entryOf;
using koordel::roadtest::Folders;
using koordel::roadtest::readAll;
using koordel::roadtest::writeAll;
namespace msg = koordel::model::msg;
namespace fs = std::filesystem;

std::vector<Format> formatsOf(const DocumentItem& item) {
  std::vector<Format> ids;
  for (const FormatEntry* f : item.formats) ids.push_back(f->id);
  return ids;
}

TEST(PaneDocumentMenu, ItemsComeFromTheRegistryInItsOrder) {
  const std::vector<DocumentItem> items = koordel::model::documentItems(true);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].caption, msg::kMenuCatalogue);
  EXPECT_EQ(formatsOf(items[0]), (std::vector{Format::Catalogue, Format::CatalogueCsv, Format::CatalogueXlsx}));
  EXPECT_EQ(items[1].caption, msg::kMenuScheme);
  EXPECT_EQ(formatsOf(items[1]), (std::vector{Format::Scheme}));
  // Where no workbook can be made, the catalogue is offered as text and CSV.
  const std::vector<DocumentItem> plain = koordel::model::documentItems(false);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(formatsOf(plain[0]), (std::vector{Format::Catalogue, Format::CatalogueCsv}));
  // Where PROJ is, the map files follow, as one item.
  const std::vector<DocumentItem> maps = koordel::model::documentItems(true, true);
  ASSERT_EQ(maps.size(), 3u);
  EXPECT_EQ(maps[2].caption, msg::kMenuMap);
  EXPECT_EQ(formatsOf(maps[2]), (std::vector{Format::Kml, Format::GeoJson, Format::Gpkg}));
}

// Every format in a menu can be offered by a save dialog and made by the documents'
// writers; one without a caption is in no menu.
TEST(PaneDocumentMenu, EveryOfferedFormatHasWhatTheDialogShows) {
  std::size_t offered = 0;
  for (const DocumentItem& item : koordel::model::documentItems(true, true))
    for (const FormatEntry* f : item.formats) {
      ++offered;
      // A document of the plot, or a map file; a document's name says what it is, a map
      // file's its extension.
      const bool onMap = f->made == koordel::model::Made::OnMap;
      EXPECT_TRUE(f->document.has_value() || onMap) << f->word;
      EXPECT_TRUE(f->menuEnding.starts_with(onMap ? '.' : '_')) << f->word;
      EXPECT_TRUE(f->pattern.starts_with("*.")) << f->word;
      EXPECT_TRUE(f->menuEnding.ends_with(f->pattern.substr(1))) << f->word;
      EXPECT_NE(std::string_view(f->fileType).find(f->pattern), std::string_view::npos) << f->word;
    }
  std::size_t captioned = 0;
  for (const FormatEntry& f : koordel::model::formats()) captioned += f.menuCaption.empty() ? 0u : 1u;
  EXPECT_EQ(offered, captioned);
}

TEST(PaneDocumentMenu, ProposesTheNameBesideTheList) {
  struct Case {
    const char* list;
    Format format;
    const char* proposed;
  };
  const Case cases[] = {
      {"pts.txt", Format::Catalogue, "pts_catalogue.txt"},
      {"pts.txt", Format::CatalogueCsv, "pts_catalogue.csv"},
      {"pts.txt", Format::CatalogueXlsx, "pts_catalogue.xlsx"},
      {"pts.txt", Format::Scheme, "pts_scheme.svg"},
      // A converted list keeps the name it was made of.
      {"pts.txt_MCK742.txt", Format::Catalogue, "pts.txt_MCK742_catalogue.txt"},
      {"NAME_MCK742.txt", Format::Scheme, "NAME_MCK742_scheme.svg"},
      {"/home/geo/Участок 12/точки съёмки.txt", Format::Catalogue, "/home/geo/Участок 12/точки съёмки_catalogue.txt"},
      {"C:\\Съёмка 2024\\участок.TXT_CKChel.txt", Format::Scheme, "C:\\Съёмка 2024\\участок.TXT_CKChel_scheme.svg"},
      // A dot in a folder is no extension of the file, nor is the dot that begins a name.
      {"v1.2/pts", Format::Catalogue, "v1.2/pts_catalogue.txt"},
      {"C:\\v1.2\\pts", Format::Catalogue, "C:\\v1.2\\pts_catalogue.txt"},
      {".points", Format::Catalogue, ".points_catalogue.txt"},
      {"pts", Format::CatalogueCsv, "pts_catalogue.csv"},
      // No name to go by.
      {"", Format::Catalogue, "catalogue.txt"},
      {"data/", Format::Scheme, "data/scheme.svg"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(koordel::model::proposedName(c.list, entryOf(c.format)), c.proposed) << c.list;
}

TEST(PaneDocumentMenu, TheChosenNameOrTypeDecidesTheFormat) {
  const DocumentItem catalogue = koordel::model::documentItems(true).at(0);
  struct Case {
    const char* chosen;
    std::size_t type;
    Format format;
  };
  const Case cases[] = {
      {"a.txt", 0, Format::Catalogue},       {"a.csv", 0, Format::CatalogueCsv},
      {"a.XLSX", 1, Format::CatalogueXlsx},  {"a", 1, Format::CatalogueCsv},
      {"a.svg", 2, Format::CatalogueXlsx},   {"a.dat", 7, Format::Catalogue},
      {"каталог.Csv", 0, Format::CatalogueCsv},
  };
  for (const Case& c : cases)
    EXPECT_EQ(koordel::model::chosenFormat(catalogue, c.chosen, c.type).id, c.format) << c.chosen;
}

TEST(PaneDocumentMenu, TheSystemOfAPanesList) {
  const std::string msk = "МСК-74, зона 2", city = "СК г. Челябинска";
  struct Case {
    Side side;
    const char* name;
    std::optional<Conversion> last;
    std::string system;
  };
  const Case cases[] = {
      {Side::Left, "pts.txt", std::nullopt, ""},
      {Side::Left, "pts_MCK742.txt", std::nullopt, msk},
      {Side::Left, "TEST_CKChel.txt", std::nullopt, city},
      {Side::Left, "dir_MCK742/pts.txt", std::nullopt, ""},
      // The left pane's list is not the conversion's.
      {Side::Left, "pts_ckchel.txt", Conversion::ToMsk, city},
      // The right pane's is: the last conversion's, whatever the name tells.
      {Side::Right, "TEST_CKChel.txt_MCK742.txt", Conversion::ToMsk, msk},
      {Side::Right, "pts_MCK742.txt_CKChel.txt", Conversion::ToCity, city},
      {Side::Right, "pts.txt", Conversion::ToCity, city},
      {Side::Right, "pts_MCK742.txt", std::nullopt, msk},
      {Side::Right, "", std::nullopt, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(koordel::model::paneSystem(c.side, {"list", c.name}, c.last), c.system) << c.name;
}

class RecordingUser : public koordel::model::User {
 public:
  std::vector<std::string> messages;
  std::vector<std::string> opened;
  int busyNow = 0;
  void message(const std::string& text) override { messages.push_back(text); }
  bool errorBox(const std::string& message) override {
    messages.push_back("error box: " + message);
    return true;
  }
  void focusFileName() override {}
  void busy(bool on) override { busyNow += on ? 1 : -1; }
  std::string typedText(Side) override { return {}; }
  void endProgram(int) override {}
  void openFile(const std::string& file) override { opened.push_back(file); }
};

// The window's road with real files in a folder of the test's own.
class PaneDocumentSaving : public testing::Test {
 protected:
  Folders folders;
  koordel::model::LocalFiles files;
  koordel::engine::BlockEngine engine;
  RecordingUser user;
  Window window{files, user, engine};
  std::string workbookWritten;  // the scratch file the fake workbook went to
  bool workbookFails = false;
  koordel::model::PaneDocuments documents{
      window, files, user, [this](std::string_view name) { return files.scratch(name); },
      [this](const koordel::survey::Catalogue& c, const koordel::DocumentOptions& o, const std::string& path,
             const std::string& tmpdir) {
        if (workbookFails) throw std::runtime_error("libxlsxwriter: out of memory");
        EXPECT_TRUE(fs::is_directory(tmpdir));
        workbookWritten = path;
        writeAll(path, "PK book of " + std::to_string(c.points.size()) + " points in " + o.system);
      }};

  // The test list converted to MSK 74-2: the right pane's list.
  void convertTestList() {
    window.writeTestList();
    window.setChosenName(koordel::model::kTestList);
    window.convert(koordel::model::directionOf(Conversion::ToMsk));
  }
  static std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
  }
};

TEST_F(PaneDocumentSaving, APaneWithoutAListSavesNothing) {
  EXPECT_FALSE(documents.saveChosen(Side::Right, entryOf(Format::Catalogue), "c.txt"));
  EXPECT_EQ(user.messages, std::vector<std::string>{msg::kNoListForDocument});
  EXPECT_FALSE(fs::exists("c.txt"));
}

TEST_F(PaneDocumentSaving, EachPaneNamesItsListAndItsSystem) {
  convertTestList();
  user.messages.clear();
  EXPECT_EQ(documents.proposed(Side::Left, entryOf(Format::Catalogue)), "TEST_CKChel_catalogue.txt");
  EXPECT_EQ(documents.proposed(Side::Right, entryOf(Format::Scheme)), "TEST_CKChel.txt_MCK742_scheme.svg");
  ASSERT_TRUE(documents.saveChosen(Side::Left, entryOf(Format::Catalogue), "left.txt"));
  ASSERT_TRUE(documents.saveChosen(Side::Right, entryOf(Format::Catalogue), "right.txt"));
  const std::vector<std::string> left = linesOf(readAll("left.txt")), right = linesOf(readAll("right.txt"));
  ASSERT_GE(left.size(), 3u);
  ASSERT_GE(right.size(), 3u);
  EXPECT_EQ(left[1], "Файл: TEST_CKChel.txt");
  EXPECT_EQ(left[2], "Система координат: СК г. Челябинска");
  EXPECT_EQ(right[1], "Файл: TEST_CKChel.txt_MCK742.txt");
  EXPECT_EQ(right[2], "Система координат: МСК-74, зона 2");
  EXPECT_EQ(user.messages, (std::vector<std::string>{std::string(msg::kSeeFile) + "left.txt",
                                                     std::string(msg::kSeeFile) + "right.txt"}));
  EXPECT_TRUE(user.opened.empty());
  EXPECT_EQ(user.busyNow, 0);
}

// A list whose name tells no system: the document says it is not given.
TEST_F(PaneDocumentSaving, AListOfNoKnownSystemSaysSo) {
  // The names as the window gives them, UTF-8 on every system.
  writeAll(fs::path(u8"участок 7.txt"), koordel::fixtures::testList());
  window.setChosenName("участок 7.txt");
  window.order();
  ASSERT_TRUE(documents.saveChosen(Side::Left, entryOf(Format::CatalogueCsv), "участок 7_catalogue.csv"));
  const std::string csv = readAll(fs::path(u8"участок 7_catalogue.csv"));
  EXPECT_NE(csv.find("Файл;участок 7.txt\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("Система координат;не указана\r\n"), std::string::npos) << csv;
}

TEST_F(PaneDocumentSaving, TheSchemeIsOpenedOnceSaved) {
  convertTestList();
  ASSERT_TRUE(documents.saveChosen(Side::Right, entryOf(Format::Scheme), "s.svg"));
  EXPECT_EQ(user.opened, std::vector<std::string>{"s.svg"});
  const std::string svg = readAll("s.svg");
  EXPECT_TRUE(svg.starts_with("<?xml")) << svg.substr(0, 80);
  EXPECT_NE(svg.find("МСК-74, зона 2"), std::string::npos);
}

TEST_F(PaneDocumentSaving, TheWorkbookGoesThroughAScratchFile) {
  convertTestList();
  ASSERT_TRUE(documents.saveChosen(Side::Right, entryOf(Format::CatalogueXlsx), "book.xlsx"));
  EXPECT_EQ(readAll("book.xlsx"), "PK book of 4 points in МСК-74, зона 2");
  EXPECT_FALSE(workbookWritten.empty());
  EXPECT_FALSE(fs::exists(workbookWritten));
}

// A failure leaves the file as it was, or no file, and says why in the user's words.
TEST_F(PaneDocumentSaving, AFailureLeavesNoFileAndSaysWhy) {
  convertTestList();
  EXPECT_FALSE(documents.saveChosen(Side::Right, entryOf(Format::Catalogue), "no such folder/c.txt"));
  EXPECT_FALSE(fs::exists("no such folder"));
  EXPECT_EQ(user.messages.back(), msg::documentNotSaved("no such folder/c.txt", "нет такой папки"));

  writeAll("book.xlsx", "the user's old book");
  workbookFails = true;
  EXPECT_FALSE(documents.saveChosen(Side::Right, entryOf(Format::CatalogueXlsx), "book.xlsx"));
  EXPECT_EQ(readAll("book.xlsx"), "the user's old book");
  EXPECT_EQ(user.messages.back(), msg::documentNotSaved("book.xlsx", msg::kWorkbookNotWritten));

  // A list whose number does not read: the catalogue in place stays as it was.
  writeAll("bad.txt", koordel::fixtures::crlf({"2", "1       1000.000 2000.000 0", "2       10x0.000 2000.000 0"}));
  writeAll("bad_catalogue.txt", "the old catalogue");
  window.setChosenName("bad.txt");
  window.load();
  EXPECT_FALSE(documents.saveChosen(Side::Left, entryOf(Format::Catalogue), "bad_catalogue.txt"));
  EXPECT_EQ(readAll("bad_catalogue.txt"), "the old catalogue");
  EXPECT_TRUE(user.messages.back().starts_with("Файл bad_catalogue.txt не сохранён: в строке 3 списка не читается "
                                               "число"))
      << user.messages.back();
  EXPECT_EQ(user.busyNow, 0);
}

}  // namespace
