#include "model/directions.h"

#include <stdexcept>

namespace koordel::model {

namespace {

constexpr Direction kDirections[] = {
    {Conversion::ToMsk, &kCityToMsk, "_MCK742.txt", "msk", "Button5", "ckchel",
     "from the Chelyabinsk city system to MSK 74 zone 2 (tag MCK742)"},
    {Conversion::ToCity, &kMskToCity, "_CKChel.txt", "city", "Button3", "mck742",
     "from MSK 74 zone 2 to the city system (tag CKChel)"},
};

}  // namespace

std::span<const Direction> directions() { return kDirections; }

const Direction& directionOf(Conversion c) {
  for (const Direction& d : kDirections)
    if (d.id == c) return d;
  throw std::logic_error("a conversion without its entry");
}

const Direction* directionOfWord(std::string_view word) {
  for (const Direction& d : kDirections)
    if (d.word == word) return &d;
  return nullptr;
}

}  // namespace koordel::model
