/*
 * Turns a copied table into a raw list in two passes. The first reads the table line by line and
 * writes each accepted point to a scratch file, counting as it goes and reporting oddities through
 * Told; the second sends the count and then that file to standard output. Standard output is
 * opened only after the whole table is read and has given a point, so a table that fails earlier
 * leaves no partial list.
 */
#include "batch/import_command.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "batch/byte_streams.h"
#include "batch/inputs.h"
#include "batch/problems.h"
#include "batch/report.h"
#include "files/descriptor.h"
#include "formats/code_page.h"
#include "survey/table.h"

namespace koordel::batch {

namespace {

using survey::TablePoint;

std::string quotedName(const std::string& name) { return "\"" + readableUtf8(name) + "\""; }

// What the user learns of the table besides its points.
class Told {
 public:
  Told(Progress& progress, std::string shown) : progress_(progress), shown_(std::move(shown)) {}
  void at(long line, const std::string& what) const {
    report(progress_, shown_ + ":" + std::to_string(line) + ": " + what);
  }
  void whole(const std::string& what) const { report(progress_, shown_ + ": " + what); }

 private:
  // Held by reference, so the Progress must outlive this object.
  Progress& progress_;
  std::string shown_;
};

void importFilter(const ImportOptions& options, const std::string& file, Progress& progress) {
  progress.begin(file == "-" ? kStandardInput : file);
  needStandardOutput();
  Input input = Input::open(file);
  const Told told(progress, input.shown());
  progress.expect(input.size(), 1);
  progress.step("reading the table");
  // The count comes first in the list and is known only at the end of the table: the
  // points wait in the scratch folder.
  Scratch dir;
  const std::string points = dir.file("points.txt");
  // Empty lines are counted in both skipped and empty: 3 unreadable and 2 empty lines give "5
  // lines skipped (2 of them empty)".
  long count = 0, skipped = 0, empty = 0, closings = 0;
  {
    TextWriter out(scratchSink(points));
    CountingSource read(input.source(), progress);
    // The reader owns only the borrowing wrapper; read is declared before it and so outlives it.
    TextReader in(std::make_unique<BorrowedSource>(read));
    std::optional<TablePoint> first;  // of the contour that the points run round
    std::optional<survey::TableSystem> system;
    bool mixed = false;
    for (std::string line; !in.atEnd();) {
      // Taken before the line is read, so that messages name this line and not the next.
      const long at = in.line();
      in.readLine(line);
      in.skipLine();
      if (survey::isBlankTableLine(line)) {
        ++skipped;
        ++empty;
        continue;
      }
      const std::optional<TablePoint> p = survey::tablePoint(line);
      if (!p) {
        ++skipped;
        told.at(at, "skipped: " + quotedLine(readableUtf8(line)));
        continue;
      }
      // A contour ends with its first point again; the points after it begin another.
      if (first && p->name == first->name && p->xValue == first->xValue && p->yValue == first->yValue) {
        // For points A, B, C, A, D the second A clears first, and D then starts a new contour. A
        // kept closing point falls through to be written, but starts nothing. Name, X and Y must
        // all match, so a reused name with other coordinates closes nothing.
        first.reset();
        if (!options.keepClosing) {
          ++closings;
          told.at(at, "the contour closes at its first point " + quotedName(p->name) +
                          ", which is left out (--keep-closing keeps it)");
          continue;
        }
      } else if (!first) {
        first = p;
      }
      if (!system) {
        system = p->system;
      } else if (*system != p->system && !mixed) {
        // Only the first change of system is told; the points are written all the same.
        mixed = true;
        told.at(at, std::string("X and Y of ") + survey::systemWords(p->system) + ", the points before of " +
                        survey::systemWords(*system));
      }
      // Only a warning: the point is written from p, not with the ordered name.
      const std::string ordered = survey::orderedNameOf(p->name);
      if (ordered != p->name)
        told.at(at, "the name " + quotedName(p->name) + " comes out of ordering as " + quotedName(ordered));
      out.text(survey::rawLineOf(*p)).endLine();
      ++count;
    }
    // The scratch file must be complete before it is read back below.
    out.close();
  }
  if (count == 0)
    throw Problem(input.shown() +
                  ": no line reads as a point (a name, then X and Y of MSK 74 zone 2 or of the city system); nothing "
                  "was written");
  // Left-out closing points alone bring no summary, since each was told at its line.
  if (skipped > 0)
    told.whole(std::to_string(skipped) + (skipped == 1 ? " line" : " lines") + " skipped" +
               (empty > 0 ? " (" + std::to_string(empty) + " of them empty)" : "") + ", " + std::to_string(count) +
               (count == 1 ? " point" : " points") + " taken" +
               (closings > 0 ? ", " + std::to_string(closings) + " closing " + (closings == 1 ? "point" : "points") +
                                   " left out"
                             : ""));
  std::unique_ptr<ByteSink> output = standardOutput();
  const std::string countLine = std::to_string(count) + "\r\n";
  output->write(countLine.data(), countLine.size());
  std::unique_ptr<ByteSource> from = fileSource(points);
  pour(*from, *output);
  output->close();
}

}  // namespace

int importTable(const ImportOptions& options, const std::string& file, Progress& progress) {
  return attempt(progress, [&] { importFilter(options, file, progress); }) ? 0 : 1;
}

}  // namespace koordel::batch
