#pragma once
// The conversions, each direction one entry: its transform, the suffix of the converted
// list it writes, its word on the command line and the button that runs it. The
// window's buttons, koordel-batch's --to with its help and completion, the files of a
// road and the names that a road skips are all made of these entries.
#include <optional>
#include <span>
#include <string_view>

#include "convert/transform.h"

namespace koordel::model {

enum class Conversion { ToCity, ToMsk };

struct Direction {
  Conversion id;
  const Transform* transform;
  std::string_view suffix;   // appended to the chosen name for the converted list
  std::string_view word;     // its name on the command line: --to WORD
  std::string_view button;   // the control that runs it
  // The tag of the system it converts from, as lists of that system carry it in their
  // names (any case): such a list calls for this direction.
  std::string_view fromTag;
  std::string_view help;     // what --to WORD does, for --help
  // The systems it converts from and into, as the documents of a survey name them.
  std::string_view fromSystem = {};
  std::string_view intoSystem = {};
  // The system it converts into as --from WORD names it, for --help.
  std::string_view intoHelp = {};
};

std::span<const Direction> directions();
const Direction& directionOf(Conversion c);
// The entry of the word that --to takes; none for any other word.
const Direction* directionOfWord(std::string_view word);
// The system whose word is `word` (a direction's --to word, the system it converts
// into), as documents name it; none for any other word.
std::optional<std::string_view> systemOfWord(std::string_view word);

}  // namespace koordel::model
