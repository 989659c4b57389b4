/*
 * Writes a point list into a new SQLite file laid out as a GeoPackage. Database holds the
 * connection and turns SQLite's error codes into GeoPackageError; Statement binds values to one
 * prepared statement and runs it. writeGeoPackage makes the tables, defines the reference systems,
 * then in one transaction streams the points while it gathers their extent, and registers the
 * layer with that extent. The extent is known only after the last point, so the layer's row in
 * gpkg_contents follows the points.
 */
#include "geodesy/geopackage.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "formats/list_reader.h"
#include "geodesy/map_text.h"
#include "geodesy/wgs84.h"

namespace koordel::geodesy {

namespace {

// The definition for the 4326 row, bound as a parameter by writeGeoPackage; the rows -1 and 0 come
// from kSchema itself.
constexpr const char* kWgs84Wkt1 =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],"
    "AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
    "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AXIS[\"Latitude\",NORTH],"
    "AXIS[\"Longitude\",EAST],AUTHORITY[\"EPSG\",\"4326\"]]";

// The tables that every GeoPackage has, with the three systems it must define, and the
// extension that adds the WKT2 column (1.2's gpkg_crs_wkt).
constexpr const char* kSchema = R"sql(
PRAGMA application_id = 1196444487;
PRAGMA user_version = 10200;
CREATE TABLE gpkg_spatial_ref_sys (
  srs_name TEXT NOT NULL, srs_id INTEGER NOT NULL PRIMARY KEY, organization TEXT NOT NULL,
  organization_coordsys_id INTEGER NOT NULL, definition TEXT NOT NULL, description TEXT,
  definition_12_063 TEXT NOT NULL DEFAULT 'undefined');
CREATE TABLE gpkg_contents (
  table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT NULL, identifier TEXT UNIQUE,
  description TEXT DEFAULT '', last_change DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE, srs_id INTEGER,
  CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id));
CREATE TABLE gpkg_geometry_columns (
  table_name TEXT NOT NULL, column_name TEXT NOT NULL, geometry_type_name TEXT NOT NULL,
  srs_id INTEGER NOT NULL, z TINYINT NOT NULL, m TINYINT NOT NULL,
  CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name),
  CONSTRAINT uk_gc_table_name UNIQUE (table_name),
  CONSTRAINT fk_gc_tn FOREIGN KEY (table_name) REFERENCES gpkg_contents(table_name),
  CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id));
CREATE TABLE gpkg_extensions (
  table_name TEXT, column_name TEXT, extension_name TEXT NOT NULL, definition TEXT NOT NULL,
  scope TEXT NOT NULL, CONSTRAINT ge_tce UNIQUE (table_name, column_name, extension_name));
INSERT INTO gpkg_extensions VALUES ('gpkg_spatial_ref_sys', 'definition_12_063', 'gpkg_crs_wkt',
  'http://www.geopackage.org/spec120/#extension_crs_wkt', 'read-write');
INSERT INTO gpkg_spatial_ref_sys VALUES ('Undefined cartesian SRS', -1, 'NONE', -1, 'undefined',
  'undefined cartesian coordinate reference system', 'undefined');
INSERT INTO gpkg_spatial_ref_sys VALUES ('Undefined geographic SRS', 0, 'NONE', 0, 'undefined',
  'undefined geographic coordinate reference system', 'undefined');
CREATE TABLE points (fid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, geom POINT, name TEXT, z REAL);
)sql";

class Database {
 public:
  explicit Database(const std::string& path) : path_(path) {
    // Made new: a GeoPackage is never written into someone's database.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE,
                        nullptr) != SQLITE_OK)
      fail("cannot make the GeoPackage");
  }
  // Reached with an open handle only when an exception cuts the writing short. sqlite3_close_v2
  // accepts a connection that still has unfinalized statements.
  ~Database() {
    if (db_) sqlite3_close_v2(db_);
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* get() { return db_; }
  // Runs one or more statements without parameters, stopping at the first that fails. The message
  // belongs to SQLite's allocator, so it is copied before it is freed and the exception is thrown.
  void run(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string text = message ? message : sqlite3_errmsg(db_);
      sqlite3_free(message);
      throw GeoPackageError("cannot write the GeoPackage " + path_ + ": " + text);
    }
  }
  // SQLITE_ROW and SQLITE_DONE are the normal results of a step, not errors.
  void check(int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) fail("cannot write the GeoPackage");
  }
  // The handle is null when SQLite could not even allocate it, and then there is no connection to
  // ask for a message.
  [[noreturn]] void fail(const std::string& what) {
    throw GeoPackageError(what + " " + path_ + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
  }
  // Ends the normal path and reports a failure, which the destructor cannot do. db_ is cleared
  // first so that the destructor does not close the handle again. sqlite3_close refuses while a
  // statement is unfinalized, so every Statement must be gone by now.
  void close() {
    sqlite3* db = db_;
    db_ = nullptr;
    if (sqlite3_close(db) != SQLITE_OK) throw GeoPackageError("cannot close the GeoPackage " + path_);
  }

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
};

