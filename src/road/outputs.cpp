#include "road/outputs.h"

namespace koordel::road {

namespace {

constexpr std::string_view kBackup = ".bak";
constexpr std::string_view kCsv = ".csv";
constexpr std::string_view kDxf = ".dxf";
constexpr std::string_view kAkt = ".akt";

const Direction kToMsk{&kCityToMsk, "_MCK742.txt"};
const Direction kToCity{&kMskToCity, "_CKChel.txt"};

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

bool namedLikeOutput(std::string_view name) {
  for (const std::string_view suffix : {kBackup, kCsv, kDxf, kAkt, kToMsk.suffix, kToCity.suffix})
    if (name.ends_with(suffix)) return true;
  return false;
}

bool isOutputOf(std::string_view name, std::string_view chosen) {
  if (!name.starts_with(chosen)) return false;
  const std::string_view suffix = name.substr(chosen.size());
  // The ordered list's backup and exports.
  if (suffix == kBackup || suffix == kCsv || suffix == kDxf) return true;
  // The converted list and its exports.
  for (const Direction* d : {&kToMsk, &kToCity}) {
    if (!suffix.starts_with(d->suffix)) continue;
    const std::string_view rest = suffix.substr(d->suffix.size());
    if (rest.empty() || rest == kAkt || rest == kCsv || rest == kDxf) return true;
  }
  return false;
}

}  // namespace koordel::road
