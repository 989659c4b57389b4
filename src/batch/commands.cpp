#include "batch/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "batch/inputs.h"
#include "batch/byte_streams.h"
#include "batch/check.h"
#include "batch/problems.h"
#include "batch/report.h"
#include "batch/warnings.h"
#include "engine/lists.h"
#include "export/catalogue_xlsx.h"
#include "export/documents.h"
#include "export/xlsx.h"
#include "files/descriptor.h"
#include "files/files.h"
#include "formats/list_reader.h"
#include "engine/jobs.h"
#include "engine/maps.h"
#include "geodesy/geopackage.h"
#include "geodesy/wgs84_csv.h"

namespace koordel::batch {

namespace {

// The user's line for a number that did not read. Lists made from a raw list keep its
// point lines in order, one line each after the count line, so the k-th point line of
// any of them leads back to the k-th point line of the raw list (as long as ordering
// joined no lines before it).
Problem placed(const ListFault& f, const std::string& shown, const std::function<TextReader()>& reread) {
  long line = f.line();
  if (f.kind() != ListKind::Given) {
    TextReader raw = reread();
    line = rawLineOfPoint(raw, line > 1 ? line - 1 : 1);
  }
  return Problem(shown + ":" + std::to_string(line) + ": " + f.wording());
}

// The user's line of a number that did not read in a list handed to an export: the
// reader's line, except that at the very end it has moved past the last line end.
long lineInGiven(const ListFault& f, const CountingSource& input) {
  long line = f.line();
  if (f.token().empty() && input.endedWithLineEnd() && line > 1) --line;
  return line;
}

Problem placedInGiven(const ListFault& f, const std::string& shown, const CountingSource& input) {
  return Problem(shown + ":" + std::to_string(lineInGiven(f, input)) + ": " + f.wording());
}

// Scratch files of one list, removed when it is done, so that the next one starts clean
// and a long road does not pile them up.
class ListScratch {
 public:
  explicit ListScratch(Scratch& scratch) : scratch_(scratch) {}
  std::string operator()(const char* name) { return made_.add(scratch_.file(name)); }

