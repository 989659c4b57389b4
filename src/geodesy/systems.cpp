#include "geodesy/systems.h"

#include <cstdio>
#include <stdexcept>

namespace koordel::geodesy {

namespace {

// Degrees as WKT gives them: 15 significant digits, as PROJ writes them itself.
std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

std::string projectedCrs(const MskZone& z, std::string_view keyword, bool withAxes) {
  const std::string name = "MSK 74 zone " + std::to_string(z.zone);
  std::string wkt = std::string(keyword) + "[\"" + name +
                    "\",\n"
                    "      BASEGEOGCRS[\"Pulkovo 1942\",\n"
                    "        DATUM[\"Pulkovo 1942\",\n"
                    "          ELLIPSOID[\"Krassowsky 1940\",6378245,298.3,LENGTHUNIT[\"metre\",1]]],\n"
                    "        PRIMEM[\"Greenwich\",0,ANGLEUNIT[\"degree\",0.0174532925199433]],\n"
                    "        ID[\"EPSG\",4284]],\n"
                    "      CONVERSION[\"" + name +
                    "\",\n"
                    "        METHOD[\"Transverse Mercator\",ID[\"EPSG\",9807]],\n"
                    "        PARAMETER[\"Latitude of natural origin\",0,ANGLEUNIT[\"degree\",0.0174532925199433],"
                    "ID[\"EPSG\",8801]],\n"
                    "        PARAMETER[\"Longitude of natural origin\"," + number(z.centralMeridian) +
                    ",ANGLEUNIT[\"degree\",0.0174532925199433],ID[\"EPSG\",8802]],\n"
                    "        PARAMETER[\"Scale factor at natural origin\",1,SCALEUNIT[\"unity\",1],ID[\"EPSG\",8805]],\n"
                    "        PARAMETER[\"False easting\"," + number(z.falseEasting) +
                    ",LENGTHUNIT[\"metre\",1],ID[\"EPSG\",8806]],\n"
                    "        PARAMETER[\"False northing\"," + number(kMskFalseNorthing) +
                    ",LENGTHUNIT[\"metre\",1],ID[\"EPSG\",8807]]]";
  if (withAxes) wkt += ",\n" + std::string(
                           "      CS[Cartesian,2],\n"
                           "        AXIS[\"easting (Y)\",east,ORDER[1],LENGTHUNIT[\"metre\",1]],\n"
                           "        AXIS[\"northing (X)\",north,ORDER[2],LENGTHUNIT[\"metre\",1]],\n"
                           "      REMARK[\"parameters not official\"]");
  return wkt + "]";
}

// The BoundCRS around `source`. An abridged transformation takes its values in metres,
// arc-seconds and a scale ratio; EPSG:5044 is a coordinate-frame rotation, whose
// rotations have the opposite signs of the same shift as a position vector.
std::string boundTo5044(const std::string& source) {
  return "BOUNDCRS[\n  SOURCECRS[\n    " + source +
         "],\n"
         "  TARGETCRS[\n"
         "    GEOGCRS[\"WGS 84\",\n"
         "      DATUM[\"World Geodetic System 1984\",\n"
         "        ELLIPSOID[\"WGS 84\",6378137,298.257223563,LENGTHUNIT[\"metre\",1]]],\n"
         "      PRIMEM[\"Greenwich\",0,ANGLEUNIT[\"degree\",0.0174532925199433]],\n"
         "      CS[ellipsoidal,2],\n"
         "        AXIS[\"geodetic latitude (Lat)\",north,ORDER[1],ANGLEUNIT[\"degree\",0.0174532925199433]],\n"
         "        AXIS[\"geodetic longitude (Lon)\",east,ORDER[2],ANGLEUNIT[\"degree\",0.0174532925199433]],\n"
         "      ID[\"EPSG\",4326]]],\n"
         "  ABRIDGEDTRANSFORMATION[\"Pulkovo 1942 to WGS 84 (20)\",\n"
         "    METHOD[\"Coordinate Frame rotation (geog2D domain)\",ID[\"EPSG\",9607]],\n"
         "    PARAMETER[\"X-axis translation\",23.57,ID[\"EPSG\",8605]],\n"
         "    PARAMETER[\"Y-axis translation\",-140.95,ID[\"EPSG\",8606]],\n"
         "    PARAMETER[\"Z-axis translation\",-79.8,ID[\"EPSG\",8607]],\n"
         "    PARAMETER[\"X-axis rotation\",0,ID[\"EPSG\",8608]],\n"
         "    PARAMETER[\"Y-axis rotation\",-0.35,ID[\"EPSG\",8609]],\n"
         "    PARAMETER[\"Z-axis rotation\",-0.79,ID[\"EPSG\",8610]],\n"
         "    PARAMETER[\"Scale difference\",0.99999978,ID[\"EPSG\",8611]],\n"
         "    ID[\"EPSG\",5044]]]";
}

}  // namespace

MskZone mskZone(int zone) {
  if (zone < 1 || zone > 3) throw std::logic_error("MSK 74 has the zones 1, 2 and 3");
  // 58°02', 61°02', 64°02': three degrees apart, the eastings a million metres apart.
  return {zone, 55.0 + 3.0 * zone + 2.0 / 60.0, 300000.0 + 1000000.0 * zone};
}

std::string mskZoneName(int zone) {
  return "MSK 74 zone " + std::to_string(mskZone(zone).zone) + " (parameters not official)";
}

std::string systemName(PlaneSystem system) {
  if (system == PlaneSystem::Msk742) return mskZoneName(2);
  return "Chelyabinsk city system (before 2023), by Koordel's formula from " + mskZoneName(2);
}

std::string mskZoneWkt(int zone) { return boundTo5044(projectedCrs(mskZone(zone), "PROJCRS", true)); }

std::string definitionWkt(PlaneSystem system) {
  if (system == PlaneSystem::Msk742) return mskZoneWkt(2);
  // The formula from MSK 74-2 to the city system, with the lists' X and Y as northing
  // and easting: easting' = A0 + A1 easting + A2 northing, northing' = B0 + B1 easting +
  // B2 northing. PROJ and a GIS go the other way by its inverse, which is Koordel's own
  // formula from the city system to MSK 74-2 to a tenth of a millimetre.
  const std::string derived =
      "DERIVEDPROJCRS[\"Chelyabinsk city system\",\n      " + projectedCrs(mskZone(2), "BASEPROJCRS", false) +
      ",\n"
      "      DERIVINGCONVERSION[\"MSK 74 zone 2 to the Chelyabinsk city system\",\n"
      "        METHOD[\"Affine parametric transformation\",ID[\"EPSG\",9624]],\n"
      "        PARAMETER[\"A0\",-2333673.1467393124,LENGTHUNIT[\"metre\",1],ID[\"EPSG\",8623]],\n"
      "        PARAMETER[\"A1\",1.0000310102,SCALEUNIT[\"coefficient\",1],ID[\"EPSG\",8624]],\n"
      "        PARAMETER[\"A2\",0.0066812836,SCALEUNIT[\"coefficient\",1],ID[\"EPSG\",8625]],\n"
      "        PARAMETER[\"B0\",-461274.3717617724,LENGTHUNIT[\"metre\",1],ID[\"EPSG\",8639]],\n"
      "        PARAMETER[\"B1\",-0.0066777369,SCALEUNIT[\"coefficient\",1],ID[\"EPSG\",8640]],\n"
      "        PARAMETER[\"B2\",1.0000261619,SCALEUNIT[\"coefficient\",1],ID[\"EPSG\",8641]]],\n"
      "      CS[Cartesian,2],\n"
      "        AXIS[\"easting (Y)\",east,ORDER[1],LENGTHUNIT[\"metre\",1]],\n"
      "        AXIS[\"northing (X)\",north,ORDER[2],LENGTHUNIT[\"metre\",1]],\n"
      "      REMARK[\"MSK 74 zone 2: parameters not official\"]";
  return boundTo5044(derived + "]");
}

}  // namespace koordel::geodesy
