#pragma once
// The AKT coordinate file for MapCAD: two empty lines, then per point two blanks,
// X in 14 columns, one blank, Y in 14 columns. Count, names and heights are dropped.
#include "formats/text_reader.h"
#include "formats/text_writer.h"

namespace koordel {

void writeAkt(TextReader& list, TextWriter& out);

}  // namespace koordel
