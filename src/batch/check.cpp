#include "batch/check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "batch/inputs.h"
#include "engine/blocks.h"
#include "engine/jobs.h"
#include "formats/pane_filter.h"

namespace koordel::batch {

bool fitsInBlocks(const Input& input, Progress& progress) {
  // Every line is checked by itself, so any line will do for a cut.
  const std::optional<engine::Blocks> blocks = engine::Blocks::of(input, [](std::string_view) { return true; });
  if (!blocks) return false;
  // The count line says which columns the lines below it are in: each block gets it.
  std::string buffer;
  const std::string_view head = input.bytes(0, std::min<std::uint64_t>(input.size(), 4096), buffer);
  const std::size_t lineEnd = head.find_first_of("\r\n\x1a");
  if (lineEnd == std::string_view::npos || head[lineEnd] == kCtrlZ) return false;
  const std::string countLine = std::string(head.substr(0, lineEnd)) + "\r\n";
  const std::optional<PlainWidths> widths = plainWidths(head.substr(0, lineEnd));
  const std::size_t n = blocks->count();
  std::vector<char> fits(n, 0), endsList(n, 0);
  if (!engine::forEach(n, engine::jobs(), [&](std::size_t k) {
        std::string read;
        const std::string_view bytes = blocks->bytes(k, read);
        progress.advance(bytes.size());
        // Lines just as the writers write them fit; a block with anything else is read
        // line by line.
        if (widths && (k == 0 ? fitsPlainly(bytes) : plainLinesFit(bytes, *widths))) {
          fits[k] = 1;
          return;
        }
        endsList[k] = bytes.find(kCtrlZ) != std::string_view::npos;
        PrefixSource block((k > 0 ? countLine : std::string()) + throughPane(bytes),
                           input.range(input.begin(), input.begin()));
        fits[k] = !firstMisfit(block);
      }))
    return false;
  for (std::size_t k = 0; k < n; ++k) {
    if (!fits[k]) return false;
    if (endsList[k]) break;  // the list ends there
  }
  return true;
}

}  // namespace koordel::batch
