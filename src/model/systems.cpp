/*
 * Settles a list's coordinate system, where a tag in its name outranks --from, and finds
 * directions and WGS 84 conversions by scanning short tables, with nullptr when nothing matches.
 */
#include "model/systems.h"

#include "model/outputs.h"

namespace koordel::model {

namespace {

constexpr FromWgs84 kFromWgs84[] = {
    {Conversion::ToMsk,
     "WGS 84 latitude and longitude (as export --as csv --wgs84 writes them) to MSK 74 zone 2, parameters not official"},
    {Conversion::ToCity, "WGS 84 latitude and longitude to the city system, by way of MSK 74 zone 2"},
};

}  // namespace

ListSystem listSystemOf(std::string_view name, std::string_view from) {
  const Direction* named = name.empty() || name == "-" ? nullptr : conversionFor(name);
  if (!named || named->fromSystem.empty()) return {from, false, from};
  // An empty `from` is no clash, nor is one equal to the tag's system: only two different systems
  // set the flag.
  return {named->fromSystem, !from.empty() && from != named->fromSystem, from};
}

const Direction* directionInto(std::string_view system) {
  // Keeps an unknown system from matching a direction whose intoSystem is empty.
  if (system.empty()) return nullptr;
  for (const Direction& d : directions())
    if (d.intoSystem == system) return &d;
  return nullptr;
}

std::span<const FromWgs84> conversionsFromWgs84() { return kFromWgs84; }

const FromWgs84* conversionFromWgs84(const Direction& to) {
  for (const FromWgs84& c : kFromWgs84)
    if (c.like == to.id) return &c;
  return nullptr;
}

}  // namespace koordel::model
