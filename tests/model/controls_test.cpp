// Where the keyboard focus goes after a press: along the road, never onto TEST or EXIT
// by accident, with the states the control-state table really leaves.
#include "model/controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using koordel::model::Action;
using koordel::model::Conversion;
using koordel::model::Format;
using koordel::model::Side;
using koordel::model::ButtonStates;
using koordel::model::focusAfter;

// The rows of the state table by the action that applies them.
const Action kChange = Action::fileNameChange();
const Action kLoad = Action::load();
const Action kOrder = Action::order();
const Action kConversion = Action::convert(Conversion::ToMsk);
const Action kSaveTxt = Action::save(Format::Txt, Side::Right);
const Action kLeftCsv = Action::save(Format::Csv, Side::Left);
const Action kLeftDxf = Action::save(Format::Dxf, Side::Left);
const Action kAkt = Action::save(Format::Akt, Side::Right);
const Action kRightCsv = Action::save(Format::Csv, Side::Right);
const Action kRightDxf = Action::save(Format::Dxf, Side::Right);

// The road's buttons, those whose states the table sets.
std::vector<Action> roadButtons() {
  std::vector<Action> all;
  for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6", "Button7", "Button10",
                           "Button11", "Button12"})
    all.push_back(*koordel::model::controlNamed(name)->action);
  return all;
}

struct FocusCase {
  const char* fault;             // what goes wrong when this row fails
  std::vector<Action> road;      // the actions applied since the window opened
  Action had;                    // the button pressed, with the focus
  const char* expected;          // the control that has the focus afterwards
  const char* chosen = "";       // the top field's name of the list
};

const Action kOrdered[] = {kChange, kLoad, kOrder};

std::vector<Action> ordered(std::vector<Action> more) {
  std::vector<Action> road(std::begin(kOrdered), std::end(kOrdered));
  road.insert(road.end(), more.begin(), more.end());
  return road;
}

const FocusCase kFocusCases[] = {
    {"a conversion to MSK hands Space on to TEST", ordered({kConversion}), Action::convert(Conversion::ToMsk), "Button4"},
    {"a conversion to the city system hands Space on to TEST", ordered({kConversion}), Action::convert(Conversion::ToCity),
     "Button4"},
    {"the next one in tab order is skipped for the road's own order",
     ordered({kConversion, kSaveTxt, kChange, kOrder,
              kConversion}),
     Action::convert(Conversion::ToMsk), "Button12"},
    {"the left CSV does not hand on to the left DXF next to it", ordered({kLeftCsv}), Action::save(Format::Csv, Side::Left),
     "Button11"},
    {"the last button in tab order does not wrap round to the first",
     ordered({kConversion, kSaveTxt, kAkt}), Action::save(Format::Akt, Side::Right), "Button6"},
    {"the left DXF does not wrap round past the disabled first buttons",
     ordered({kLeftCsv, kLeftDxf}), Action::save(Format::Dxf, Side::Left), "Button3"},
    {"the right CSV does not hand on to the right DXF", ordered({kConversion, kSaveTxt,
                                                                  kRightCsv}),
     Action::save(Format::Csv, Side::Right), "Button7"},
    {"the AKT button left enabled is not found past TEST and EXIT",
     ordered({kConversion, kSaveTxt, kRightCsv, kRightDxf}), Action::save(Format::Dxf, Side::Right),
     "Button12"},
    {"the end of the road hands Space on to TEST",
     ordered({kConversion, kSaveTxt, kAkt, kRightCsv, kRightDxf}),
     Action::save(Format::Dxf, Side::Right), "FileNameEdit1"},
    {"a button that stays enabled loses the focus", ordered({}), Action::order(), "Button2"},
    {"loading moves the focus off its own button", {kChange, kLoad}, Action::load(),
     "Button1"},
    {"the test list, in the city system, is handed on to the conversion into it",
     ordered({kLeftCsv, kLeftDxf}), Action::save(Format::Dxf, Side::Left), "Button5", "TEST_CKChel.txt"},
    {"a list in MSK 74-2 is handed on to the conversion into MSK",
     ordered({kLeftCsv, kLeftDxf}), Action::save(Format::Dxf, Side::Left), "Button3", "/data/obj_MCK742.txt"},
    {"a name without a system's tag does not go to the first conversion in tab order",
     ordered({kLeftCsv, kLeftDxf}), Action::save(Format::Dxf, Side::Left), "Button3", "/data/pts.txt"},
    {"the left DXF straight after ordering skips the city list's conversion",
     ordered({kLeftDxf}), Action::save(Format::Dxf, Side::Left), "Button5", "TEST_CKChel.txt"},
    {"the name of the list moves the focus off a button that stays enabled", ordered({}), Action::convert(Conversion::ToCity),
     "Button3", "TEST_CKChel.txt"},
    {"the list's system sends the road on past the next enabled button",
     ordered({kLeftCsv}), Action::save(Format::Csv, Side::Left), "Button11", "TEST_CKChel.txt"},
    {"TEST gives its focus away", {}, Action::testList(), "Button8"},
    {"EXIT gives its focus away", {}, Action::exit(), "Button9"},
};

