#pragma once
// The plane systems of the lists and how each reaches WGS 84, as definitions that PROJ
// reads and a GIS finds inside the files: coordinates in metres, X northing and Y
// easting as in the lists (the transverse Mercator's easting is a list's Y).
//
// MSK 74 is a transverse Mercator on the Krassovsky ellipsoid (Pulkovo 1942): scale 1,
// false northing -5 509 414.70 m, in three zones with the central meridians 58°02', 61°02'
// and 64°02' and the false eastings 1 300 000, 2 300 000 and 3 300 000 m. These
// parameters are not published by the state: they are the reconstruction that GIS users
// share, which places known boundary points at their towns. Pulkovo 1942 reaches WGS 84
// by EPSG:5044 ("Pulkovo 1942 to WGS 84 (20)", 3 m), with EPSG's own coordinate-frame
// parameters; as a position-vector +towgs84 the same shift is
// 23.57,-140.95,-79.8,0,0.35,0.79,-0.22. The published variant with the rotations'
// signs reversed puts points about 16 m off.
//
// The city system is MSK 74-2 through the window's affine formula: its definition is
// MSK 74-2 derived by the formula from MSK 74-2 to the city system.
#include <string>
#include <string_view>

namespace koordel::geodesy {

enum class PlaneSystem { Msk742, City };

// An MSK 74 zone: 1, 2 or 3.
struct MskZone {
  int zone;
  double centralMeridian;  // degrees east of Greenwich
  double falseEasting;     // metres
};
inline constexpr double kMskFalseNorthing = -5509414.70;  // metres, every zone
// Zone 1, 2 or 3; a logic error for any other.
MskZone mskZone(int zone);

// What the system is called where a file names it, with the warning that its parameters
// are a reconstruction: "MSK 74 zone 2 (parameters not official)".
std::string systemName(PlaneSystem system);
// The same for any MSK 74 zone.
std::string mskZoneName(int zone);

// The definition as WKT2:2019 (ISO 19162): a BoundCRS whose transformation to WGS 84 is
// EPSG:5044, so that PROJ and a GIS use that very shift and not one of their choosing.
// Its axes go easting first, northing second, as a GIS takes plane coordinates.
std::string definitionWkt(PlaneSystem system);
std::string mskZoneWkt(int zone);

// What the datum shift is, for the descriptions inside files.
inline constexpr std::string_view kDatumShift = "Pulkovo 1942 to WGS 84 by EPSG:5044 (3 m)";

}  // namespace koordel::geodesy
