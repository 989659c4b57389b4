#pragma once
// The window as data: its controls with their places, captions and start states in the
// order of their tab stops, and the control-state table, which says what each action
// leaves on the buttons. The Qt window and the Win32 window build their widgets from
// this and show the states; they decide none of them.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>
#include <string_view>

#include "model/directions.h"
#include "model/formats.h"

namespace koordel::model {

// The two sides of the window: the input side (left pane, top field) and the converted
// side (right pane, bottom field).
enum class Side { Left, Right };

// What a button runs, or the change of the top field: loading, ordering, a conversion
// in one of the directions, saving a pane's list in one of the formats, the test list,
// EXIT. Which button runs which conversion or saving is the directions' and the
// formats' entries to say.
struct Action {
  enum class Kind { FileNameChange, Load, Order, Convert, Save, TestList, Exit };
  Kind kind = Kind::Load;
  Conversion conversion = Conversion::ToCity;  // of Convert
  Format format = Format::Txt;                 // of Save
  Side side = Side::Left;                      // of Save: the pane whose list is saved

  static constexpr Action fileNameChange() { return {Kind::FileNameChange}; }
  static constexpr Action load() { return {Kind::Load}; }
  static constexpr Action order() { return {Kind::Order}; }
  static constexpr Action convert(Conversion c) { return {Kind::Convert, c}; }
  static constexpr Action save(Format f, Side s) { return {Kind::Save, Conversion::ToCity, f, s}; }
  static constexpr Action testList() { return {Kind::TestList}; }
  static constexpr Action exit() { return {Kind::Exit}; }
  friend constexpr bool operator==(const Action&, const Action&) = default;
};

enum class ControlKind { FileName, Button, Pane, Label };

// Fonts the layout asks for beyond the window's default one.
enum class Font {
  Default,
  Fixed11,  // "Lucida Console", 11 pixels, fixed pitch
  Fixed16,  // "Lucida Console", 16 pixels, fixed pitch
};

struct ControlSpec {
  std::string_view name;  // the control's name, also its name for accessibility and tests
  ControlKind kind;
  int x, y, width, height;
  std::string_view caption;      // UTF-8; empty for panes and fields
  bool enabled;                  // at start
  std::optional<Action> action;  // what a click runs (buttons)
  std::optional<Side> side;      // which pane or field (panes, fields)
  Font font = Font::Default;
  bool red = false;  // the EXIT button stands out
};

// The language of every caption, text and message of the window; the front end's own
// words (dialog buttons and the like) follow it.
inline constexpr std::string_view kLanguage = "ru";

inline constexpr std::string_view kWindowName = "fMain";
inline constexpr std::string_view kWindowTitle = "Koordel v 1.12";
inline constexpr int kWindowWidth = 724;
inline constexpr int kWindowHeight = 637;
// The layout is in pixels for a small desktop font; a larger one would cut the captions
// of the 19-pixel buttons.
inline constexpr int kWindowFontPixels = 11;
inline constexpr std::string_view kFixedFontFamily = "Lucida Console";
// A file-name field ends in a browse button of this width that opens the file dialog.
inline constexpr int kBrowseButtonWidth = 23;

// The label at the window's foot that says, when the window works in a folder of its
// own, which one (model::WorkPlace::status), in place of its own line.
inline constexpr std::string_view kStatusLine = "Label3";

// Every control; those that take the focus come first, in the order of their tab stops.
// Each button carries what it runs.
std::span<const ControlSpec> controls();
// The button that runs `action`; none for an action without one (the change of the top
// field, a format saved through a pane's menu).
const ControlSpec* controlOf(const Action& action);
const ControlSpec* controlNamed(std::string_view name);

// The file-open dialog's filter of the top field: pairs of a description and a pattern,
// the first one selected. The bottom field's dialog has none.
struct FilterEntry {
  std::string_view description;
  std::string_view pattern;
};
std::span<const FilterEntry> chosenFileFilter();

// ---- The control-state table -------------------------------------------------------

enum class Set : char { Keep, On, Off };

struct StateCell {
  std::string_view control;
  Set set;
};

// What `action` leaves on the buttons, in the order it sets them; only the buttons it
// sets are named. Every conversion sets the same; an action without a row sets nothing.
std::span<const StateCell> statesOf(const Action& action);

// Which buttons are enabled, by name.
class ButtonStates {
 public:
  ButtonStates();  // as the window opens
  bool enabled(std::string_view control) const;
  // Whether the button that runs `action` is enabled; false for an action without one.
  bool enabled(const Action& action) const;
  void apply(const Action& action);

 private:
  std::vector<char> on_;  // by the place of the control in controls()
};

// ---- The keyboard focus after an action --------------------------------------------

// Where the focus goes after a press of the button that had it. The button keeps it
// while it is enabled; an action that disabled it hands the focus on to the next
// enabled button of the road after it in tab order, round to the first, so that Space
// or Enter carries on along the road. TEST and EXIT are never chosen: a second key
// press must not overwrite the test list and the left pane or end the program. With
// no button of the road enabled, a new road begins at the top field, which gets it.
// Where the road goes on to a conversion and both are enabled, the focus goes to the
// one that the name of the list, `chosen` (the top field's), calls for (see
// conversionFor): a list of the city system to MSK 74-2 and back; a name without a
// system's tag leaves the first in tab order.
const ControlSpec& focusAfter(const Action& had, const std::function<bool(const Action&)>& enabled,
                              std::string_view chosen = {});
const ControlSpec& focusAfter(const Action& had, const ButtonStates& states, std::string_view chosen = {});

}  // namespace koordel::model
