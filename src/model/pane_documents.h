#pragma once
// The documents of a pane's list that each pane's context menu saves: the coordinate
// catalogue and the scheme of the plot, made by the same writers as koordel-batch's
// export, with the coordinate system that the window knows the list is in. The items,
// their file types and the names proposed come from the format registry: a format with
// a menu caption is in the menu by its entry alone.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "export/documents.h"
#include "model/formats.h"
#include "model/interfaces.h"
#include "model/window.h"

namespace koordel::model {

// One item of a pane's menu: its caption and the formats its save dialog offers, the
// first of them proposed.
struct DocumentItem {
  std::string_view caption;
  std::vector<const FormatEntry*> formats;
};

// The title of the item's save dialog: its caption without the dots that say a dialog
// follows.
std::string saveTitle(const DocumentItem& item);

// The items in the order of the registry. Without `workbooks` (a build without the
// workbook library), formats that are workbooks are left out; without `maps` (a build
// without PROJ), the map files.
std::vector<DocumentItem> documentItems(bool workbooks, bool maps = false);

// The file that the save dialog proposes for `f` of a list named `list`: beside it, its
// name without its extension, then the format's ending ("pts.txt" gives
// "pts_catalogue.txt", "pts.txt_MCK742.txt" gives "pts.txt_MCK742_catalogue.txt"). A
// list without a name gives the ending alone, without its leading "_".
std::string proposedName(std::string_view list, const FormatEntry& f);

// The format of `item` that a name chosen in the save dialog is saved as: the one whose
// pattern's extension the name ends with (any case), else the type chosen in the dialog
// (its place among the item's formats), else the first.
const FormatEntry& chosenFormat(const DocumentItem& item, std::string_view chosen, std::size_t type);

// The coordinate system of a pane's list as documents name it: for the right pane the
// one the last conversion converted into; else the one the tag in the list's name tells;
// empty when neither does, and the document says it is not given.
std::string paneSystem(Side side, const Window::PaneList& list, std::optional<Conversion> lastConversion);

// The catalogue's workbook, which only a build with the workbook library makes
// (writeCatalogueXlsx): written to `path` with its temporary files in `tmpdir`.
using WorkbookWriter = std::function<void(const survey::Catalogue&, const DocumentOptions&, const std::string& path,
                                          const std::string& tmpdir)>;

// A map file of a list (a format made on the map), which only a build with PROJ makes
// (engine::writeMapFileOf): the list in the system that `into` converts into, written
// whole to the new file `path`, named `title` inside.
using MapWriter = std::function<void(Format f, const Text& list, const Direction& into, const std::string& title,
                                     const std::string& path)>;

// A list's document saved as a file: what it is made of.
struct DocumentSource {
  std::string list;    // the file that holds the list
  std::string name;    // its name, whose file name the document prints
  std::string system;  // as paneSystem() gives it
};

// Makes document `f` of `source` and saves it as `output` through `files`, which puts
// it in place only once all of it is written, an existing file replaced the safe way. A
// workbook or a map file is written first to a file that `scratch` names. Failures pass
// on: a Failure (the files', or InvalidInput of a number that does not read),
// PlotError, XlsxError, and the map writer's; a map file of a list whose system is not
// known is NoSystemForMap.
struct NoSystemForMap : std::runtime_error {
  NoSystemForMap() : std::runtime_error("a map file of a list of no known system") {}
};
void saveDocument(Files& files, const FormatEntry& f, const DocumentSource& source, const std::string& output,
                  const std::function<std::string(std::string_view)>& scratch, const WorkbookWriter& workbooks,
                  const MapWriter& maps = {});

// The documents of a window's panes, as its menus save them.
class PaneDocuments {
 public:
  // `scratch` names files in a private folder of the window's own; `workbooks` and
  // `maps` are empty where no workbook or no map file can be made.
  PaneDocuments(Window& window, Files& files, User& user, std::function<std::string(std::string_view)> scratch,
                WorkbookWriter workbooks = {}, MapWriter maps = {});

  std::vector<DocumentItem> items() const {
    return documentItems(static_cast<bool>(workbooks_), static_cast<bool>(maps_));
  }
  // The name the save dialog proposes for `f` of the pane's list.
  std::string proposed(Side side, const FormatEntry& f) const;
  bool hasList(Side side) const { return !window_.paneList(side).file.empty(); }
  std::string system(Side side) const;
  // Saves `f` of the pane's list as `output`; failures pass on.
  void save(Side side, const FormatEntry& f, const std::string& output);
  // The same as the user chose it in the menu and the save dialog: the file saved is
  // told in a box and a scheme opened to be looked at; a pane without a list, and a
  // failure, are told in a box of their own and leave no file. True when saved.
  bool saveChosen(Side side, const FormatEntry& f, const std::string& output);

 private:
  Window& window_;
  Files& files_;
  User& user_;
  std::function<std::string(std::string_view)> scratch_;
  WorkbookWriter workbooks_;
  MapWriter maps_;
};

}  // namespace koordel::model
