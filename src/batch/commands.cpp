#include "batch/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "batch/io.h"
#include "batch/pieces.h"
#include "batch/problems.h"
#include "batch/report.h"
#include "pointlist/files.h"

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

// A number that did not read in a list handed to an export: the reader's line is the
// user's line, except that at the very end it has moved past the last line end.
Problem placedInGiven(const ListFault& f, const std::string& shown, const CountingSource& input) {
  long line = f.line();
  if (f.token().empty() && input.endedWithLineEnd() && line > 1) --line;
  return Problem(shown + ":" + std::to_string(line) + ": " + f.wording());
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
  progress.step("reading", 0);
  {
    CountingSource from(input.source(), progress);
    auto to = scratchSink(copy);
    pour(from, *to);
    to->close();
  }
  return Input::copied(copy);
}

// The filters that order a raw list, and convert it with `transform`.
void orderFilter(const std::string& file, const Transform* transform, Progress& progress) {
  progress.begin(file == "-" ? kStandardInput : file);
  Scratch dir;
  ListScratch scratch(dir);
  const Input input = rawInput(file, scratch, progress);
  std::unique_ptr<ByteSink> output = standardOutput();
  progress.step(transform ? "ordering and converting" : "ordering", (transform ? 3 : 2) * input.size());
  const Pieces pieces = orderInPieces(input, transform, true, dir, *output, progress);
  if (pieces.done) {
    output->close();
    return;
  }
  // What the pieces wrote before one failed is the start of what the whole list gives.
  if (pieces.written > 0) output = std::make_unique<DropFirstBytes>(pieces.written, std::move(output));
  const std::string reversed = scratch("reversed.txt");
  const std::string ordered = scratch("ordered.txt");
  try {
    progress.step("ordering", 2 * input.size());
    TextReader in = wholeList(input, progress);
    if (!transform) {
      // The window saves the ordered list from its pane over the chosen file.
      TextWriter out = paneWriter(std::move(output));
      orderList(in, out, reversed, ListKind::Raw, progress);
      out.close();
      return;
    }
    // A conversion orders first and reads the working list that ordering wrote.
    {
      TextWriter out(scratchSink(ordered));
      orderList(in, out, reversed, ListKind::Raw, progress);
      out.close();
    }
    // What the right pane shows and the TXT output saves.
    progress.step("converting", fileSize(ordered));
    TextWriter out = paneWriter(std::move(output));
    convertOrdered(ordered, *transform, out, progress);
    out.close();
  } catch (const ListFault& f) {
    throw placed(f, input.shown(), [&input] { return input.reread(); });
  }
}

}  // namespace

int order(const std::string& file, Progress& progress) {
  return attempt(progress, [&] { orderFilter(file, nullptr, progress); }) ? 0 : 1;
}

int convert(const road::Direction& direction, const std::string& file, Progress& progress) {
  return attempt(progress, [&] { orderFilter(file, direction.transform, progress); }) ? 0 : 1;
}

int exportAs(Format format, const std::string& file, Progress& progress) {
  const bool ok = attempt(progress, [&] {
    progress.begin(file == "-" ? kStandardInput : file);
    Scratch dir;
    ListScratch scratch(dir);
    Input input = Input::open(file);
    std::unique_ptr<ByteSink> output = standardOutput();
    progress.step(formatName(format), (format == Format::Dxf ? 2 : 1) * input.size());
    // The export reads the pane's copy of the list, and the file is saved from the pane
    // that the export result fills.
    const Pieces pieces = exportInPieces(input, format, true, dir, *output, progress);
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
  });
  return ok ? 0 : 1;
}

}  // namespace koordel::batch
