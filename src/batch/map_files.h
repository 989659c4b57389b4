#pragma once
// koordel-batch's files for maps and GIS (KML, GeoJSON, the WGS 84 CSV, the GeoPackage)
// and the way back from the WGS 84 CSV, on the geodesy library. A list's names are read
// by one code page for the whole list, as every reader of a list reads them: UTF-8 when
// the list is UTF-8 as a whole, Windows-1251 when not.
#include <cstdint>
#include <functional>
#include <string>

#include "batch/byte_streams.h"
#include "batch/pieces.h"
#include "batch/progress.h"
#include "formats/code_page.h"
#include "geodesy/map_text.h"
#include "model/systems.h"

namespace koordel::batch {

geodesy::PlaneSystem planeSystemOf(model::System s);

// How the names of the list `input` are read, found out side by side where it can be
// cut, else in one go.
TextCoding codingOfList(Input& input, Progress& progress);

// The map file of the list `input` (an ordered or converted list) in blocks side by side,
// written to `out` after `o`'s head; the head is written first, and not done is as for
// exportInPieces. `written` then counts the head too.
Pieces mapInPieces(const Input& input, const geodesy::MapOptions& o, ByteSink& out, Progress& progress,
                   unsigned threads = model::jobs());

// The name a file of the list is given inside (a KML document, a GeoPackage layer):
// the list's file name without its folders, in UTF-8; empty for standard input.
std::string titleOf(const Input& input);

}  // namespace koordel::batch
