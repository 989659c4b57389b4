// Where the keyboard focus goes after a press: along the road, never onto TEST or EXIT
// by accident, with the states the control-state table really leaves.
#include "model/controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using koordel::model::Action;
using koordel::model::ButtonStates;
using koordel::model::focusAfter;
using koordel::model::kStatefulButtons;
using koordel::model::StateRow;

struct FocusCase {
  const char* fault;             // what goes wrong when this row fails
  std::vector<StateRow> road;    // the rows applied since the window opened
  Action had;                    // the button pressed, with the focus
  const char* expected;          // the control that has the focus afterwards
  const char* chosen = "";       // the top field's name of the list
};

const StateRow kOrdered[] = {StateRow::FileNameChange, StateRow::Load, StateRow::Order};

std::vector<StateRow> ordered(std::vector<StateRow> more) {
  std::vector<StateRow> road(std::begin(kOrdered), std::end(kOrdered));
  road.insert(road.end(), more.begin(), more.end());
  return road;
}

const FocusCase kFocusCases[] = {
    {"a conversion to MSK hands Space on to TEST", ordered({StateRow::Conversion}), Action::ToMsk, "Button4"},
    {"a conversion to the city system hands Space on to TEST", ordered({StateRow::Conversion}), Action::ToCity,
     "Button4"},
    {"the next one in tab order is skipped for the road's own order",
     ordered({StateRow::Conversion, StateRow::SaveTxt, StateRow::FileNameChange, StateRow::Order,
              StateRow::Conversion}),
     Action::ToMsk, "Button12"},
    {"the left CSV does not hand on to the left DXF next to it", ordered({StateRow::LeftCsv}), Action::LeftCsv,
     "Button11"},
    {"the last button in tab order does not wrap round to the first",
     ordered({StateRow::Conversion, StateRow::SaveTxt, StateRow::Akt}), Action::Akt, "Button6"},
    {"the left DXF does not wrap round past the disabled first buttons",
     ordered({StateRow::LeftCsv, StateRow::LeftDxf}), Action::LeftDxf, "Button3"},
    {"the right CSV does not hand on to the right DXF", ordered({StateRow::Conversion, StateRow::SaveTxt,
                                                                  StateRow::RightCsv}),
     Action::RightCsv, "Button7"},
    {"the AKT button left enabled is not found past TEST and EXIT",
     ordered({StateRow::Conversion, StateRow::SaveTxt, StateRow::RightCsv, StateRow::RightDxf}), Action::RightDxf,
     "Button12"},
    {"the end of the road hands Space on to TEST",
     ordered({StateRow::Conversion, StateRow::SaveTxt, StateRow::Akt, StateRow::RightCsv, StateRow::RightDxf}),
     Action::RightDxf, "FileNameEdit1"},
    {"a button that stays enabled loses the focus", ordered({}), Action::Order, "Button2"},
    {"loading moves the focus off its own button", {StateRow::FileNameChange, StateRow::Load}, Action::Load,
     "Button1"},
    {"the test list, in the city system, is handed on to the conversion into it",
     ordered({StateRow::LeftCsv, StateRow::LeftDxf}), Action::LeftDxf, "Button5", "TEST_CKChel.txt"},
    {"a list in MSK 74-2 is handed on to the conversion into MSK",
     ordered({StateRow::LeftCsv, StateRow::LeftDxf}), Action::LeftDxf, "Button3", "/data/obj_MCK742.txt"},
    {"a name without a system's tag does not go to the first conversion in tab order",
     ordered({StateRow::LeftCsv, StateRow::LeftDxf}), Action::LeftDxf, "Button3", "/data/pts.txt"},
    {"the left DXF straight after ordering skips the city list's conversion",
     ordered({StateRow::LeftDxf}), Action::LeftDxf, "Button5", "TEST_CKChel.txt"},
    {"the name of the list moves the focus off a button that stays enabled", ordered({}), Action::ToCity,
     "Button3", "TEST_CKChel.txt"},
    {"the list's system sends the road on past the next enabled button",
     ordered({StateRow::LeftCsv}), Action::LeftCsv, "Button11", "TEST_CKChel.txt"},
    {"TEST gives its focus away", {}, Action::TestList, "Button8"},
    {"EXIT gives its focus away", {}, Action::Exit, "Button9"},
};

TEST(FocusAfter, FollowsTheRoad) {
  for (const FocusCase& c : kFocusCases) {
    ButtonStates states;
    for (StateRow row : c.road) states.apply(row);
    EXPECT_EQ(std::string(focusAfter(c.had, states, c.chosen).name), c.expected) << c.fault;
  }
}

// With both conversions enabled, the one after the pressed button in tab order is not
// always the city's: the list's name decides either way, and only between the two.
TEST(FocusAfter, TheListsSystemChoosesBetweenTheConversionsOnly) {
  struct Case {
    const char* fault;
    Action had;
    std::vector<Action> enabled;
    const char* chosen;
    const char* expected;
  };
  const Case cases[] = {
      {"an MSK list goes on to the conversion into MSK", Action::SaveTxt, {Action::ToCity, Action::ToMsk},
       "obj_MCK742.txt", "Button3"},
      {"a list without a tag does not go on in tab order", Action::SaveTxt, {Action::ToCity, Action::ToMsk},
       "obj.txt", "Button5"},
      {"a city list is sent to a disabled conversion", Action::SaveTxt, {Action::ToCity}, "TEST_CKChel.txt",
       "Button3"},
      {"the list's name passes over the next step of the road", Action::SaveTxt, {Action::RightCsv, Action::ToCity},
       "obj_MCK742.txt", "Button6"},
  };
  for (const Case& c : cases) {
    const auto enabled = [&c](Action a) { return std::find(c.enabled.begin(), c.enabled.end(), a) != c.enabled.end(); };
    EXPECT_EQ(std::string(focusAfter(c.had, enabled, c.chosen).name), c.expected) << c.fault;
  }
}

// Every combination of the road's buttons: the focus lands on an enabled button of the
// road, or on the top field when there is none; never on TEST or EXIT from elsewhere.
TEST(FocusAfter, NeverLandsOnTestOrExitNorOnADisabledButton) {
  constexpr unsigned kCombinations = 1u << kStatefulButtons.size();
  for (unsigned bits = 0; bits < kCombinations; ++bits) {
    const auto enabled = [bits](Action a) {
      if (a == Action::TestList || a == Action::Exit) return true;
      for (std::size_t i = 0; i < kStatefulButtons.size(); ++i)
        if (kStatefulButtons[i] == a) return ((bits >> i) & 1u) != 0;
      return false;
    };
    for (Action had : kStatefulButtons) {
      const auto& to = focusAfter(had, enabled);
      SCOPED_TRACE("states " + std::to_string(bits) + ", from " + std::string(koordel::model::controlOf(had).name));
      if (bits == 0) {
        EXPECT_EQ(std::string(to.name), "FileNameEdit1");
        continue;
      }
      ASSERT_TRUE(to.action.has_value());
      EXPECT_NE(*to.action, Action::TestList);
      EXPECT_NE(*to.action, Action::Exit);
      EXPECT_TRUE(enabled(*to.action));
      if (enabled(had)) {
        EXPECT_EQ(*to.action, had);
      }
    }
  }
}

}  // namespace