 private:
  Scratch& scratch_;
  ScratchFiles made_;
};

TextReader wholeList(const Input& input, Progress& progress) {
  return TextReader(std::make_unique<CountingSource>(input.range(input.begin(), std::numeric_limits<off_t>::max()),
                                                     progress));
}

// The raw list of a filter, which may be read more than once: in pieces, whole after a
// failure, and again to find the failing line. A pipe is therefore copied to the
// scratch folder first; a file is read in place.
Input rawInput(const std::string& file, ListScratch& scratch, Progress& progress) {
  Input input = Input::open(file);
  if (input.rereadable()) return input;
  const std::string copy = scratch("input.txt");
  progress.step("reading");
  {
    CountingSource from(input.source(), progress);
    auto to = scratchSink(copy);
    pour(from, *to);
    to->close();
  }
  return Input::copied(copy);
}

// Warns of what ordering did to the list that the user may not expect. Where names were
// cut, the list is ordered once more to find those that now equal another point's name:
// what went to standard output cannot be read back.
void warnOfNames(const Input& input, const OrderingNotes& notes, ListScratch& scratch, Progress& progress) {
  const OrderingReport report = reportOf(notes, [&](ByteSink& names) {
    progress.step("looking for equal names");
    const engine::Outcome again = engine::orderInBlocks(input, nullptr, names, progress);
    if (again.done) return;
    std::unique_ptr<ByteSink> rest = std::make_unique<BorrowedSink>(names);
    if (again.written > 0) rest = std::make_unique<DropFirstBytes>(again.written, std::move(rest));
    TextReader in = wholeList(input, progress);
    TextWriter out(std::move(rest));
    orderList(in, out, scratch("reversed-again.txt"), ListKind::Raw, progress);
    out.close();
  });
  warn(progress, input.shown(), report);
}

// The filters that order a raw list, and convert it with `transform`.
void orderFilter(const std::string& file, const Transform* transform, Progress& progress) {
  progress.begin(file == "-" ? kStandardInput : file);
  std::unique_ptr<ByteSink> output = standardOutput();
  Scratch dir;
  ListScratch scratch(dir);
  const Input input = rawInput(file, scratch, progress);
  progress.expect(input.size(), 2);  // counted, then made
  progress.step(transform ? "ordering and converting" : "ordering");
  const engine::Outcome pieces = engine::orderInBlocks(input, transform, *output, progress);
  if (pieces.done) {
    output->close();
    warnOfNames(input, pieces.notes, scratch, progress);
    return;
  }
  // What the pieces wrote before one failed is the start of what the whole list gives.
  if (pieces.written > 0) output = std::make_unique<DropFirstBytes>(pieces.written, std::move(output));
  const std::string reversed = scratch("reversed.txt");
  const std::string ordered = scratch("ordered.txt");
  OrderingNotes notes;
  try {
    progress.step("ordering");
    TextReader in = wholeList(input, progress);
    if (!transform) {
      // The window saves the ordered list from its pane over the chosen file.
      TextWriter out = paneWriter(std::move(output));
      notes = orderList(in, out, reversed, ListKind::Raw, progress);
      out.close();
    } else {
      // A conversion orders first and reads the working list that ordering wrote.
      {
        TextWriter out(scratchSink(ordered));
        notes = orderList(in, out, reversed, ListKind::Raw, progress);
        out.close();
      }
      // What the right pane shows and the TXT output saves.
      progress.step("converting");
      TextWriter out = paneWriter(std::move(output));
      convertOrdered(ordered, *transform, out, progress);
      out.close();
    }
  } catch (const ListFault& f) {
    throw placed(f, input.shown(), [&input] { return input.reread(); });
  }
  warnOfNames(input, notes, scratch, progress);
}

// An export takes the lists that order and convert write. Read by their columns, a raw
// list gives nonsense without a word (its "pp11 11.000" cut into a name field "pp11 11."
// and the number 0), so any other list is refused before a byte is written, at its
// first line that is not in those columns. A number that does not read on that line or
// before it is told in the reader's own words instead, which say more.
void checkGiven(const Input& input, Progress& progress) {
  if (fitsInBlocks(input, progress)) return;
  std::optional<Misfit> misfit;
  {
    CountingSource read(input.range(input.begin(), std::numeric_limits<off_t>::max()), progress);
    PaneSource pane(std::make_unique<BorrowedSource>(read));
    misfit = firstMisfit(pane);
  }
  if (!misfit) return;
  CountingSource read(input.range(input.begin(), std::numeric_limits<off_t>::max()), progress);
  TextReader in(std::make_unique<PaneSource>(std::make_unique<BorrowedSource>(read)));
  try {
    ListReader points(in);
    // Past the misfit, a failure of the reader comes too late to be the first word.
    for (Point p; in.line() <= misfit->line && points.next(p);) {
    }
  } catch (const InvalidInput& e) {
    const ListFault f(e, ListKind::Given);
    if (lineInGiven(f, read) <= misfit->line) throw placedInGiven(f, input.shown(), read);
  }
  throw Problem(input.shown() + ":" + std::to_string(misfit->line) + ": " + misfit->what +
                "; export takes what order or convert writes (--no-check takes any list)");
}

// The window's TXT file is its right pane saved: the list as the pane holds it.
void exportTxt(Input& input, Progress& progress) {
  progress.step("TXT");
  CountingSource read(input.source(), progress);
  PaneSource pane(std::make_unique<BorrowedSource>(read));
  std::unique_ptr<ByteSink> output = standardOutput();
  pour(pane, *output);
  output->close();
}

// ---- Workbooks ------------------------------------------------------------------------
// A sheet holds 1,048,575 points below its header row; a longer list goes on sheets
// "Точки 2", "Точки 3", … The user hears of it before the list is read, from its count
// line, and again once the workbook is made where the points did not keep to the count.

std::string sheetsOf(std::int64_t points) {
  const std::size_t sheets = xlsxSheets(points);
  if (sheets == 1) return "1 sheet, " + xlsxSheetName(1);
  return std::to_string(sheets) + " sheets, " + xlsxSheetName(1) + (sheets == 2 ? " and " : " to ") +
         xlsxSheetName(sheets);
}

const std::string kSheetHolds = "more than a sheet holds (" + grouped(kXlsxMaxPoints) + " points below its header row)";

// The count line's promise, when it is more than a sheet holds.
void tellPromise(Progress& progress, const std::string& shown, std::int32_t count) {
  if (count > kXlsxMaxPoints)
    report(progress, shown + ": its count line promises " + grouped(static_cast<std::uint64_t>(count)) + " points, " +
                         kSheetHolds + ": the workbook gets " + sheetsOf(count));
}

// The sheets the points filled, where they are not those the count line promised.
void tellSheets(Progress& progress, const std::string& shown, std::optional<std::int32_t> count,
                std::int64_t points) {
  const std::int64_t promised = std::max<std::int64_t>(count.value_or(0), 0);
  if (xlsxSheets(points) == xlsxSheets(promised)) return;
  const std::string made = grouped(static_cast<std::uint64_t>(points)) + " points";
  if (points > promised)
    report(progress, shown + ": " + made + ", more than its count line says (" +
                         grouped(static_cast<std::uint64_t>(promised)) + ") and " + kSheetHolds +
                         ": the workbook has " + sheetsOf(points));
  else
    report(progress, shown + ": " + made + ", not the " + grouped(static_cast<std::uint64_t>(promised)) +
                         " that its count line promises: the workbook has " + sheetsOf(points));
}

// The number on the count line of a list that can be read again, for telling the
// sheets before the list is read; none when it does not read.
std::optional<std::int32_t> countOf(const Input& input) {
  if (!input.rereadable()) return std::nullopt;
  try {
    TextReader in(std::make_unique<PaneSource>(input.range(input.begin(), std::numeric_limits<off_t>::max())));
    return ListReader(in).count();
  } catch (const InvalidInput&) {
    return std::nullopt;  // the export tells it in its own words
  }
}

// A workbook made whole in the scratch folder goes out only then, so that a failure
// leaves nothing on standard output.
void copyToStandardOutput(const std::string& book) {
  std::unique_ptr<ByteSource> from = fileSource(book);
  std::unique_ptr<ByteSink> output = standardOutput();
  pour(*from, *output);
  output->close();
}

// A workbook is a zip archive, written to a file: it is made in the scratch folder, so
// that a failure leaves nothing on standard output, and then copied. `count` is the
// count line's number when the user was told of it already.
void exportXlsx(Input& input, std::optional<std::int32_t> count, ListScratch& scratch, Progress& progress) {
  progress.step("XLSX");
  const std::string book = scratch("list.xlsx");
  std::int64_t points = 0;
  {
    CountingSource read(input.source(), progress);
    TextReader in(std::make_unique<PaneSource>(std::make_unique<BorrowedSource>(read)));
    XlsxOptions options;
    options.threads = engine::jobs();
    if (!count)
      options.counted = [&](std::int32_t n) {
        count = n;
        tellPromise(progress, input.shown(), n);
      };
    try {
      points = writeXlsx(in, book, std::filesystem::path(book).parent_path().string(), options);
    } catch (const InvalidInput& e) {
      throw placedInGiven(ListFault(e, ListKind::Given), input.shown(), read);
    } catch (const XlsxError& e) {
      throw Problem("koordel-batch: " + input.shown() + ": " + e.what());
    }
  }
  copyToStandardOutput(book);
  tellSheets(progress, input.shown(), count, points);
}

// The window's own exports, as its panes save them.
void exportText(const model::FormatEntry& entry, bool decimalComma, Input& input, ListScratch& scratch,
                Progress& progress) {
  const Format format = *entry.writer;
  std::unique_ptr<ByteSink> output = standardOutput();
  // Each comma takes the place of a point, so the bytes already written count the same.
  if (decimalComma) output = decimalCommas(std::move(output));
  progress.step(std::string(entry.shown));
  // The export reads the pane's copy of the list, and the file is saved from the pane
  // that the export result fills.
  const engine::Outcome pieces = engine::exportInBlocks(input, format, true, *output, progress);
  if (pieces.done) {
    output->close();
    return;
  }
  if (pieces.written > 0) output = std::make_unique<DropFirstBytes>(pieces.written, std::move(output));
  // Kept here, so that it can tell after a failure whether the list ended with a line end.
  CountingSource read(input.source(), progress);
  auto pane = std::make_unique<PaneSource>(std::make_unique<BorrowedSource>(read));
  try {
    if (format != Format::Dxf) {
      TextReader in(std::move(pane));
      TextWriter out = paneWriter(std::move(output));
      exportStream(format, in, out, ListKind::Given);
      out.close();
      return;
    }
    // A drawing reads its list twice: the pane copy is kept in the scratch folder.
    const std::string source = scratch("source.txt");
    {
      auto sink = scratchSink(source);
      pour(*pane, *sink);
      sink->close();
    }
    TextWriter out = paneWriter(std::move(output));
    exportList(format, source, out, ListKind::Given, progress);
    out.close();
  } catch (const ListFault& f) {
    throw placedInGiven(f, input.shown(), read);
  }
}

// The system a list is in (model::listSystemOf): the tag in its file name, else --from;
// where both tell, they agree, or nothing is made of the list.
std::string systemOf(const std::string& file, const Input& input, const std::string& fromSystem) {
  const model::ListSystem s = model::listSystemOf(file, fromSystem);
  if (s.clash)
    throw Problem(input.shown() + ": its name marks a list in " + std::string(s.system) + ", --from one in " +
                  fromSystem + "; nothing was written");
  return std::string(s.system);
}

// A document is made of the whole list, whose pane copy is read twice from the scratch
// folder: once for the code page of its names, once for its points. Nothing goes to
// standard output before every point has read.
void exportDocument(const model::FormatEntry& f, const ExportOptions& options, const std::string& file, Input& input,
                    ListScratch& scratch, Progress& progress) {
  progress.step(std::string(f.shown));
  DocumentOptions o = options.document;
  o.system = systemOf(file, input, options.fromSystem);
  // The file's own name, its bytes as given: a folder says nothing in a document.
  if (file != "-") {
    const std::string name = file.substr(file.find_last_of("/\\") + 1);
    o.listName = documentText(name, codingOf(name));
  }
  const std::string source = scratch("source.txt");
  CountingSource read(input.source(), progress);
  {
    PaneSource pane(std::make_unique<BorrowedSource>(read));
    auto sink = scratchSink(source);
    pour(pane, *sink);
    sink->close();
  }
  survey::Catalogue catalogue;
  try {
    catalogue = catalogueOf(readPlotPoints([&] { return countedReader(source, progress); }), o);
  } catch (const InvalidInput& e) {
    throw placedInGiven(ListFault(e, ListKind::Given), input.shown(), read);
  } catch (const PlotError& e) {
    throw Problem(input.shown() + ":" + std::to_string(e.line()) + ": " + e.what());
  }
  if (o.system.empty())
    report(progress, input.shown() + ": no tag in the list's name and no --from tells its coordinate system; the " +
                         std::string(f.shown) + " says it is not given");
  if (*f.document != Document::CatalogueWorkbook) {
    TextWriter out(standardOutput());
    writeDocument(*f.document, catalogue, o, out);
    out.close();
    return;
  }
  const std::string book = scratch("catalogue.xlsx");
  try {
    writeCatalogueXlsx(catalogue, o, book, std::filesystem::path(book).parent_path().string());
  } catch (const XlsxError& e) {
    throw Problem("koordel-batch: " + input.shown() + ": " + e.what());
  }
  copyToStandardOutput(book);
}

// The name a file of the list is given inside (a KML document, a GeoPackage layer): the
// list's file name without its folders, in UTF-8; empty for standard input.
std::string titleOf(const Input& input) {
  const std::string& shown = input.shown();
  if (shown == kStandardInput) return {};
  const std::size_t slash = shown.find_last_of("/\\");
  return readableUtf8(slash == std::string::npos ? shown : shown.substr(slash + 1));
}

// How the names of the list are read: in blocks side by side where it can be cut, else
// in one go.
TextCoding namesCodingOf(Input& input, Progress& progress) {
  if (input.rereadable())
    if (const std::optional<TextCoding> coding = engine::namesCodingInBlocks(input, progress)) return *coding;
  std::unique_ptr<ByteSource> source = input.source();
  return engine::namesCodingOf(*source, progress);
}

// A file for a map or a GIS: the points placed in WGS 84, in blocks side by side
// (engine/maps.h) where the list can be cut, else in one go; a GeoPackage is made in the scratch folder,
// as a workbook is, and then copied.
void exportMap(const ExportOptions& options, const std::string& file, Input& input, ListScratch& scratch,
               Progress& progress) {
  geodesy::MapOptions o;
  const std::optional<geodesy::MapFormat> text = engine::mapTextOf(options.as);
  if (text) o.format = *text;
  const std::string system = systemOf(file, input, options.fromSystem);
  const model::Direction* into = model::directionInto(system);
  // The command line asks for the system before the list is read (see main.cpp).
  if (!into) throw std::logic_error("a map file of a list without its system");
  o.system = engine::planeSystemOf(*into);
  o.dms = options.dms;
  o.decimalComma = options.decimalComma;
  o.title = titleOf(input);
  progress.step("reading the names");
  o.coding = namesCodingOf(input, progress);
  // A map file reads its list again, a KML twice: a pipe is kept in the scratch folder.
  if (!input.rereadable()) {
    const std::string copy = scratch("source.txt");
    CountingSource from(input.source(), progress);
    auto to = scratchSink(copy);
    pour(from, *to);
    to->close();
    input = Input::copied(copy);
  }
  progress.step(options.wgs84 ? std::string("CSV in WGS 84") : std::string(model::entryOf(options.as).shown));
  std::unique_ptr<CountingSource> read;
  const auto openList = [&] {
    read = std::make_unique<CountingSource>(input.source(), progress);
    return TextReader(std::make_unique<BorrowedSource>(*read));
  };
  try {
    if (!text) {
      const std::string book = scratch("list.gpkg");
      {
        TextReader in = openList();
        geodesy::writeGeoPackage(in, book, o.system, o.coding, o.title);
      }
      copyToStandardOutput(book);
      return;
    }
    std::unique_ptr<ByteSink> output = standardOutput();
    const engine::Outcome pieces = engine::mapInBlocks(input, o, *output, progress);
    if (!pieces.done) {
      if (pieces.written > 0) output = std::make_unique<DropFirstBytes>(pieces.written, std::move(output));
      geodesy::writeMapFile(o, openList, *output);
    }
    output->close();
  } catch (const InvalidInput& e) {
    if (!read) throw;
    throw placedInGiven(ListFault(e, ListKind::Given), input.shown(), *read);
  } catch (const geodesy::Unplaced& e) {
    throw Problem(input.shown() + ":" + std::to_string(e.line()) + ": " + e.what());
  } catch (const geodesy::GeodesyError& e) {
    throw Problem("koordel-batch: " + input.shown() + ": " + e.what());
  } catch (const geodesy::GeoPackageError& e) {
    throw Problem("koordel-batch: " + input.shown() + ": " + e.what());
  }
}

}  // namespace

int convertFromWgs84(const model::Direction& to, const std::string& file, Progress& progress) {
  return attempt(progress, [&] {
           progress.begin(file == "-" ? kStandardInput : file);
           needStandardOutput();
           Input input = Input::open(file);
           progress.expect(input.size(), 1);
           progress.step("converting from WGS 84");
           CountingSource read(input.source(), progress);
           TextReader in(std::make_unique<BorrowedSource>(read));
           TextWriter out(standardOutput());
           geodesy::Wgs84CsvRead done;
           try {
             done = geodesy::convertWgs84Csv(in, out, engine::planeSystemOf(to));
           } catch (const geodesy::Wgs84CsvError& e) {
             throw Problem(input.shown() + ":" + std::to_string(e.line()) + ": " + e.what());
           } catch (const geodesy::GeodesyError& e) {
             throw Problem("koordel-batch: " + input.shown() + ": " + e.what());
           }
           out.close();
           if (done.cutCount > 0) {
             std::string names;
             for (const std::string& n : done.cutNames) names += (names.empty() ? "" : ", ") + n;
             report(progress, "koordel-batch: warning: " + input.shown() + ": " + std::to_string(done.cutCount) +
                                  " name(s) longer than the list's 8 bytes were cut to the letters that fit: " +
                                  names + (done.cutCount > static_cast<std::int64_t>(done.cutNames.size()) ? ", ..." : ""));
           }
         })
             ? 0
             : 1;
}

int order(const std::string& file, Progress& progress) {
  return attempt(progress, [&] { orderFilter(file, nullptr, progress); }) ? 0 : 1;
}

int convert(const model::Direction& direction, const std::string& file, Progress& progress) {
  return attempt(progress, [&] { orderFilter(file, direction.transform, progress); }) ? 0 : 1;
}

int exportAs(const ExportOptions& options, const std::string& file, Progress& progress) {
  const bool ok = attempt(progress, [&] {
    progress.begin(file == "-" ? kStandardInput : file);
    // Before the check reads the list: there would be nowhere to write its export.
    needStandardOutput();
    Scratch dir;
    ListScratch scratch(dir);
    // The check reads the list before the export does, and a pipe cannot be read twice:
    // it is kept in the scratch folder, on disk, where a list of any length fits.
    Input input = options.check ? rawInput(file, scratch, progress) : Input::open(file);
    // The check reads the list once, the export once, a drawing twice, a document three
    // times (its copy, then the copy twice), a map file twice (its names first), a KML
    // three times (once more for its contour).
    const model::FormatEntry& f = model::entryOf(options.as);
    const bool onMap = options.wgs84 || f.made == model::Made::OnMap;
    const unsigned reads = f.made == model::Made::Document    ? 3u
                           : onMap                             ? (options.as == model::Format::Kml ? 3u : 2u)
                           : options.as == model::Format::Dxf ? 2u
                                                               : 1u;
    progress.expect(input.size(), (options.check ? 1u : 0u) + reads);
    // A workbook's sheets are told from the count line before the list is read.
    std::optional<std::int32_t> count;
    if (options.as == model::Format::Xlsx) {
      count = countOf(input);
      if (count) tellPromise(progress, input.shown(), *count);
    }
    if (options.check) {
      progress.step("checking");
      checkGiven(input, progress);
    }
    if (onMap) return exportMap(options, file, input, scratch, progress);
    switch (f.made) {
      case model::Made::PaneText:
        return exportTxt(input, progress);
      case model::Made::Workbook:
        return exportXlsx(input, count, scratch, progress);
      case model::Made::ListExport:
        return exportText(f, options.decimalComma, input, scratch, progress);
      case model::Made::Document:
        return exportDocument(f, options, file, input, scratch, progress);
      case model::Made::OnMap:
        return exportMap(options, file, input, scratch, progress);
    }
  });
  return ok ? 0 : 1;
}

}  // namespace koordel::batch
