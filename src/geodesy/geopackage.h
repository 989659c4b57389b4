#pragma once
// A GeoPackage (OGC 12-128) of a list for QGIS and other GIS: one point layer, "points",
// in the list's own system, whose definition goes into gpkg_spatial_ref_sys (WKT 1 where
// it can say it, and WKT2:2019 by the gpkg_crs_wkt extension), with the name and Z of
// every point as attributes. A GeoPackage is an SQLite database: it is written through
// SQLite, with the small header that a GeoPackage puts before each point's WKB.
#include <stdexcept>
#include <string>
#include <string_view>

#include "formats/code_page.h"
#include "formats/text_reader.h"
#include "geodesy/systems.h"

namespace koordel::geodesy {

// The database could not be made; what() says why.
class GeoPackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The srs_id of each system in the file: above the codes that EPSG uses.
int srsIdOf(PlaneSystem system);

// Writes the list read from `list` (up to its end, whatever the count says) as the
// GeoPackage `path`, which must not exist yet. `title` is the list's name, for the
// layer's identifier. A number that does not read is the reader's InvalidInput; the file
// is then left unfinished, for the caller to remove.
void writeGeoPackage(TextReader& list, const std::string& path, PlaneSystem system, TextCoding coding,
                     std::string_view title);

}  // namespace koordel::geodesy
