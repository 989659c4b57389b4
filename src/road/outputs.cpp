/*
 * Names the files made from a chosen list by appending endings, and works back from such a name to
 * the lists it may belong to. Appending keeps the list's own extension in the name, which is what
 * lets cataloguesOf recover it by cutting the ending off.
 */
#include "road/outputs.h"

#include <algorithm>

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

// One name can fit several endings: "a.txt_MCK742.txt.csv" is the table of "a.txt_MCK742.txt" and
// also of the converted "a.txt", so both are found, and the shorter "a.txt" comes first.
std::vector<std::string> cataloguesOf(std::string_view name) {
  std::vector<std::string> found;
  const auto take = [&](std::string_view ending) {
    // The name must be longer than the ending, so x is never empty and x.back() is valid.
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

}  // namespace koordel::road
