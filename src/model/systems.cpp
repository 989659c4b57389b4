#include "model/systems.h"

#include <stdexcept>

#include "model/outputs.h"

namespace koordel::model {

namespace {

constexpr SystemEntry kSystems[] = {
    {System::Msk, "msk", "MSK 74 zone 2, parameters not official"},
    {System::City, "city", "the Chelyabinsk city system"},
};

constexpr FromWgs84 kFromWgs84[] = {
    {System::Msk, "WGS 84 latitude and longitude (as export --as csv --wgs84 writes them) to MSK 74 zone 2"},
    {System::City, "WGS 84 latitude and longitude to the city system, by way of MSK 74 zone 2"},
};

}  // namespace

std::span<const SystemEntry> systems() { return kSystems; }

const SystemEntry* systemOfWord(std::string_view word) {
  for (const SystemEntry& s : kSystems)
    if (s.word == word) return &s;
  return nullptr;
}

std::string_view wordOf(System s) {
  for (const SystemEntry& e : kSystems)
    if (e.id == s) return e.word;
  throw std::logic_error("a system without its entry");
}

System sourceOf(const Direction& d) { return d.id == Conversion::ToMsk ? System::City : System::Msk; }
System targetOf(const Direction& d) { return d.id == Conversion::ToMsk ? System::Msk : System::City; }

std::optional<System> listSystemOf(std::string_view name, std::optional<System> from) {
  if (from) return from;
  // The direction that the name calls for converts out of the list's system.
  if (const Direction* d = conversionFor(name)) return sourceOf(*d);
  return std::nullopt;
}

std::span<const FromWgs84> conversionsFromWgs84() { return kFromWgs84; }

const FromWgs84* conversionFromWgs84(System into) {
  for (const FromWgs84& c : kFromWgs84)
    if (c.into == into) return &c;
  return nullptr;
}

}  // namespace koordel::model
