#include "model/formats.h"

#include <stdexcept>

namespace koordel::model {

namespace {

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
     Made::Workbook, std::nullopt, "", "", false, true},
    {Format::Kml, "kml", ".kml", "KML",
     "Google Earth and other maps: the points in WGS 84, named, Z as the altitude, and their contour",
     Made::OnMap, std::nullopt, "", ""},
    {Format::GeoJson, "geojson", ".geojson", "GeoJSON",
     "RFC 7946: the points in WGS 84 longitude and latitude, the name and Z as properties", Made::OnMap,
     std::nullopt, "", ""},
    {Format::Gpkg, "gpkg", ".gpkg", "GeoPackage",
     "a GeoPackage for QGIS: a point layer in the list's own system, defined inside", Made::OnMap, std::nullopt,
     "", "", false, true},
};

}  // namespace

std::span<const FormatEntry> formats() { return kFormats; }

const FormatEntry& entryOf(Format f) {
  for (const FormatEntry& e : kFormats)
    if (e.id == f) return e;
  throw std::logic_error("a format without its entry");
}

std::vector<const FormatEntry*> savedByButtons(bool left) {
  std::vector<const FormatEntry*> saved;
  // The pane's text goes before an export fills the pane with its own.
  for (const bool paneText : {true, false})
    for (const FormatEntry& e : kFormats)
      if (!(left ? e.leftButton : e.rightButton).empty() && (e.made == Made::PaneText) == paneText)
        saved.push_back(&e);
  return saved;
}

const FormatEntry* formatOfWord(std::string_view word) {
  for (const FormatEntry& e : kFormats)
    if (e.word == word) return &e;
  return nullptr;
}

}  // namespace koordel::model
