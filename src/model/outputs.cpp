#include "model/outputs.h"

#include <algorithm>
#include <cctype>

namespace koordel::model {

namespace {

constexpr std::string_view kBackup = ".bak";
constexpr std::string_view kCsv = ".csv";
constexpr std::string_view kDxf = ".dxf";
constexpr std::string_view kAkt = ".akt";

const Direction kToMsk{&kCityToMsk, "_MCK742.txt"};
const Direction kToCity{&kMskToCity, "_CKChel.txt"};

// The tags of the two systems in the names of their lists.
constexpr std::string_view kCityTag = "ckchel";
constexpr std::string_view kMskTag = "mck742";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Where `tag` last begins in `name`, ASCII letters in any case; npos when nowhere.
std::size_t lastTag(std::string_view name, std::string_view tag) {
  for (std::size_t at = name.size(); at >= tag.size(); --at) {
    const std::string_view here = name.substr(at - tag.size(), tag.size());
    if (std::equal(here.begin(), here.end(), tag.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        }))
      return at - tag.size();
  }
  return std::string_view::npos;
}

}  // namespace

const Direction& toMsk() { return kToMsk; }
const Direction& toCity() { return kToCity; }

std::string backupOf(const std::string& chosen) { return chosen + std::string(kBackup); }
std::string convertedOf(const std::string& chosen, const Direction& d) { return chosen + std::string(d.suffix); }
std::string csvOf(const std::string& name) { return name + std::string(kCsv); }
std::string dxfOf(const std::string& name) { return name + std::string(kDxf); }
std::string aktOf(const std::string& name) { return name + std::string(kAkt); }

std::vector<std::string> roadFiles(const std::string& chosen, const Direction& d) {
  const std::string converted = convertedOf(chosen, d);
  return {chosen, backupOf(chosen), csvOf(chosen), dxfOf(chosen), converted, aktOf(converted), csvOf(converted),
          dxfOf(converted)};
}

std::vector<std::string> cataloguesOf(std::string_view name) {
  std::vector<std::string> found;
  const auto take = [&](std::string_view ending) {
    if (name.size() <= ending.size() || !name.ends_with(ending)) return;
    const std::string_view x = name.substr(0, name.size() - ending.size());
    // "dir/.bak" is no file of a catalogue "dir/".
    if (x.back() != '/' && x.back() != '\\') found.emplace_back(x);
  };
  for (const std::string_view ending : {kBackup, kCsv, kDxf, kAkt}) take(ending);
  for (const Direction* d : {&kToMsk, &kToCity}) {
    take(d->suffix);
    for (const std::string_view e : {kAkt, kCsv, kDxf}) take(std::string(d->suffix) + std::string(e));
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  return found;
}

std::optional<std::string_view> quotedName(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  if (text.size() < 3 || text.front() != '"' || text.back() != '"') return std::nullopt;
  const std::string_view inside = text.substr(1, text.size() - 2);
  if (inside.find('"') != std::string_view::npos) return std::nullopt;
  return inside;
}

const Direction* conversionFor(std::string_view name) {
  // The file's own name: a folder's name says nothing of the lists in it.
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const std::size_t city = lastTag(name, kCityTag);
  const std::size_t msk = lastTag(name, kMskTag);
  if (city == std::string_view::npos && msk == std::string_view::npos) return nullptr;
  if (msk == std::string_view::npos || (city != std::string_view::npos && city > msk)) return &kToMsk;
  return &kToCity;
}

}  // namespace koordel::model
