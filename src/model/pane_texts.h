#pragma once
#include <string>
#include <vector>
namespace koordel::model {
// Initial lines of the left pane (help text) and the right pane (instructions), UTF-8, without line ends.
const std::vector<std::string>& memo1InitialLines();
const std::vector<std::string>& memo2InitialLines();
}
