/*
 * Holds each output format as one row of a constant table and answers from it which row belongs to
 * an id or a command-line word, which rows the buttons of a pane save, and which are documents.
 * The single lookups return a reference or pointer into the table, the two selections new vectors
 * of such pointers; as the table is static, the rows stay valid for the whole run. Both selections
 * depend on the row order, so moving a row can change their results.
 */
#include "model/formats.h"

#include <stdexcept>

#include "model/messages.h"

namespace koordel::model {

namespace {

// The first five rows fill FormatEntry by position, so a member added or moved before `binary`
// would shift their values; the last two `true` of the Xlsx row are `workbook` and `binary`. The
// other rows name their members, which must follow the order of declaration. Among rows sharing a
// menuCaption the order counts too: the text catalogue stands first of its three.
constexpr FormatEntry kFormats[] = {
    {Format::Csv, "csv", ".csv", "CSV", "semicolons, for a spreadsheet", Made::ListExport, ExportFormat::Csv,
     "Button10", "Button6"},
    {Format::Dxf, "dxf", ".dxf", "DXF", "AutoCAD, release 12", Made::ListExport, ExportFormat::Dxf, "Button11",
     "Button7", true},
    {Format::Akt, "akt", ".akt", "AKT", "MapCAD coordinate file", Made::ListExport, ExportFormat::Akt, "", "Button12"},
    {Format::Txt, "txt", "", "TXT", "the list as the window's TXT button saves it", Made::PaneText, std::nullopt, "",
     "Button4"},
    {Format::Xlsx, "xlsx", ".xlsx", "XLSX",
     "an Excel workbook: a header row Имя, X, Y, Z, the names as text, the numbers as numbers shown with 3 decimals",
     Made::Workbook, std::nullopt, "", "", false, std::nullopt, true, true},
    {.id = Format::Catalogue, .word = "catalogue", .suffix = ".catalogue.txt", .shown = "catalogue",
     .help = "the coordinate catalogue of the plot in fixed columns: each point's X and Y, the length and bearing "
             "of the side to the next, the perimeter and the area",
     .made = Made::Document, .document = Document::Catalogue, .menuCaption = msg::kMenuCatalogue,
     .menuEnding = "_catalogue.txt", .fileType = msg::kTypeCatalogueText, .pattern = "*.txt"},
    {.id = Format::CatalogueCsv, .word = "catalogue-csv", .suffix = ".catalogue.csv", .shown = "catalogue CSV",
     .help = "the catalogue with semicolons, for a spreadsheet in a Russian locale",
     .made = Made::Document, .document = Document::CatalogueCsv, .menuCaption = msg::kMenuCatalogue,
     .menuEnding = "_catalogue.csv", .fileType = msg::kTypeCatalogueCsv, .pattern = "*.csv"},
    {.id = Format::CatalogueXlsx, .word = "catalogue-xlsx", .suffix = ".catalogue.xlsx", .shown = "catalogue XLSX",
     .help = "the catalogue as an Excel workbook, its numbers as numbers",
     .made = Made::Document, .document = Document::CatalogueWorkbook, .workbook = true, .binary = true,
     .menuCaption = msg::kMenuCatalogue, .menuEnding = "_catalogue.xlsx", .fileType = msg::kTypeCatalogueXlsx,
     .pattern = "*.xlsx"},
    {.id = Format::Scheme, .word = "scheme", .suffix = ".scheme.svg", .shown = "scheme",
     .help = "an SVG drawing of the contour, north up: the names, the lengths, a north arrow and a scale bar",
     .made = Made::Document, .document = Document::Scheme, .menuCaption = msg::kMenuScheme,
     .menuEnding = "_scheme.svg", .fileType = msg::kTypeScheme, .pattern = "*.svg", .openedAfterSave = true},
    {.id = Format::Kml, .word = "kml", .suffix = ".kml", .shown = "KML",
     .help = "Google Earth and other maps: the points in WGS 84, named, Z as the altitude, and their contour",
     .made = Made::OnMap, .menuCaption = msg::kMenuMap, .menuEnding = ".kml", .fileType = msg::kTypeKml,
     .pattern = "*.kml"},
    {.id = Format::GeoJson, .word = "geojson", .suffix = ".geojson", .shown = "GeoJSON",
     .help = "RFC 7946: the points in WGS 84 longitude and latitude, the name and Z as properties",
     .made = Made::OnMap, .menuCaption = msg::kMenuMap, .menuEnding = ".geojson", .fileType = msg::kTypeGeoJson,
     .pattern = "*.geojson"},
    {.id = Format::Gpkg, .word = "gpkg", .suffix = ".gpkg", .shown = "GeoPackage",
     .help = "a GeoPackage for QGIS: a point layer in the list's own system, defined inside",
     .made = Made::OnMap, .binary = true, .menuCaption = msg::kMenuMap, .menuEnding = ".gpkg",
     .fileType = msg::kTypeGpkg, .pattern = "*.gpkg"},
};

}  // namespace

std::span<const FormatEntry> formats() { return kFormats; }

const FormatEntry& entryOf(Format f) {
  for (const FormatEntry& e : kFormats)
    if (e.id == f) return e;
  throw std::logic_error("a format without its entry");
}

// Scans the table twice, first for PaneText rows and then for the others, skipping rows without a
// button on that side. The right pane gives Txt, Csv, Dxf, Akt, though Txt stands after Akt in the
// table; on the left Txt has no button, which leaves Csv, Dxf.
std::vector<const FormatEntry*> savedByButtons(bool left) {
  std::vector<const FormatEntry*> saved;
  // The pane's text goes before an export fills the pane with its own.
  for (const bool paneText : {true, false})
    for (const FormatEntry& e : kFormats)
      if (!(left ? e.leftButton : e.rightButton).empty() && (e.made == Made::PaneText) == paneText)
        saved.push_back(&e);
  return saved;
}

std::vector<const FormatEntry*> documents() {
  std::vector<const FormatEntry*> found;
  // Tests that the optional holds a value, not which one. Xlsx is a workbook without a document
  // and stays out, while CatalogueXlsx is in.
  for (const FormatEntry& e : kFormats)
    if (e.document) found.push_back(&e);
  return found;
}

// The match is exact, case included: "csv" finds its row, "CSV" gives null.
const FormatEntry* formatOfWord(std::string_view word) {
  for (const FormatEntry& e : kFormats)
    if (e.word == word) return &e;
  return nullptr;
}

}  // namespace koordel::model
