#pragma once
// What ordering adds to the left pane under the ordered list.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/ordering_notes.h"

namespace koordel::model {

// The lines, line ends left off: an empty line, the total, then what the ordering did
// that the user may not expect (a first line that was a point, names cut, names now
// equal). They are in the code page of the list they follow, names as the list has them,
// so that a pane, which reads a text by one code page, shows both right. They are never
// saved with the list.
std::vector<std::string> totalLines(std::int32_t count, const OrderingReport& report);

}  // namespace koordel::model
