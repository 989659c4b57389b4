/*
 * Turns the list shown in a window's pane into a document file, from the menu items and proposed
 * names to the saved result. The format registry decides what the menu holds, and each format
 * entry then decides which of three ways saveDocument() takes: map file, text document or
 * workbook. A text document is built in memory, while the other two go through a scratch file that
 * is read back and erased. All three end in the same files.save(). PaneDocuments ties these
 * functions to a window, and its saveChosen() turns exceptions into messages for the user.
 */
#include "model/pane_documents.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "files/failure.h"
#include "formats/code_page.h"
#include "model/messages.h"
#include "model/outputs.h"
#include "model/systems.h"

namespace koordel::model {

namespace {

// Where the file's own name starts in a path of either system.
std::size_t fileNameStart(std::string_view path) {
  // Both separators count: "C:\data\pts.txt" has its last one at 7, so the name starts at 8. A
  // path that ends in a separator gives its own size, which means an empty name.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? 0 : slash + 1;
}

bool endsWithNoCase(std::string_view name, std::string_view ending) {
  // The size is compared first, as the iterator below would otherwise point before the start of a
  // shorter name.
  return name.size() >= ending.size() &&
         std::equal(ending.begin(), ending.end(), name.end() - static_cast<std::ptrdiff_t>(ending.size()),
                    [](char a, char b) {
                      // The casts matter for bytes above 0x7F: std::tolower is undefined for a
                      // negative char.
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
}

}  // namespace

std::vector<DocumentItem> documentItems(bool workbooks, bool maps) {
  std::vector<DocumentItem> items;
  for (const FormatEntry& f : formats()) {
    if (f.menuCaption.empty() || (f.workbook && !workbooks) || (f.made == Made::OnMap && !maps)) continue;
    // Formats with one caption share an item, which stands where the first of them stood. The
    // items keep pointers to the registry's entries, so those must outlive them.
    const auto same = std::find_if(items.begin(), items.end(),
                                   [&](const DocumentItem& item) { return item.caption == f.menuCaption; });
    if (same != items.end())
      same->formats.push_back(&f);
    else
      items.push_back({f.menuCaption, {&f}});
  }
  return items;
}

std::string saveTitle(const DocumentItem& item) {
  std::string_view title = item.caption;
  for (const std::string_view dots : {"…", "..."})
    if (title.ends_with(dots)) title.remove_suffix(dots.size());
  return std::string(title);
}

std::string proposedName(std::string_view list, const FormatEntry& f) {
  const std::size_t start = fileNameStart(list);
  std::string_view stem = list;
  // ".txt" is the extension, and ".profile" a name of its own.
  const std::size_t dot = list.find_last_of('.');
  // A dot before `start` belongs to a folder: in "C:\v1.2\pts" it is at 5 and the name starts at
  // 8, so the whole path stays the stem.
  if (dot != std::string_view::npos && dot > start) stem = list.substr(0, dot);
  // Nothing follows the folder, or the list has no name at all: "data/" with the ending
  // "_catalogue.txt" gives "data/catalogue.txt".
  if (stem.size() == start) {
    std::string_view alone = f.menuEnding;
    if (alone.starts_with('_')) alone.remove_prefix(1);
    return std::string(list.substr(0, start)) + std::string(alone);
  }
  return std::string(stem) + std::string(f.menuEnding);
}

const FormatEntry& chosenFormat(const DocumentItem& item, std::string_view chosen, std::size_t type) {
  // The formats are tried in the item's order, so where two share an extension the earlier one is
  // taken.
  for (const FormatEntry* f : item.formats) {
    const std::string_view pattern = f->pattern;
    const std::size_t dot = pattern.find_last_of('.');
    if (dot != std::string_view::npos && endsWithNoCase(chosen, pattern.substr(dot))) return *f;
  }
  // A `type` out of range falls back to the first format. An item without formats would make at()
  // throw, but documentItems() creates each item with one.
  return *item.formats.at(type < item.formats.size() ? type : 0);
}

std::string paneSystem(Side side, const Window::PaneList& list, std::optional<Conversion> lastConversion) {
  // The right pane shows what the last conversion made, whatever its name says.
  if (side == Side::Right && lastConversion) return std::string(directionOf(*lastConversion).intoSystem);
  const Direction* named = list.name.empty() ? nullptr : conversionFor(list.name);
  // The direction found converts out of the list's system, hence fromSystem here and intoSystem
  // above.
  return named ? std::string(named->fromSystem) : std::string();
}

void saveDocument(Files& files, const FormatEntry& f, const DocumentSource& source, const std::string& output,
                  const std::function<std::string(std::string_view)>& scratch, const WorkbookWriter& workbooks,
                  const MapWriter& maps) {
  if (f.made == Made::OnMap) {
    if (!maps) throw std::logic_error("no map files in this build");
    // Settled before a scratch file is named, so a list of unknown system leaves nothing to clean
    // up.
    const Direction* into = directionInto(source.system);
    if (!into) throw NoSystemForMap();
    const std::string name = source.name.substr(fileNameStart(source.name));
    const std::string made = scratch("map" + std::string(f.suffix));
    maps(f.id, files.readForPane(source.list), *into, documentText(name, codingOf(name)), made);
    const Text bytes = files.bytesOf(made);
    // Erased before the save, so a save that fails does not leave the scratch file behind.
    files.erase(made);
    files.save(output, bytes);
    return;
  }
  DocumentOptions o;
  o.system = source.system;
  // The file's own name, its bytes as they are: a folder says nothing in a document.
  if (!source.name.empty()) {
    const std::string name = source.name.substr(fileNameStart(source.name));
    o.listName = documentText(name, codingOf(name));
  }
  // The pane's copy of the list, read twice: for its code page, then for its points.
  const Text list = files.readForPane(source.list);
  // The lambda makes a new reader at each call, so each reading starts at the top of the same
  // list.
  const survey::Catalogue catalogue =
      catalogueOf(readPlotPoints([&] { return TextReader(std::make_unique<TextSource>(list)); }), o);
  // A format not made on the map must have its `document` set, as it is dereferenced here without
  // a check.
  if (*f.document != Document::CatalogueWorkbook) {
    std::string bytes;
    TextWriter out = TextWriter::toString(bytes);
    writeDocument(*f.document, catalogue, o, out);
    // The writer puts its output into `bytes`, so it is closed before the string is moved away.
    out.close();
    files.save(output, Text(std::move(bytes)));
    return;
  }
  if (!workbooks) throw std::logic_error("no workbooks in this build");
  const std::string book = scratch("document.xlsx");
  const std::size_t folder = fileNameStart(book);
  // The workbook's temporary files go beside it: "tmp/document.xlsx" has its name at 4, which
  // gives "tmp". A bare name gives the current directory.
  workbooks(catalogue, o, book, folder > 0 ? book.substr(0, folder - 1) : std::string("."));
  const Text made = files.bytesOf(book);
  files.erase(book);
  files.save(output, made);
}

// The window, files and user are kept as references and must outlive this object; the callbacks
// are its own.
PaneDocuments::PaneDocuments(Window& window, Files& files, User& user,
                             std::function<std::string(std::string_view)> scratch, WorkbookWriter workbooks,
                             MapWriter maps)
    : window_(window),
      files_(files),
      user_(user),
      scratch_(std::move(scratch)),
      workbooks_(std::move(workbooks)),
      maps_(std::move(maps)) {}

std::string PaneDocuments::proposed(Side side, const FormatEntry& f) const {
  return proposedName(window_.paneList(side).name, f);
}

std::string PaneDocuments::system(Side side) const {
  return paneSystem(side, window_.paneList(side), window_.lastConversion());
}

void PaneDocuments::save(Side side, const FormatEntry& f, const std::string& output) {
  const Window::PaneList& list = window_.paneList(side);
  saveDocument(files_, f, {list.file, list.name, system(side)}, output, scratch_, workbooks_, maps_);
}

bool PaneDocuments::saveChosen(Side side, const FormatEntry& f, const std::string& output) {
  if (!hasList(side)) {
    user_.message(msg::kNoListForDocument);
    return false;
  }
  // Doubles as the failure flag: empty after the handlers means the document was saved.
  std::string why;
  user_.busy(true);
  try {
    save(side, f, output);
  } catch (const Failure& e) {
    why = documentFault(e);
  } catch (const PlotError& e) {
    // NoSystemForMap is a std::runtime_error, so its handler has to stand before the general one
    // to keep its own message.
    why = msg::coordinateTooLarge(e.line());
  } catch (const NoSystemForMap&) {
    why = msg::kMapWithoutSystem;
  } catch (const std::exception& e) {
    // The workbook library's and PROJ's own failures, in their words.
    why = f.made == Made::OnMap ? msg::mapNotWritten(e.what()) : std::string(msg::kWorkbookNotWritten);
  }
  // Reached after a failure too, since the handlers above do not rethrow, so the busy state ends
  // before a box is shown.
  user_.busy(false);
  if (!why.empty()) {
    user_.message(msg::documentNotSaved(output, why));
    return false;
  }
  user_.message(msg::kSeeFile + output);
  if (f.openedAfterSave) user_.openFile(output);
  return true;
}

}  // namespace koordel::model
