#pragma once
#include <string>
#include <vector>

namespace koordel {

inline constexpr const char* kTestListName = "TEST_CKChel.txt";

// The built-in raw list of four city-system points, line by line without line ends.
const std::vector<std::string>& testListLines();

}  // namespace koordel
