#pragma once
// The coordinate systems that a list can be in, each one entry: its word on the command
// line (--from WORD), as --to has it too. A list carries its system by its direction:
// one converted to MSK 74-2 is in MSK 74-2, the ordered list of a catalogue converted
// to MSK is in the city system, and the list's file name tells which (the directions'
// tags, as conversionFor reads them); --from says it where the name does not.
//
// MSK 74 zone 2 and its way to WGS 84 are the reconstruction that GIS users share: the
// parameters are not official.
#include <optional>
#include <span>
#include <string_view>

#include "model/directions.h"

namespace koordel::model {

enum class System { City, Msk };

struct SystemEntry {
  System id;
  std::string_view word;  // --from WORD
  std::string_view help;  // the system as --from WORD names it, for --help
};

std::span<const SystemEntry> systems();
// The entry of the word that --from takes; none for any other word.
const SystemEntry* systemOfWord(std::string_view word);

// The system a list named `name` is in: `from` where it is given (--from), else the one
// its file name's tag tells; none when neither says.
std::optional<System> listSystemOf(std::string_view name, std::optional<System> from = std::nullopt);

// The system that a direction converts from and the one it converts into.
System sourceOf(const Direction& d);
System targetOf(const Direction& d);

// Conversions of WGS 84 latitude and longitude, as `export --as csv --wgs84` writes them,
// into a plane system: koordel-batch convert --from wgs84 --to WORD, WORD being the
// system's. No button and no road has them: a map's points come back as a converted
// list, under the suffix of the plane direction into the same system.
inline constexpr std::string_view kWgs84Word = "wgs84";
struct FromWgs84 {
  System into;
  std::string_view help;  // for --help
};
std::span<const FromWgs84> conversionsFromWgs84();
const FromWgs84* conversionFromWgs84(System into);
// The word of a system: "msk", "city".
std::string_view wordOf(System s);

}  // namespace koordel::model
