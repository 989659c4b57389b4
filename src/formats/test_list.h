#pragma once
#include <string>
#include <vector>

namespace koordel {

// The built-in raw list of four city-system points, line by line without line ends.
const std::vector<std::string>& testListLines();

}  // namespace koordel
