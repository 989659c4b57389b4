#pragma once
// A list held in memory, worked on in pieces side by side. Ordering, conversion and the
// exports read a list line by line, so pieces cut between lines give, one after the
// other, the same lines as the whole list, provided that no point reads on into the
// next piece: every cut follows a line that is read as one whole point by itself. What
// depends on the whole list (the count line, the frame of a drawing) is made once the
// pieces are done. Each function gives nothing when the list is too small to be worth
// pieces or a piece fails: the list is then worked on whole, which meets any failure at
// its exact place.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "convert/transform.h"
#include "export/export.h"

namespace koordel::road {

struct OrderedInPieces {
  std::string list;  // the ordered list
  std::int32_t count = 0;
};

// The ordered list of the raw list `raw`, in up to `threads` pieces.
std::optional<OrderedInPieces> orderInPieces(std::string_view raw, unsigned threads);
// The converted list of the ordered list `ordered`.
std::optional<std::string> convertInPieces(std::string_view ordered, const Transform& t, unsigned threads);
// The export of the ordered or converted list `list`.
std::optional<std::string> exportInPieces(ExportFormat format, std::string_view list, unsigned threads);

}  // namespace koordel::road
