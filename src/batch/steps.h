#pragma once
// The window's actions as steps from file to file: the core's passes and writers, run
// in the order and with the pane copies that the window's handlers use, so that each
// step writes the same bytes as the window. Lists go through scratch files, never
// through memory.
#include <memory>
#include <string>

#include "batch/problems.h"
#include "batch/progress.h"
#include "convert/transform.h"
#include "export/export.h"
#include "formats/ordering_notes.h"
#include "formats/text_reader.h"
#include "formats/text_writer.h"

namespace koordel::batch {

using Format = ExportFormat;

// A writer whose text passes through a pane on its way to `sink`, as every file does
// that the window saves from a pane.
TextWriter paneWriter(std::unique_ptr<ByteSink> sink);

// The steps count the bytes they read for the progress line; the caller sets up its
// step: about twice the size of the list for ordering, as much for a conversion, once
// or (a drawing) twice for an export.

// Ordering, with the reversed list in the scratch file `reversed`, into `out` (not
// closed); returns what it found out about the list and its names. A number that does
// not read is a ListFault of `kind` placed in the reversed list.
OrderingNotes orderList(TextReader& raw, TextWriter& out, const std::string& reversed, ListKind kind,
                        Progress& progress);

// A conversion of the ordered list at `ordered` into `out` (not closed).
void convertOrdered(const std::string& ordered, const Transform& t, TextWriter& out, Progress& progress);

// An export of the pane copy at `source` (read twice for a drawing) into `out` (not
// closed): the export result, before the window's pane takes it.
void exportList(Format format, const std::string& source, TextWriter& out, ListKind kind, Progress& progress);
// The same for a CSV or AKT export read once from `in`.
void exportStream(Format format, TextReader& in, TextWriter& out, ListKind kind);


// The CSV that `sink` gets with a decimal comma in its numbers, for a spreadsheet that
// reads numbers the way a Russian locale writes them: the separator stays ";", which
// is the list separator there too. The numbers are the last three fields of a point
// line (the name field before them may hold a point, or a ";" even, and keeps it); each
// comma takes the place of its point, so every column stays where it was. The count
// line has no point to change.
std::unique_ptr<ByteSink> decimalCommas(std::unique_ptr<ByteSink> sink);

}  // namespace koordel::batch
