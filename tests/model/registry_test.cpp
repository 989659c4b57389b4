// The directions and the formats, each named in one entry, and the window's buttons
// and its state table made of them: every button runs one thing, every entry's button
// is one of the layout's, and the words and suffixes tell the entries apart.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/controls.h"
#include "model/directions.h"
#include "model/formats.h"
#include "model/outputs.h"

namespace {

using koordel::model::Action;
using koordel::model::ControlKind;
using koordel::model::ControlSpec;
using koordel::model::controlNamed;
using koordel::model::controls;

// The button of that name in the layout, or null.
const ControlSpec* buttonNamed(std::string_view name) {
  const ControlSpec* c = controlNamed(name);
  return c && c->kind == ControlKind::Button ? c : nullptr;
}

TEST(Registry, EveryButtonRunsOneThingAndEveryEntrysButtonIsOne) {
  std::set<std::string_view> claimed;
  const auto claim = [&claimed](std::string_view button, const Action& runs) {
    if (button.empty()) return;
    const ControlSpec* c = buttonNamed(button);
    ASSERT_NE(c, nullptr) << button << " is no button of the layout";
    EXPECT_TRUE(claimed.insert(button).second) << button << " claimed twice";
    EXPECT_EQ(c->action, runs) << button;
  };
  for (const auto& d : koordel::model::directions()) claim(d.button, Action::convert(d.id));
  for (const auto& f : koordel::model::formats()) {
    claim(f.leftButton, Action::save(f.id, koordel::model::Side::Left));
    claim(f.rightButton, Action::save(f.id, koordel::model::Side::Right));
  }
  for (const ControlSpec& c : controls()) {
    if (c.kind != ControlKind::Button) continue;
    ASSERT_TRUE(c.action.has_value()) << c.name;
    EXPECT_EQ(koordel::model::controlOf(*c.action), &c) << c.name << " shares its action";
  }
}

TEST(Registry, TheStateTableSetsButtonsOfTheLayout) {
  const Action rows[] = {Action::fileNameChange(), Action::load(), Action::order(),
                         Action::convert(koordel::model::Conversion::ToMsk),
                         Action::convert(koordel::model::Conversion::ToCity)};
  for (const Action& a : rows)
    for (const auto& cell : koordel::model::statesOf(a)) EXPECT_NE(buttonNamed(cell.control), nullptr) << cell.control;
  for (const auto& f : koordel::model::formats())
    for (const auto side : {koordel::model::Side::Left, koordel::model::Side::Right})
      for (const auto& cell : koordel::model::statesOf(Action::save(f.id, side)))
        EXPECT_NE(buttonNamed(cell.control), nullptr) << cell.control;
  // Both conversions leave the same.
  const auto toMsk = koordel::model::statesOf(Action::convert(koordel::model::Conversion::ToMsk));
  const auto toCity = koordel::model::statesOf(Action::convert(koordel::model::Conversion::ToCity));
  EXPECT_EQ(toMsk.data(), toCity.data());
}

TEST(Registry, WordsAndSuffixesTellTheEntriesApart) {
  std::set<std::string_view> words, suffixes;
  for (const auto& d : koordel::model::directions()) {
    EXPECT_TRUE(words.insert(d.word).second) << d.word;
    EXPECT_TRUE(suffixes.insert(d.suffix).second) << d.suffix;
    EXPECT_EQ(koordel::model::directionOfWord(d.word), &d);
    EXPECT_EQ(&koordel::model::directionOf(d.id), &d);
  }
  words.clear();
  for (const auto& f : koordel::model::formats()) {
    EXPECT_TRUE(words.insert(f.word).second) << f.word;
    EXPECT_TRUE(suffixes.insert(f.suffix).second) << "'" << f.suffix << "'";
    EXPECT_EQ(koordel::model::formatOfWord(f.word), &f);
    EXPECT_EQ(&koordel::model::entryOf(f.id), &f);
    EXPECT_EQ(f.made == koordel::model::Made::ListExport, f.writer.has_value()) << f.word;
  }
  EXPECT_EQ(koordel::model::directionOfWord("msk1"), nullptr);
  EXPECT_EQ(koordel::model::formatOfWord("CSV"), nullptr);
}

// The window saves what its buttons save, and only that: a document or a workbook under
// a button would be a button that fails. A document says which one it is, and the
// workbooks are marked, so that the batch keeps them off a terminal and refuses them
// where the library is missing.
TEST(Registry, DocumentsAndWorkbooksAreMarked) {
  using koordel::model::Made;
  for (const auto& f : koordel::model::formats()) {
    const bool windowMakesIt = f.made == Made::PaneText || f.made == Made::ListExport;
    if (!windowMakesIt) {
      EXPECT_EQ(f.leftButton, "") << f.word;
      EXPECT_EQ(f.rightButton, "") << f.word;
    }
    EXPECT_EQ(f.made == Made::Document, f.document.has_value()) << f.word;
    const bool workbook = f.made == Made::Workbook || f.document == koordel::Document::CatalogueWorkbook;
    EXPECT_EQ(f.workbook, workbook) << f.word;
  }
  std::vector<std::string_view> words;
  for (const auto* f : koordel::model::documents()) words.push_back(f->word);
  EXPECT_EQ(words, (std::vector<std::string_view>{"catalogue", "catalogue-csv", "catalogue-xlsx", "scheme"}));
}

// A converted list is in the system its direction converts into, and its name's tag,
// which the conversion appended, says so: a document of it names that system.
TEST(Registry, TheSystemsOfTheDirectionsPairUp) {
  for (const auto& d : koordel::model::directions()) {
    ASSERT_FALSE(d.fromSystem.empty()) << d.word;
    ASSERT_FALSE(d.intoSystem.empty()) << d.word;
    EXPECT_NE(d.fromSystem, d.intoSystem) << d.word;
    EXPECT_EQ(koordel::model::systemOfWord(d.word), d.intoSystem) << d.word;
    const koordel::model::Direction* back = koordel::model::conversionFor("pts.txt" + std::string(d.suffix));
    ASSERT_NE(back, nullptr) << d.word;
    EXPECT_EQ(back->fromSystem, d.intoSystem) << d.word;
    EXPECT_EQ(back->intoSystem, d.fromSystem) << d.word;
  }
  EXPECT_EQ(koordel::model::systemOfWord("moon"), std::nullopt);
}

}  // namespace
