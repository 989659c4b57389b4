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

}  // namespace koordel::road
