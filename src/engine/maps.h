#pragma once
// The map files (geodesy/map_text.h) of a whole list, in blocks side by side as the other
// exports are (lists.h): each block's points read, placed in WGS 84 by PROJ and written
// on a thread of their own, the parts made of the whole list (the head with the count,
// a KML's contour and tail) apart from the blocks. On the geodesy library: a library of its
// own beside the engine, so that a window built without PROJ makes no map file.
#include <optional>

#include "engine/input.h"
#include "engine/jobs.h"
#include "engine/lists.h"
#include "files/bytes.h"
#include "formats/code_page.h"
#include "geodesy/map_text.h"
#include "model/directions.h"
#include "model/formats.h"
#include "model/text.h"

namespace koordel::engine {

// How the names of the list are read, by one code page for the whole list as every
// reader of a list reads them: UTF-8 when the list up to a Ctrl-Z is UTF-8 as a whole,
// else Windows-1251. In blocks side by side; none when the list cannot be cut.
std::optional<TextCoding> namesCodingInBlocks(const ListBytes& list, Tally& tally = noTally(),
                                              unsigned threads = jobs());
// The same, read in one go from `source`, a sequence cut between two reads carried into
// the next.
TextCoding namesCodingOf(ByteSource& source, Tally& tally = noTally());

// The map file of the list (an ordered or converted list, its names read by o.coding),
// written to `out` as the whole list in one go writes it (geodesy::writeMapFile). Not
// done, as for exportInBlocks, when the list is too small, cannot be read again, its
// count line does not read or a block fails; a KML reads the list twice.
Outcome mapInBlocks(const ListBytes& list, const geodesy::MapOptions& o, ByteSink& out, Tally& tally = noTally(),
                    unsigned threads = jobs());

// The map text a map file of format `f` is written as; none for a GeoPackage, which is
// a database.
std::optional<geodesy::MapFormat> mapTextOf(model::Format f);
// The plane system of the lists that `into` converts into, as the geodesy library knows it.
geodesy::PlaneSystem planeSystemOf(const model::Direction& into);

// The map file of format `f` (a map entry of the registry) of the list `list`, in the
// system that `into` converts into, written whole to the new file `path`; `title` names
// the list inside it (UTF-8). The windows' menus make it so, in a scratch file that is
// put in place once it is whole. Failures pass on: the reader's InvalidInput,
// geodesy::Unplaced, geodesy::GeodesyError, and the file's Failure.
void writeMapFileOf(model::Format f, const model::Text& list, const model::Direction& into, const std::string& title,
                    const std::string& path);

}  // namespace koordel::engine