// A prepared statement, finalized with the object; it keeps a reference to the Database, which
// must outlive it. The binders take SQLite's parameter numbers, which start at 1, and return the
// statement so that calls chain up to step.
class Statement {
 public:
  Statement(Database& db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db.get(), sql, -1, &st_, nullptr) != SQLITE_OK) db.fail("cannot write the GeoPackage");
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // SQLITE_TRANSIENT makes SQLite copy the bytes at once. The contents row needs this: the
  // temporary from systemName is gone before its step runs.
  Statement& text(int i, std::string_view s) {
    db_.check(sqlite3_bind_text(st_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& real(int i, double v) {
    db_.check(sqlite3_bind_double(st_, i, v));
    return *this;
  }
  Statement& whole(int i, std::int64_t v) {
    db_.check(sqlite3_bind_int64(st_, i, v));
    return *this;
  }
  Statement& blob(int i, const std::vector<unsigned char>& b) {
    db_.check(sqlite3_bind_blob(st_, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT));
    return *this;
  }
  // The reset makes the statement ready to run again but keeps its bindings, so a caller in a loop
  // has to bind each value that changes.
  void step() {
    db_.check(sqlite3_step(st_));
    db_.check(sqlite3_reset(st_));
  }

 private:
  Database& db_;
  sqlite3_stmt* st_ = nullptr;
};

template <class T>
void appendLittleEndian(std::vector<unsigned char>& out, T v) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));
  // Reversed only on a big-endian machine, so the bytes come out the same everywhere: the srs_id
  // 100742 (0x00018986) gives 86 89 01 00.
  if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

// A GeoPackage geometry: "GP", version 0, flags (little-endian, no envelope, which a
// point needs none of), the srs_id, then the point as little-endian WKB.
std::vector<unsigned char> pointBlob(int srsId, double easting, double northing) {
  std::vector<unsigned char> b = {'G', 'P', 0, 0x01};
  appendLittleEndian(b, static_cast<std::int32_t>(srsId));
  // The WKB has a byte-order mark of its own, 1 for little-endian, apart from the flag in the
  // header. The whole blob is 29 bytes: 8 of header, 5 of byte order and type, 16 of coordinates.
  b.push_back(0x01);
  appendLittleEndian(b, std::uint32_t{1});  // wkbPoint
  appendLittleEndian(b, easting);
  appendLittleEndian(b, northing);
  return b;
}

}  // namespace

int srsIdOf(PlaneSystem system) { return system == PlaneSystem::Msk742 ? 100742 : 100743; }

void writeGeoPackage(TextReader& list, const std::string& path, PlaneSystem system, TextCoding coding,
                     std::string_view title) {
  const int srs = srsIdOf(system);
  const std::string wkt1 = definitionWkt1(system);
  Database db(path);
  // A file in the scratch folder, copied out once whole: a failure throws it away, so
  // neither a journal nor a wait for the disk buys anything.
  db.run("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
  // The tables come first, then the systems, since the layer's rows refer to a system by its
  // srs_id.
  db.run(kSchema);
  Statement(db, "INSERT INTO gpkg_spatial_ref_sys VALUES ('WGS 84 geodetic', 4326, 'EPSG', 4326, ?, "
                "'longitude/latitude coordinates in decimal degrees on the WGS 84 spheroid', 'undefined')")
      .text(1, kWgs84Wkt1)
      .step();
  // The srs_id serves as the organization's own code too. The definition column is NOT NULL, so an
  // empty WKT 1 is stored as the word undefined, while the WKT2 text goes into definition_12_063.
  Statement(db, "INSERT INTO gpkg_spatial_ref_sys VALUES (?, ?, 'KOORDEL', ?, ?, ?, ?)")
      .text(1, system == PlaneSystem::Msk742 ? "MSK 74 zone 2" : "Chelyabinsk city system")
      .whole(2, srs)
      .whole(3, srs)
      .text(4, wkt1.empty() ? std::string("undefined") : wkt1)
      .text(5, systemName(system) + "; to WGS 84: " + std::string(kDatumShift))
      .text(6, definitionWkt(system))
      .step();

  // One transaction for all the points and the layer's rows; otherwise SQLite would make each
  // insert a transaction of its own.
  db.run("BEGIN");
  ListReader points(list);
  // An inside-out extent that the first point replaces: eastings 10 and 30 leave minX 10 and maxX
  // 30, while an empty list leaves minX above maxX, which is tested below.
  double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
  {
    // Prepared once and reused for every point; the block finalizes it before the database is
    // closed.
    Statement insert(db, "INSERT INTO points (geom, name, z) VALUES (?, ?, ?)");
    for (Point p; points.next(p);) {
      // A GeoPackage's geometries go easting first, whatever the system's axis order.
      insert.blob(1, pointBlob(srs, p.y, p.x)).text(2, pointName(p.name, coding)).real(3, p.z).step();
      minX = std::min(minX, p.y);
      maxX = std::max(maxX, p.y);
      minY = std::min(minY, p.x);
      maxY = std::max(maxY, p.x);
    }
  }
  {
    Statement contents(db, "INSERT INTO gpkg_contents (table_name, data_type, identifier, description, "
                           "min_x, min_y, max_x, max_y, srs_id) VALUES ('points', 'features', ?, ?, ?, ?, ?, ?, ?)");
    contents.text(1, title.empty() ? std::string_view("points") : title).text(2, systemName(system));
    // No points, no extent: the four stay NULL.
    if (minX <= maxX) contents.real(3, minX).real(4, minY).real(5, maxX).real(6, maxY);
    contents.whole(7, srs).step();
  }
  // The two zeros say that the geometries carry neither Z nor M; the height is in the z column of
  // points.
  Statement(db, "INSERT INTO gpkg_geometry_columns VALUES ('points', 'geom', 'POINT', ?, 0, 0)").whole(1, srs).step();
  db.run("COMMIT");
  db.close();
}

}  // namespace koordel::geodesy