TEST(FocusAfter, FollowsTheRoad) {
  for (const FocusCase& c : kFocusCases) {
    ButtonStates states;
    for (const Action& row : c.road) states.apply(row);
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
      {"an MSK list goes on to the conversion into MSK", Action::save(Format::Txt, Side::Right), {Action::convert(Conversion::ToCity), Action::convert(Conversion::ToMsk)},
       "obj_MCK742.txt", "Button3"},
      {"a list without a tag does not go on in tab order", Action::save(Format::Txt, Side::Right), {Action::convert(Conversion::ToCity), Action::convert(Conversion::ToMsk)},
       "obj.txt", "Button5"},
      {"a city list is sent to a disabled conversion", Action::save(Format::Txt, Side::Right), {Action::convert(Conversion::ToCity)}, "TEST_CKChel.txt",
       "Button3"},
      {"the list's name passes over the next step of the road", Action::save(Format::Txt, Side::Right), {Action::save(Format::Csv, Side::Right), Action::convert(Conversion::ToCity)},
       "obj_MCK742.txt", "Button6"},
  };
  for (const Case& c : cases) {
    const auto enabled = [&c](const Action& a) { return std::find(c.enabled.begin(), c.enabled.end(), a) != c.enabled.end(); };
    EXPECT_EQ(std::string(focusAfter(c.had, enabled, c.chosen).name), c.expected) << c.fault;
  }
}

// Every combination of the road's buttons: the focus lands on an enabled button of the
// road, or on the top field when there is none; never on TEST or EXIT from elsewhere.
TEST(FocusAfter, NeverLandsOnTestOrExitNorOnADisabledButton) {
  const std::vector<Action> road = roadButtons();
  const unsigned combinations = 1u << road.size();
  for (unsigned bits = 0; bits < combinations; ++bits) {
    const auto enabled = [bits, &road](const Action& a) {
      if (a == Action::testList() || a == Action::exit()) return true;
      for (std::size_t i = 0; i < road.size(); ++i)
        if (road[i] == a) return ((bits >> i) & 1u) != 0;
      return false;
    };
    for (const Action& had : road) {
      const auto& to = focusAfter(had, enabled);
      SCOPED_TRACE("states " + std::to_string(bits) + ", from " + std::string(koordel::model::controlOf(had)->name));
      if (bits == 0) {
        EXPECT_EQ(std::string(to.name), "FileNameEdit1");
        continue;
      }
      ASSERT_TRUE(to.action.has_value());
      EXPECT_NE(*to.action, Action::testList());
      EXPECT_NE(*to.action, Action::exit());
      EXPECT_TRUE(enabled(*to.action));
      if (enabled(had)) {
        EXPECT_EQ(*to.action, had);
      }
    }
  }
}

}  // namespace
