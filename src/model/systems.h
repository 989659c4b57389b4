#pragma once
// The coordinate system a list is in, for whatever is made of it with its system: a
// survey's documents name it, the map files place the points by it. The systems are the
// directions' (directions.h): --from WORD takes a direction's word for the system that
// direction converts into. A list carries its system by its name: the tag that the last
// conversion appended (conversionFor); --from says it where the name does not.
//
// MSK 74 zone 2 and its way to WGS 84 are the reconstruction that GIS users share: the
// parameters are not official.
#include <span>
#include <string_view>

#include "model/directions.h"

namespace koordel::model {

struct ListSystem {
  // The list's system as documents name it; empty when neither the name nor --from tells.
  std::string_view system;
  // The name's tag and --from tell two systems: the name's is `system`, nothing is to be
  // made of the list.
  bool clash = false;
  std::string_view from;  // --from's system, as given
};

// The system of the list named `name` (empty for standard input): the tag in its name,
// else `from` (--from's system, as systemOfWord gives it; empty when not given).
ListSystem listSystemOf(std::string_view name, std::string_view from);

// The direction whose converted lists are in `system` (as documents name it); none for
// any other text.
const Direction* directionInto(std::string_view system);

// Conversions of WGS 84 latitude and longitude, as `export --as csv --wgs84` writes them,
// into a plane system: koordel-batch convert --from wgs84 --to WORD, into the system that
// the direction of WORD converts into. No button and no road has them: a map's points
// come back as a converted list.
inline constexpr std::string_view kWgs84Word = "wgs84";
struct FromWgs84 {
  Conversion like;        // into the system that this direction converts into
  std::string_view help;  // for --help
};
std::span<const FromWgs84> conversionsFromWgs84();
const FromWgs84* conversionFromWgs84(const Direction& to);

}  // namespace koordel::model
