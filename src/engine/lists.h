#pragma once
// The window's heavy work on a whole list, in blocks side by side (see blocks.h): the
// list in memory or in a file, what is made of it written to a sink as the blocks come.
// Each block of plain lines goes the one pass (plain_lines.h); a block with any other
// line goes the step-by-step way of the whole list, on that block alone. What depends
// on the whole list (the count line of an ordered list, the frame of a drawing) is made
// apart from the blocks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "convert/transform.h"
#include "engine/input.h"
#include "engine/jobs.h"
#include "export/export.h"
#include "files/bytes.h"
#include "formats/ordering_notes.h"

namespace koordel::engine {

struct Outcome {
  // All of it is written; else the caller works on the list whole, which reports a
  // failure at its exact place, and leaves out the bytes already written.
  bool done = false;
  // Bytes already written to the output; they begin what the whole list gives.
  std::uint64_t written = 0;
  // The points of an ordered list, once done.
  std::int32_t count = 0;
  // What ordering found out about the list and its names, once done.
  OrderingNotes notes;
};

// Each writes what the whole list gives to `out`. Not done when the list is too small
// to be worth blocks, cannot be read again, or a block fails. A list cut short meanwhile
// by another program throws the Failure of kind ChangedWhileRead that reading it met: no
// way gives its list. The bytes read count into `tally`. They work on up to `threads`
// threads.

// The ordered list of the raw list `raw` as the window's pane saves it, or, with
// `transform`, the converted list as the window's pane shows it; read twice, once for
// the count.
Outcome orderInBlocks(const ListBytes& raw, const Transform* transform, ByteSink& out, Tally& tally = noTally(),
                      unsigned threads = jobs());

// The converted list of the ordered list `ordered`.
Outcome convertInBlocks(const ListBytes& ordered, const Transform& t, ByteSink& out, Tally& tally = noTally(),
                        unsigned threads = jobs());

// The export of the list `list` (an ordered or converted list) as the window saves it
// from its pane. The export reads the pane copy of the list: `paneFirst` for a list that
// is not one already. Read once, a drawing twice.
Outcome exportInBlocks(const ListBytes& list, ExportFormat format, bool paneFirst, ByteSink& out,
                       Tally& tally = noTally(), unsigned threads = jobs());

// The same for a list in memory, up to a Ctrl-Z as every reader sees it, what is made
// of it in memory; none when it is not done. Room for what is made is taken at once, as
// much as such a text takes at most, about: room that is not written to costs no
// memory, and a text that grows bit by bit is copied again and again.
struct OrderedInMemory {
  std::string list;
  std::int32_t count = 0;
  OrderingNotes notes;
};
std::optional<OrderedInMemory> orderInMemory(std::string_view raw, unsigned threads = jobs());
std::optional<std::string> convertInMemory(std::string_view ordered, const Transform& t, unsigned threads = jobs());
std::optional<std::string> exportInMemory(ExportFormat format, std::string_view list, unsigned threads = jobs());

}  // namespace koordel::engine
