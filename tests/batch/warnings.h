#pragma once
// What koordel-batch says on standard error besides the warnings about the data (the
// first line read as a point, names cut to 8 bytes): its failures.
#include <sstream>
#include <string>

namespace koordel::batchtest {

inline std::string failuresIn(const std::string& err) {
  std::istringstream lines(err);
  std::string kept, line;
  while (std::getline(lines, line)) {
    const bool warning = line.find(" cut to 8 bytes") != std::string::npos ||
                         line.find(": taken as the count of points, but it reads as a point") != std::string::npos;
    if (!warning) kept += line + "\n";
  }
  return kept;
}

}  // namespace koordel::batchtest
