// The system a list is in, for the documents and the map files alike: the tag its file
// name carries last, as the direction that converted it appended it, else --from; the
// two must not tell different systems.
#include <gtest/gtest.h>

#include <string_view>

#include "model/systems.h"

namespace {

using koordel::model::Conversion;
using koordel::model::directionOf;

TEST(ListSystem, FromItsNameOrFromTheOption) {
  // Both names are taken from the direction table, so the rows hold whatever the systems are
  // called there.
  const std::string_view msk = directionOf(Conversion::ToMsk).intoSystem;
  const std::string_view city = directionOf(Conversion::ToCity).intoSystem;
  const struct {
    const char* why;
    const char* name;
    // Empty when no option is given; likewise an empty `expected` means that no system is known.
    std::string_view from;
    std::string_view expected;
    // True only when the name and the option both tell a system and the two differ. The name's
    // system is still the one returned: "pts.txt_MCK742.txt" with the city option gives MSK and a
    // clash.
    bool clash;
  } cases[] = {
      {"a list converted to MSK 74-2", "pts.txt_MCK742.txt", {}, msk, false},
      {"the test list, in the city system", "TEST_CKChel.txt", {}, city, false},
      {"a list converted to the city system", "pts.txt_CKChel.txt", {}, city, false},
      {"converted there and back: the last tag", "pts.txt_MCK742.txt_CKChel.txt", {}, city, false},
      {"the tag in any case", "plan_mck742.TXT", {}, msk, false},
      {"a folder's tag says nothing", "C:\\MCK742\\pts.txt", {}, {}, false},
      {"a name without a tag", "pts.txt", {}, {}, false},
      {"standard input", "", {}, {}, false},
      {"standard input by its dash", "-", city, city, false},
      {"the option for a name without a tag", "pts.txt", city, city, false},
      {"the option agreeing with the name", "pts.txt_MCK742.txt", msk, msk, false},
      {"the option against the name", "pts.txt_MCK742.txt", city, msk, true},
  };
  for (const auto& c : cases) {
    const koordel::model::ListSystem s = koordel::model::listSystemOf(c.name, c.from);
    EXPECT_EQ(s.system, c.expected) << c.why;
    EXPECT_EQ(s.clash, c.clash) << c.why;
  }
}

// Walks the whole table, so a direction added without its help text or its way from WGS 84 fails
// here under its own word.
TEST(ListSystem, EverySystemHasItsDirectionAndItsWayFromWgs84) {
  for (const auto& d : koordel::model::directions()) {
    // Addresses are compared, so the lookup must return the table's own entry, and two directions
    // into one system would fail. The loop variable has to stay a reference for this: a copy would
    // have another address.
    EXPECT_EQ(koordel::model::directionInto(d.intoSystem), &d) << d.word;
    EXPECT_FALSE(d.intoHelp.empty()) << d.word;
    const koordel::model::FromWgs84* way = koordel::model::conversionFromWgs84(d);
    // An assertion that stops the test, because the next line reads through the pointer.
    ASSERT_NE(way, nullptr) << d.word;
    EXPECT_EQ(way->like, d.id);
  }
  // No direction leads into WGS 84, so neither its name nor an empty one finds an entry, and its
  // word names no system a list could be in.
  EXPECT_EQ(koordel::model::directionInto(""), nullptr);
  EXPECT_EQ(koordel::model::directionInto("WGS 84"), nullptr);
  EXPECT_EQ(koordel::model::systemOfWord(koordel::model::kWgs84Word), std::nullopt);
}

}  // namespace
