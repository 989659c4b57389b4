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
#include "pointlist/files.h"

namespace koordel::batch {

namespace {

void report(Progress& progress, const std::string& message) {
  progress.clear();
  const std::string line = message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Runs one list's work and reports its failure; true when it went through.
bool attempt(Progress& progress, const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (const Problem& p) {
    report(progress, p.what());
  } catch (const Failure& f) {
    report(progress, std::string("koordel-batch: ") + failureWords(f));
  } catch (const std::bad_alloc&) {
    report(progress, "koordel-batch: out of memory");
  } catch (const std::exception& e) {
    report(progress, std::string("koordel-batch: ") + e.what());
  }
  return false;
}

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
  ~ListScratch() {
    for (const std::string& f : made_) ::unlink(f.c_str());
  }
  ListScratch(const ListScratch&) = delete;
  ListScratch& operator=(const ListScratch&) = delete;
  std::string operator()(const char* name) {
    made_.push_back(scratch_.file(name));
    return made_.back();
  }

 private:
  Scratch& scratch_;
  std::vector<std::string> made_;
};

struct Placement {
  std::string from;  // a scratch file
  std::string to;    // the user's file
};

[[noreturn]] void cannotWrite(const std::string& to, const Failure& f, int err) {
  throw Problem("koordel-batch: cannot write " + to + ": " + (err != 0 ? systemWords(err) : failureWords(f)));
}

// Puts the finished files in place. Each is first written whole beside its target, and
// only when all of them are written are they renamed over their targets, so that a file
// that cannot be written leaves every file of the list as it was. `files` ends with the
// list itself, which is thus the last to be touched.
void place(const std::vector<Placement>& files, Progress& progress) {
  std::uint64_t total = 0;
  for (const Placement& p : files) total += fileSize(p.from);
  progress.step("writing the files", total);
  std::vector<std::unique_ptr<ByteSink>> written;
  for (const Placement& p : files) {
    std::unique_ptr<ByteSink> sink;
    try {
      errno = 0;
      sink = replaceFile(p.to);
    } catch (const Failure& f) {
      cannotWrite(p.to, f, errno);
    }
    auto source = scratchSource(p.from, progress);
    try {
      pour(*source, *sink);
    } catch (const Failure& f) {
      cannotWrite(p.to, f, 0);
    }
    written.push_back(std::move(sink));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    try {
      written[i]->close();
    } catch (const Failure& f) {
      cannotWrite(files[i].to, f, 0);
    }
  }
}

void exportInto(Format format, const std::string& source, const std::string& result, ListKind kind, Scratch& scratch,
                Progress& progress) {
  // The window saves the pane copy of the list, exports it and saves the pane that the
  // export result fills.
  {
    auto sink = scratchSink(result);
    if (exportInPieces(Input::open(source), format, false, scratch, *sink, progress).done) {
      sink->close();
      return;
    }
  }
  TextWriter out = paneWriter(scratchSink(result));
  exportList(format, source, out, kind, progress);
  out.close();
}

// Runs the tasks side by side and waits for all of them. The failure passed on is the
// first in the order of the tasks, the one that the window, running them one after the
// other, meets first.
void sideBySide(std::vector<std::function<void()>> tasks, Progress& progress) {
  std::vector<std::future<void>> running;
  for (auto& task : tasks) {
    try {
      running.push_back(std::async(std::launch::async, std::move(task)));
    } catch (const std::system_error&) {
      // No thread to be had: the task runs here, in its turn.
      running.push_back(std::async(std::launch::deferred, std::move(task)));
    }
  }
  for (auto& r : running)
    while (r.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout) progress.advance(0);
  for (auto& r : running) r.get();
}

TextReader wholeList(const Input& input, Progress& progress) {
  return TextReader(std::make_unique<CountingSource>(input.range(input.begin(), std::numeric_limits<off_t>::max()),
                                                     progress));
}

// The ordered list of the raw list `input`, as the window's pane saves it, into the
// scratch file `left`: in pieces where the list allows, else whole.
void orderInto(const Input& input, const std::string& left, const std::string& reversed, Scratch& scratch,
               Progress& progress) {
  {
    auto sink = scratchSink(left);
    if (orderInPieces(input, nullptr, scratch, *sink, progress).done) {
      sink->close();
      return;
    }
  }
  TextReader raw = wholeList(input, progress);
  TextWriter out = paneWriter(scratchSink(left));
  orderList(raw, out, reversed, ListKind::Raw, progress);
  out.close();
}

struct Conversion {
  const std::string& reversed;
  const std::string& ordered;  // the working list, as ordering writes it
  const std::string& chosen;   // the ordered list as the pane saves it over the chosen file
  const std::string& right;    // the converted list as the right pane shows it
};

// The conversion's own ordering of the ordered list in `left`, and the conversion.
void orderAgainAndConvert(const std::string& left, const Transform& t, const Conversion& files, Scratch& scratch,
                          Progress& progress) {
  const Input list = Input::open(left);
  {
    auto chosen = scratchSink(files.chosen);
    auto right = scratchSink(files.right);
    if (orderInPieces(list, nullptr, scratch, *chosen, progress).done &&
        orderInPieces(list, &t, scratch, *right, progress).done) {
      chosen->close();
      right->close();
      return;
    }
  }
  {
    TextReader in = wholeList(list, progress);
    TextWriter out(std::make_unique<TeeSink>(scratchSink(files.ordered), throughPaneInto(scratchSink(files.chosen))));
    orderList(in, out, files.reversed, ListKind::Ordered, progress);
    out.close();
  }
  TextWriter out = paneWriter(scratchSink(files.right));
  convertOrdered(files.ordered, t, out, progress);
  out.close();
}

void roadOf(const std::string& file, const Direction& direction, Scratch& dir, Progress& progress) {
  progress.begin(file);
  // The road replaces the file, so it is a file of its own, not a pipe or a device.
  if (file == "-") throw Problem("koordel-batch: road: standard input cannot be ordered in place; use order");
  struct stat st{};
  const bool regular = ::stat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
  if (!regular) throw Problem("koordel-batch: cannot order " + file + " in place: it is no regular file");
  Input input = Input::open(file);
  ListScratch scratch(dir);
  const std::string reversed = scratch("reversed.txt");
  const std::string left = scratch("left.txt");
  const std::string leftCsv = scratch("left.csv");
  const std::string leftDxf = scratch("left.dxf");
  const std::string backup = scratch("backup.txt");
  const std::string reversedAgain = scratch("reversed-again.txt");
  const std::string ordered = scratch("ordered.txt");
  const std::string chosen = scratch("chosen.txt");
  const std::string right = scratch("right.txt");
  const std::string rightAkt = scratch("right.akt");
  const std::string rightCsv = scratch("right.csv");
  const std::string rightDxf = scratch("right.dxf");
  try {
    // Ordering: the left pane takes the ordered list and is saved over the chosen file;
    // the left-pane exports start from that same pane text.
    progress.step("ordering", 2 * input.size());
    orderInto(input, left, reversed, dir, progress);

    // The left pane's exports, and the conversion, which orders the chosen file again:
    // by now it holds the ordered list, so loading backs that up, ordering rewrites it
    // and fills the working list, which the conversion reads as it is. The right pane
    // shows the converted list; the TXT output saves it unchanged and the right-pane
    // exports start from it. None of these reads what another writes.
    const std::uint64_t size = fileSize(left);
    progress.step("exporting the ordered list, converting", 9 * size);
    sideBySide({[&] { exportInto(Format::Csv, left, leftCsv, ListKind::Ordered, dir, progress); },
                [&] { exportInto(Format::Dxf, left, leftDxf, ListKind::Ordered, dir, progress); },
                [&] { copyThroughPane(left, scratchSink(backup), progress); },
                [&] {
                  orderAgainAndConvert(left, *direction.transform, {reversedAgain, ordered, chosen, right}, dir,
                                       progress);
                }},
               progress);
    progress.step("exporting the converted list", 4 * fileSize(right));
    sideBySide({[&] { exportInto(Format::Akt, right, rightAkt, ListKind::Converted, dir, progress); },
                [&] { exportInto(Format::Csv, right, rightCsv, ListKind::Converted, dir, progress); },
                [&] { exportInto(Format::Dxf, right, rightDxf, ListKind::Converted, dir, progress); }},
               progress);
  } catch (const ListFault& f) {
    throw placed(f, file, [&input] { return input.reread(); });
  }
  const std::string output = file + direction.suffix;
  place({{backup, file + ".bak"},
         {leftCsv, file + ".csv"},
         {leftDxf, file + ".dxf"},
         {right, output},
         {rightAkt, output + ".akt"},
         {rightCsv, output + ".csv"},
         {rightDxf, output + ".dxf"},
         {chosen, file}},
        progress);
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
  const Pieces pieces = orderInPieces(input, transform, dir, *output, progress);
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

Direction directionTo(const std::string& system) {
  if (system == "msk") return {&kCityToMsk, "_MCK742.txt"};
  if (system == "city") return {&kMskToCity, "_CKChel.txt"};
  throw std::invalid_argument(system);
}

int road(const Direction& direction, const std::vector<std::string>& files, Progress& progress) {
  std::unique_ptr<Scratch> dir;
  if (!attempt(progress, [&] { dir = std::make_unique<Scratch>(); })) return 1;
  int failed = 0;
  for (const std::string& file : files)
    if (!attempt(progress, [&] { roadOf(file, direction, *dir, progress); })) ++failed;
  if (failed > 0 && files.size() > 1)
    report(progress, "koordel-batch: " + std::to_string(failed) + " of " + std::to_string(files.size()) +
                         " files failed and are left as they were");
  return failed > 0 ? 1 : 0;
}

int order(const std::string& file, Progress& progress) {
  return attempt(progress, [&] { orderFilter(file, nullptr, progress); }) ? 0 : 1;
}

int convert(const Direction& direction, const std::string& file, Progress& progress) {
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
