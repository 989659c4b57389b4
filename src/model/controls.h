#pragma once
// The window as data: its controls with their places, captions and start states in the
// order of their tab stops, and the control-state table, which says what each action
// leaves on the buttons. The Qt window and the Win32 window build their widgets from
// this and show the states; they decide none of them.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace koordel::model {

// The actions, one per button, named by what they do.
enum class Action {
  Load,      // Button1
  Order,     // Button2
  ToCity,    // Button3: MSK 74-2 to the city system
  SaveTxt,   // Button4
  ToMsk,     // Button5: the city system to MSK 74-2
  RightCsv,  // Button6
  RightDxf,  // Button7
  TestList,  // Button8
  Exit,      // Button9
  LeftCsv,   // Button10
  LeftDxf,   // Button11
  Akt,       // Button12
};
inline constexpr std::size_t kActions = 12;

// The two sides of the window: the input side (left pane, top field) and the converted
// side (right pane, bottom field).
enum class Side { Left, Right };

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
std::span<const ControlSpec> controls();
const ControlSpec& controlOf(Action action);

// The file-open dialog's filter of the top field: pairs of a description and a pattern,
// the first one selected. The bottom field's dialog has none.
struct FilterEntry {
  std::string_view description;
  std::string_view pattern;
};
std::span<const FilterEntry> chosenFileFilter();

// ---- The control-state table -------------------------------------------------------

enum class Set : char { Keep, On, Off };

// The rows of the table: every action that sets states. A conversion in either
// direction sets the same.
enum class StateRow { FileNameChange, Load, Order, Conversion, SaveTxt, LeftCsv, LeftDxf, Akt, RightCsv, RightDxf };

// The buttons whose states the table sets, in the order they are set.
inline constexpr std::array<Action, 10> kStatefulButtons = {
    Action::Load,     Action::Order,    Action::ToCity,  Action::SaveTxt, Action::ToMsk,
    Action::RightCsv, Action::RightDxf, Action::LeftCsv, Action::LeftDxf, Action::Akt};

const std::array<Set, kStatefulButtons.size()>& statesOf(StateRow row);

// Which buttons are enabled, by action.
class ButtonStates {
 public:
  ButtonStates();  // as the window opens
  bool enabled(Action a) const { return on_[static_cast<std::size_t>(a)]; }
  void apply(StateRow row);

 private:
  std::array<bool, kActions> on_{};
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
const ControlSpec& focusAfter(Action had, const std::function<bool(Action)>& enabled, std::string_view chosen = {});
const ControlSpec& focusAfter(Action had, const ButtonStates& states, std::string_view chosen = {});

}  // namespace koordel::model
