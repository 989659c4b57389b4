#pragma once
// Every file that Koordel makes of a list, each format one entry: its word on the
// command line, the suffix its file gets, how it is made, and the buttons that save it
// from either pane. The window's buttons, koordel-batch's --as with its help and
// completion, the files of a road and the names that a road skips are all made of these
// entries; a new format is a new entry and its writer.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "export/documents.h"
#include "export/export.h"

namespace koordel::model {

enum class Format { Txt, Akt, Csv, Dxf, Xlsx, Catalogue, CatalogueCsv, CatalogueXlsx, Scheme, Kml, GeoJson, Gpkg };

// How a format's file is made of its list.
enum class Made {
  PaneText,    // the pane's text as it is, what the user typed in it included (TXT)
  ListExport,  // the core's writer of that format, through the pane (CSV, AKT, DXF)
  Workbook,    // a workbook, which only koordel-batch makes
  Document,    // a document of the whole list, with a survey's options (a catalogue, a
               // scheme), which only koordel-batch makes so far
  // A file for a map or a GIS, with its coordinate system: made by the geodesy library
  // (src/geodesy, on PROJ and SQLite) in the engine's blocks (engine/maps.h), which
  // only koordel-batch links so far.
  OnMap,
};

struct FormatEntry {
  Format id;
  std::string_view word;    // its name on the command line: --as WORD
  std::string_view suffix;  // appended to the name of the list it is made of
  std::string_view shown;   // what progress lines and help call it: "CSV"
  std::string_view help;    // what --as WORD gives, for --help
  Made made;
  std::optional<ExportFormat> writer = std::nullopt;  // for Made::ListExport
  // The buttons that save it: of the ordered list under the left pane, of the converted
  // list under the right one; empty where there is none.
  std::string_view leftButton = {};
  std::string_view rightButton = {};
  // A drawing is no text to read: once it is saved, its pane shows the list again.
  bool paneShowsListAfter = false;
  // For Made::Document: which one.
  std::optional<Document> document = std::nullopt;
  // A workbook: made only where libxlsxwriter is.
  bool workbook = false;
  // Bytes that are no text (a workbook, a GeoPackage): never sent to a terminal.
  bool binary = false;
  // The item of each pane's context menu that saves it (msg::kMenu…), empty for none;
  // formats of one caption are one item, whose save dialog offers their file types in
  // the order of their entries, the first proposed.
  std::string_view menuCaption = {};
  // What the proposed name has after the list's name without its extension:
  // "_catalogue.txt" gives "pts_catalogue.txt" for "pts.txt".
  std::string_view menuEnding = {};
  // The file type the save dialog shows for it (msg::kType…), and its pattern.
  std::string_view fileType = {};
  std::string_view pattern = {};
  // Once saved from a pane's menu, the file is opened with the system's program for it.
  bool openedAfterSave = false;
};

std::span<const FormatEntry> formats();
// The formats that buttons save of the list of the left pane (`left`) or the right one,
// in the order the road saves them: the pane's text as it is before any export takes
// the pane.
std::vector<const FormatEntry*> savedByButtons(bool left);
const FormatEntry& entryOf(Format f);
// The entry of the word that --as takes; none for any other word.
const FormatEntry* formatOfWord(std::string_view word);
// The documents, which take the options of a survey (--open, --from, --decimals).
std::vector<const FormatEntry*> documents();

}  // namespace koordel::model
