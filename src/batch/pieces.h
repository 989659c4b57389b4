#pragma once
// A list worked on in blocks side by side. Ordering, conversion and the exports read a
// list line by line, so blocks cut between lines give, one after the other, the same
// lines as the whole list, provided that no point reads on into the next block: every
// cut follows a line that is read as one whole point by itself. Threads take the blocks
// in turn and the blocks go out in order, a few per thread in hand at most, so memory
// stays the same however long the list. What depends on the whole list (the count line
// of an ordered list, the frame of a drawing) is made apart from the blocks.
#include <sys/types.h>

#include <cstdint>

#include "batch/io.h"
#include "batch/progress.h"
#include "batch/steps.h"
#include "convert/transform.h"

namespace koordel::batch {

struct Pieces {
  bool done = false;
  // Bytes already written to the output; they begin what the whole list gives.
  std::uint64_t written = 0;
};

// Both write what the whole list gives to `out`. Not done when the list is too small to
// be worth pieces or a piece fails: the caller then works on the list whole, which
// reports a failure at its exact place, and leaves out the bytes already written. The
// bytes read count for the progress line.

// The ordered list of the raw list `input` as the window's pane saves it, or, with
// `transform`, the converted list as the window's pane shows it; read twice, once for
// the count. Nothing goes to `scratch`: it is kept for the callers' sake.
Pieces orderInPieces(const Input& input, const Transform* transform, Scratch& scratch, ByteSink& out,
                     Progress& progress);

// The export of the list `input` (an ordered or converted list) as the window saves it
// from its pane. The export reads the pane copy of the list: `paneFirst` for a list that
// is not one already. Read once, a drawing twice.
Pieces exportInPieces(const Input& input, Format format, bool paneFirst, Scratch& scratch, ByteSink& out,
                      Progress& progress);

// True when every line of the list `input` (an ordered or converted list, read as a
// pane holds it) is in the columns that its count line promises, as firstMisfit tells,
// found out in pieces side by side. False when some line is not, or when the list cannot
// be cut: the whole list is then checked in one go, which finds the first such line.
bool fitsInPieces(const Input& input, Progress& progress);

}  // namespace koordel::batch
