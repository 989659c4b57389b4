#pragma once
// Points of a plane system to WGS 84 latitude and longitude and back, through PROJ:
// the definitions of systems.h, PROJ's own operation for them (the datum shift is
// EPSG:5044's, never one built here), many points in one call. The city system goes
// through the window's own formula to MSK 74-2 first, exactly as a conversion computes
// it, and then through PROJ. PROJ's data (proj.db) comes with its package, or, on
// Windows, lies beside the program; nothing is ever downloaded (no network, no grids).
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

#include "geodesy/systems.h"

namespace koordel::geodesy {

// PROJ could not be set up: its data is missing, say. what() says why.
class GeodesyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One system's way to WGS 84 and back. PROJ's objects serve one thread at a time: each
// thread makes its own.
class Wgs84 {
 public:
  // Throws GeodesyError when PROJ cannot make the operation.
  explicit Wgs84(PlaneSystem system);
  ~Wgs84();
  Wgs84(Wgs84&&) noexcept;
  Wgs84& operator=(Wgs84&&) noexcept;
  Wgs84(const Wgs84&) = delete;
  Wgs84& operator=(const Wgs84&) = delete;

  PlaneSystem system() const { return system_; }

  // Another of the same operation, for another thread: PROJ copies the operation it
  // found into a context of its own, without searching its data again (a search takes
  // milliseconds, and threads searching at once wait on each other). This one must not be
  // in use by another thread meanwhile.
  Wgs84 copy() const;

  // `n` points in place: x (northing) and y (easting) in metres become latitude and
  // longitude in degrees. Returns `n`, or the index of the first point that PROJ could
  // not transform (far outside the region, say): from there on the values are not to
  // be used.
  std::size_t toWgs84(double* x, double* y, std::size_t n) const;
  // The other way: latitude and longitude in degrees become x and y of the system.
  std::size_t fromWgs84(double* lat, double* lon, std::size_t n) const;

 private:
  struct Proj;
  Wgs84(PlaneSystem system, std::unique_ptr<Proj> proj);
  PlaneSystem system_;
  std::unique_ptr<Proj> proj_;
};

// The definition of the system as WKT 1 in GDAL's form, made by PROJ of definitionWkt,
// for readers that know no WKT2 (a GeoPackage's first definition); empty for the city
// system, which WKT 1 cannot say.
std::string definitionWkt1(PlaneSystem system);

// PROJ's version, as "9.1.1".
std::string projVersion();

}  // namespace koordel::geodesy
