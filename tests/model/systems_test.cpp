// The system a list is in, as the map files need it: --from where it is given, else the
// tag its file name carries last, as the direction that converted it appended it.
#include <gtest/gtest.h>

#include <optional>

#include "model/systems.h"

namespace {

using koordel::model::System;

TEST(ListSystem, FromItsNameOrFromTheOption) {
  const struct {
    const char* why;
    const char* name;
    std::optional<System> from;
    std::optional<System> expected;
  } cases[] = {
      {"a list converted to MSK 74-2", "pts.txt_MCK742.txt", std::nullopt, System::Msk},
      {"the test list, in the city system", "TEST_CKChel.txt", std::nullopt, System::City},
      {"a list converted to the city system", "pts.txt_CKChel.txt", std::nullopt, System::City},
      {"converted there and back: the last tag", "pts.txt_MCK742.txt_CKChel.txt", std::nullopt, System::City},
      {"the tag in any case", "plan_mck742.TXT", std::nullopt, System::Msk},
      {"a folder's tag says nothing", "C:\\MCK742\\pts.txt", std::nullopt, std::nullopt},
      {"a name without a tag", "pts.txt", std::nullopt, std::nullopt},
      {"standard input", "", std::nullopt, std::nullopt},
      {"the option for a name without a tag", "pts.txt", System::City, System::City},
      {"the option over the name", "pts.txt_MCK742.txt", System::City, System::City},
  };
  for (const auto& c : cases) EXPECT_EQ(koordel::model::listSystemOf(c.name, c.from), c.expected) << c.why;
}

TEST(ListSystem, WordsAndTheWayFromWgs84) {
  for (const auto& s : koordel::model::systems()) {
    EXPECT_EQ(koordel::model::systemOfWord(s.word), &s);
    EXPECT_EQ(koordel::model::wordOf(s.id), s.word);
    // Every system has its way back from a map, and a direction converts into it.
    ASSERT_NE(koordel::model::conversionFromWgs84(s.id), nullptr) << s.word;
  }
  EXPECT_EQ(koordel::model::systemOfWord(koordel::model::kWgs84Word), nullptr);
  for (const auto& d : koordel::model::directions()) EXPECT_NE(koordel::model::sourceOf(d), koordel::model::targetOf(d));
}

}  // namespace
