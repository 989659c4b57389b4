/*
 * Holds the conversions in one constant table, which the lookups scan by id or by command-line
 * word; the references, pointers and views they return lead into static storage and stay valid for
 * the whole run.
 */
#include "model/directions.h"

#include <stdexcept>

namespace koordel::model {

namespace {

constexpr Direction kDirections[] = {
    {Conversion::ToMsk, &kCityToMsk, "_MCK742.txt", "msk", "Button5", "ckchel",
     "from the Chelyabinsk city system to MSK 74 zone 2 (tag MCK742)", "СК г. Челябинска", "МСК-74, зона 2",
     "MSK 74 zone 2, parameters not official"},
    {Conversion::ToCity, &kMskToCity, "_CKChel.txt", "city", "Button3", "mck742",
     "from MSK 74 zone 2 to the city system (tag CKChel)", "МСК-74, зона 2", "СК г. Челябинска",
     "the Chelyabinsk city system"},
};

}  // namespace

std::span<const Direction> directions() { return kDirections; }

const Direction& directionOf(Conversion c) {
  for (const Direction& d : kDirections)
    if (d.id == c) return d;
  // Reached only by a value of Conversion that has no row above.
  throw std::logic_error("a conversion without its entry");
}

const Direction* directionOfWord(std::string_view word) {
  for (const Direction& d : kDirections)
    if (d.word == word) return &d;
  return nullptr;
}

std::optional<std::string_view> systemOfWord(std::string_view word) {
  const Direction* d = directionOfWord(word);
  // The word "msk" gives "МСК-74, зона 2"; a row that left intoSystem out counts as no system.
  if (!d || d->intoSystem.empty()) return std::nullopt;
  return d->intoSystem;
}

}  // namespace koordel::model
