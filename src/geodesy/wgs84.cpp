#include "geodesy/wgs84.h"

#include <proj.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "convert/transform.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace koordel::geodesy {

namespace {

#ifdef _WIN32
// The folder of the program, where the Windows zip puts proj.db beside it; empty when
// it holds none.
std::string dataBesideProgram() {
  std::wstring path(32768, L'\0');
  const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return {};
  path.resize(n);
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code e;
  if (!std::filesystem::is_regular_file(folder / "proj.db", e)) return {};
  // PROJ takes its file names as UTF-8.
  const std::u8string utf8 = folder.u8string();
  return std::string(utf8.begin(), utf8.end());
}
#endif

// A context of PROJ's that finds its data and never goes on the network: grids and
// servers stay out, since a surveyor's points must not depend on what some server says
// today, and the operation needs neither.
PJ_CONTEXT* newContext() {
  PJ_CONTEXT* ctx = proj_context_create();
  if (!ctx) throw GeodesyError("PROJ cannot start");
  proj_context_set_enable_network(ctx, 0);
  proj_log_level(ctx, PJ_LOG_NONE);
#ifdef _WIN32
  if (const std::string folder = dataBesideProgram(); !folder.empty()) {
    const char* paths[] = {folder.c_str()};
    proj_context_set_search_paths(ctx, 1, paths);
  }
#endif
  return ctx;
}

std::string lastError(PJ_CONTEXT* ctx) {
  const char* text = proj_context_errno_string(ctx, proj_context_errno(ctx));
  return text ? text : "unknown error";
}

}  // namespace

struct Wgs84::Proj {
  PJ_CONTEXT* ctx = nullptr;
  PJ* op = nullptr;
  ~Proj() {
    if (op) proj_destroy(op);
    if (ctx) proj_context_destroy(ctx);
  }
};

Wgs84::Wgs84(PlaneSystem system) : system_(system), proj_(std::make_unique<Proj>()) {
  PJ_CONTEXT* ctx = newContext();
  proj_->ctx = ctx;
  // Both directions run through MSK 74-2; the city system's formula is Koordel's own.
  const std::string wkt = definitionWkt(PlaneSystem::Msk742);
  PJ* source = proj_create(ctx, wkt.c_str());
  if (!source) throw GeodesyError("PROJ does not take the definition of MSK 74 zone 2: " + lastError(ctx));
  PJ* target = proj_create(ctx, "EPSG:4326");
  if (!target) {
    proj_destroy(source);
    throw GeodesyError("PROJ does not know WGS 84 (EPSG:4326); is its data (proj.db) there? " + lastError(ctx));
  }
  PJ* op = proj_create_crs_to_crs_from_pj(ctx, source, target, nullptr, nullptr);
  proj_destroy(source);
  proj_destroy(target);
  if (!op) throw GeodesyError("PROJ finds no way from MSK 74 zone 2 to WGS 84: " + lastError(ctx));
  proj_->op = op;
}

Wgs84::Wgs84(PlaneSystem system, std::unique_ptr<Proj> proj) : system_(system), proj_(std::move(proj)) {}

Wgs84 Wgs84::copy() const {
  auto proj = std::make_unique<Proj>();
  proj->ctx = newContext();
  proj->op = proj_clone(proj->ctx, proj_->op);
  if (!proj->op) throw GeodesyError("PROJ cannot copy its operation from MSK 74 zone 2 to WGS 84: " + lastError(proj->ctx));
  return Wgs84(system_, std::move(proj));
}

Wgs84::~Wgs84() = default;
Wgs84::Wgs84(Wgs84&&) noexcept = default;
Wgs84& Wgs84::operator=(Wgs84&&) noexcept = default;

namespace {

// The first of `n` points whose coordinates PROJ left infinite, or `n`.
std::size_t firstUnplaced(const double* a, const double* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(a[i]) || !std::isfinite(b[i])) return i;
  return n;
}

}  // namespace

std::size_t Wgs84::toWgs84(double* x, double* y, std::size_t n) const {
  if (system_ == PlaneSystem::City)
    for (std::size_t i = 0; i < n; ++i) {
      const PlanePoint m = apply(kCityToMsk, x[i], y[i]);
      x[i] = m.x;
      y[i] = m.y;
    }
  // The definition's axes are easting, northing; EPSG:4326's latitude, longitude.
  proj_errno_reset(proj_->op);
  proj_trans_generic(proj_->op, PJ_FWD, y, sizeof(double), n, x, sizeof(double), n, nullptr, 0, 0, nullptr, 0, 0);
  // Easting's place now holds the latitude, northing's the longitude.
  for (std::size_t i = 0; i < n; ++i) std::swap(x[i], y[i]);
  return firstUnplaced(x, y, n);
}

std::size_t Wgs84::fromWgs84(double* lat, double* lon, std::size_t n) const {
  proj_errno_reset(proj_->op);
  proj_trans_generic(proj_->op, PJ_INV, lat, sizeof(double), n, lon, sizeof(double), n, nullptr, 0, 0, nullptr, 0,
                     0);
  // Latitude's place now holds the easting, longitude's the northing.
  for (std::size_t i = 0; i < n; ++i) std::swap(lat[i], lon[i]);
  const std::size_t placed = firstUnplaced(lat, lon, n);
  if (system_ == PlaneSystem::City)
    for (std::size_t i = 0; i < placed; ++i) {
      const PlanePoint c = apply(kMskToCity, lat[i], lon[i]);
      lat[i] = c.x;
      lon[i] = c.y;
    }
  return placed;
}

std::string definitionWkt1(PlaneSystem system) {
  if (system == PlaneSystem::City) return {};
  PJ_CONTEXT* ctx = newContext();
  PJ* crs = proj_create(ctx, definitionWkt(system).c_str());
  const char* wkt = crs ? proj_as_wkt(ctx, crs, PJ_WKT1_GDAL, nullptr) : nullptr;
  std::string out = wkt ? wkt : "";
  if (crs) proj_destroy(crs);
  proj_context_destroy(ctx);
  if (out.empty()) throw GeodesyError("PROJ cannot write the definition as WKT 1");
  return out;
}

std::string projVersion() {
  const PJ_INFO info = proj_info();
  return info.version ? info.version : "";
}

}  // namespace koordel::geodesy
