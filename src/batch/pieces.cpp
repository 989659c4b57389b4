#include "batch/pieces.h"

#include "road/jobs.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <latch>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "convert/convert_list.h"
#include "export/akt.h"
#include "export/csv.h"
#include "export/dxf.h"
#include "pointlist/descriptor.h"
#include "pointlist/list_reader.h"
#include "pointlist/ordering.h"
#include "pointlist/pane_filter.h"
#include "pointlist/scratch.h"
#include "pointlist/text_reader.h"
#include "pointlist/text_writer.h"

namespace koordel::batch {

namespace {

// Below this a piece costs more in threads and files than it saves.
constexpr off_t kSmallestPiece = 16 * 1024;
// Each piece holds a few buffers of 64 KiB at a time: past about ten, more pieces cost
// more memory than they save time, the reading and writing being shared by all. A
// number of threads that the user chose goes beyond it.
constexpr unsigned kMostPieces = 10;
// How far past its aim a cut may be looked for, and the longest line it may follow.
constexpr off_t kFarthestCut = 1 << 20;
constexpr std::size_t kLongestCutLine = 4096;

using LineTest = bool (*)(std::string_view line);

// The first offset after `from` that follows a line which `readsAlone`, the line that
// holds `from` not counted; none within reach.
std::optional<off_t> cutAfter(const Input& input, off_t from, off_t end, LineTest readsAlone) {
  std::string line;
  bool lineStarted = false;  // the line holding `from` is passed over
  bool tooLong = false;
  std::vector<char> buf(kChunk);
  const auto bytes = input.range(from, std::min(end, from + kFarthestCut));
  for (off_t at = from; at < end && at < from + kFarthestCut;) {
    const auto got = static_cast<ssize_t>(bytes->read(buf.data(), buf.size()));
    if (got <= 0) return std::nullopt;
    for (ssize_t i = 0; i < got; ++i) {
      const char c = buf[static_cast<std::size_t>(i)];
      if (c == '\n') {
        std::string_view text = line;
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);  // the CR of a CR LF
        if (lineStarted && !tooLong && readsAlone(text)) return at + i + 1;
        lineStarted = true;
        tooLong = false;
        line.clear();
      } else if (lineStarted && !tooLong) {
        if (line.size() == kLongestCutLine) tooLong = true;
        else line += c;
      }
    }
    at += got;
  }
  return std::nullopt;
}

struct Range {
  off_t begin;
  off_t end;
};

// Where the list may be cut into about as many pieces as there are threads; fewer than
// two when that is not worth it.
std::vector<Range> cut(const Input& input, LineTest readsAlone) {
  if (!input.rereadable()) return {};
  const off_t begin = input.begin();
  const off_t end = begin + static_cast<off_t>(input.size());
  const unsigned threads = road::jobsChosen() ? road::jobs() : std::min(kMostPieces, road::jobs());
  const auto wanted = static_cast<unsigned>(std::min<off_t>(threads, (end - begin) / kSmallestPiece));
  std::vector<Range> pieces;
  off_t from = begin;
  for (unsigned k = 1; k < wanted; ++k) {
    const off_t aim = begin + (end - begin) / wanted * k;
    const std::optional<off_t> at = cutAfter(input, std::max(aim, from), end, readsAlone);
    if (!at || *at >= end) break;
    pieces.push_back({from, *at});
    from = *at;
  }
  pieces.push_back({from, end});
  return pieces;
}

// A piece's bytes, read in place. The first line of a list is special (ordering keeps
// it as it is, the list reader takes the count from it): a piece after the first gets
// `standIn` in its place.
std::unique_ptr<CountingSource> pieceSource(const Input& input, const Range& r, bool first, bool paneFirst,
                                            const std::string& standIn, Progress& progress) {
  std::unique_ptr<ByteSource> bytes = input.range(r.begin, r.end);
  if (paneFirst) bytes = std::make_unique<PaneSource>(std::move(bytes));
  if (!first) bytes = std::make_unique<PrefixSource>(standIn, std::move(bytes));
  return std::make_unique<CountingSource>(std::move(bytes), progress);
}

// The scratch files of the pieces, removed however the work ends.
class PieceFiles {
 public:
  PieceFiles(Scratch& scratch, std::size_t pieces, std::size_t perPiece) : files_(pieces) {
    for (auto& f : files_)
      for (std::size_t k = 0; k < perPiece; ++k) f.push_back(guard_.add(scratch.file("piece")));
  }
  const std::string& operator()(std::size_t piece, std::size_t k) const { return files_[piece][k]; }

 private:
  ScratchFiles guard_;
  std::vector<std::vector<std::string>> files_;
};

// One thread per piece, all started together, so that memory, a few buffers per piece,
// is the same for a short list as for a long one.
class Crew {
 public:
  explicit Crew(std::size_t size) : started_(static_cast<std::ptrdiff_t>(size)), left_(size) {}
  // Waits for every thread, whatever happened.
  ~Crew() {
    started_.count_down(static_cast<std::ptrdiff_t>(left_));
    for (auto& r : running_)
      if (r.valid()) r.wait();
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  // False when no thread is to be had.
  bool start(std::function<void()> work) {
    try {
      running_.push_back(std::async(std::launch::async, [this, work = std::move(work)] {
        started_.arrive_and_wait();
        work();
      }));
    } catch (const std::system_error&) {
      return false;
    }
    --left_;
    return true;
  }
  // Waits for the i-th piece, drawing the progress line meanwhile; false when it failed.
  bool finished(std::size_t i, Progress& progress) {
    wait(running_[i], progress);
    try {
      running_[i].get();
      return true;
    } catch (...) {
      return false;  // the whole list, read again in one piece, tells what and where
    }
  }
  template <class T>
  static void wait(std::future<T>& f, Progress& progress) {
    while (f.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) progress.advance(0);
  }

 private:
  std::latch started_;
  std::size_t left_;
  std::vector<std::future<void>> running_;
};

// Passes bytes on and counts them.
class CountingSink : public ByteSink {
 public:
  explicit CountingSink(ByteSink& next) : next_(next) {}
  void write(const char* data, std::size_t n) override {
    next_.write(data, n);
    bytes_ += n;
  }
  std::uint64_t bytes() const { return bytes_; }

 private:
  ByteSink& next_;
  std::uint64_t bytes_ = 0;
};

// Writes `bytes` to `out`, counting them into `done`.
void emit(ByteSink& out, const std::string& bytes, Pieces& done) {
  out.write(bytes.data(), bytes.size());
  done.written += bytes.size();
}

void emitFile(ByteSink& out, const std::string& path, Pieces& done, Progress& progress) {
  auto source = scratchSource(path, progress);
  CountingSink counting(out);
  pour(*source, counting);
  done.written += counting.bytes();
  removeScratchFile(path);
}

// Text written by a core writer into a string.
std::string written(const std::function<void(TextWriter&)>& write) {
  std::string text;
  TextWriter out = TextWriter::toString(text);
  write(out);
  out.close();
  return text;
}

// ---- Ordering --------------------------------------------------------------------------

struct Counted {
  std::int32_t count = 0;  // point lines, for the count line
  bool endsList = false;   // a Ctrl-Z ends the list in this piece
};

enum OrderFile { kReversed, kOrdered, kResult, kOrderFiles };

// Orders (and converts) one piece. Its count is handed over as soon as it is known, so
// that the list's count line can go out while the pieces are still at work; each piece
// writes a count line of its own, which goes.
void orderPiece(const Input& input, const Range& r, bool first, const Transform* transform, const PieceFiles& files,
                std::size_t i, std::promise<Counted>& counted, Progress& progress) {
  try {
    // An empty line stands in for the count line, so that the piece's first point line
    // is reversed and counted like any other.
    auto source = pieceSource(input, r, first, false, "\n", progress);
    const CountingSource& seen = *source;
    TextReader raw(std::move(source));
    TextWriter words(scratchSink(files(i, kReversed)));
    Counted c;
    c.count = reverseLines(raw, words);
    words.close();
    c.endsList = seen.metCtrlZ();
    counted.set_value(c);
  } catch (...) {
    counted.set_exception(std::current_exception());
    throw;
  }
  auto result = [&] { return TextWriter(std::make_unique<DropFirstLine>(throughPaneInto(scratchSink(files(i, kResult))))); };
  TextReader reversed = countedReader(files(i, kReversed), progress);
  TextWriter ordered = transform ? TextWriter(scratchSink(files(i, kOrdered))) : result();
  writeOrderedLines(reversed, ordered, 0);
  ordered.close();
  reversed.close();
  removeScratchFile(files(i, kReversed));
  if (transform) {
    TextReader list = countedReader(files(i, kOrdered), progress);
    TextWriter converted = result();
    convertList(list, converted, *transform);
    converted.close();
    list.close();
    removeScratchFile(files(i, kOrdered));
  }
}

// ---- Exports ---------------------------------------------------------------------------

// What a drawing has around its records: the parts that come once per drawing, not
// once per piece.
struct Frame {
  std::string beginning;
  std::string end;
};

Frame drawingFrame() {
  return {written([](TextWriter& out) { writeDxfBeginning(out); }),
          written([](TextWriter& out) { writeDxfEnd(out); })};
}

enum ExportFile { kInserts, kTexts, kExportFiles };

struct PieceExport {
  Format format;
  // How a CSV, an AKT or a conversion writes one piece.
  std::function<void(TextReader&, TextWriter&)> stream;
  bool paneFirst;
  std::string standIn;   // a count line, for a piece after the first
  std::size_t dropped;   // bytes the export writes for the stand-in list
  std::optional<Frame> frame;
};

void exportPiece(const Input& input, const Range& r, bool first, const PieceExport& how, const PieceFiles& files,
                 std::size_t i, bool& endsList, Progress& progress) {
  const auto open = [&] { return TextReader(pieceSource(input, r, first, how.paneFirst, how.standIn, progress)); };
  const auto into = [&](std::size_t k, std::size_t front) {
    std::unique_ptr<ByteSink> sink = throughPaneInto(scratchSink(files(i, k)));
    if (front > 0) sink = std::make_unique<DropFirstBytes>(front, std::move(sink));
    return TextWriter(std::move(sink));
  };
  // Kept here, not in the reader, so that it can tell afterwards whether it met a Ctrl-Z.
  const auto source = pieceSource(input, r, first, how.paneFirst, how.standIn, progress);
  const auto borrowed = [&source] { return TextReader(std::make_unique<BorrowedSource>(*source)); };
  if (how.format != Format::Dxf) {
    TextReader in = borrowed();
    TextWriter out = into(kInserts, first ? 0 : how.dropped);
    how.stream(in, out);
    out.close();
    endsList = source->metCtrlZ();
    return;
  }
  // The piece's inserts, then its texts; the drawing's frame is written once, around
  // all pieces.
  for (const std::size_t k : {std::size_t{kInserts}, std::size_t{kTexts}}) {
    TextWriter out = into(k, 0);
    TextReader in = k == kInserts ? borrowed() : open();
    ListReader list(in);
    if (k == kInserts)
      writeDxfInserts(list, out);
    else
      writeDxfTexts(list, out);
    out.close();
  }
  endsList = source->metCtrlZ();
}

}  // namespace

Pieces orderInPieces(const Input& input, const Transform* transform, Scratch& scratch, ByteSink& out,
                     Progress& progress) {
  const std::vector<Range> ranges = cut(input, orderingReadsAlone);
  if (ranges.size() < 2) return {};
  const PieceFiles files(scratch, ranges.size(), kOrderFiles);
  std::vector<std::promise<Counted>> counts(ranges.size());
  std::vector<std::future<Counted>> counted;
  Pieces done;
  {
    Crew crew(ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      counted.push_back(counts[i].get_future());
      if (!crew.start([&, i] {
            orderPiece(input, ranges[i], i == 0, transform, files, i, counts[i], progress);
          }))
        return done;
    }
    std::vector<Counted> pieceCounts;
    for (auto& c : counted) {
      Crew::wait(c, progress);
      try {
        pieceCounts.push_back(c.get());
      } catch (...) {
        return done;  // the whole list, read again in one piece, tells what and where
      }
    }
    // A Ctrl-Z ends the list: the pieces after it are not part of it.
    std::size_t used = 0;
    std::int64_t count = 0;
    while (used < pieceCounts.size()) {
      count += pieceCounts[used].count;
      if (pieceCounts[used++].endsList) break;
    }
    if (count > std::numeric_limits<std::int32_t>::max()) return done;
    const auto total = static_cast<std::int32_t>(count);
    // The converted list's count is the one on the ordered list it is made of.
    emit(out, throughPane(transform ? convertedCountLine(total) : orderedCountLine(total)), done);
    // Each piece goes out as soon as it and those before it are done.
    for (std::size_t i = 0; i < used; ++i) {
      if (!crew.finished(i, progress)) return done;
      emitFile(out, files(i, kResult), done, progress);
    }
  }
  done.done = true;
  return done;
}

namespace {

Pieces listInPieces(const Input& input, PieceExport how, Scratch& scratch, ByteSink& out, Progress& progress) {
  const std::vector<Range> ranges = cut(input, listReaderReadsAlone);
  if (ranges.size() < 2) return {};
  if (how.format == Format::Dxf) {
    how.frame = drawingFrame();
  } else {
    // A piece after the first writes the head of a list without points.
    how.dropped = written([&](TextWriter& w) {
                    TextReader none = TextReader::fromString(how.standIn);
                    how.stream(none, w);
                  }).size();
  }
  const PieceFiles files(scratch, ranges.size(), kExportFiles);
  std::vector<char> endsList(ranges.size(), 0);
  Pieces done;
  {
    Crew crew(ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      if (!crew.start([&, i] {
            bool ends = false;
            exportPiece(input, ranges[i], i == 0, how, files, i, ends, progress);
            endsList[i] = ends;
          }))
        return done;
    }
    if (how.frame) emit(out, throughPane(how.frame->beginning), done);
    std::size_t used = ranges.size();
    for (std::size_t i = 0; i < used; ++i) {
      if (!crew.finished(i, progress)) return done;
      emitFile(out, files(i, kInserts), done, progress);
      // A Ctrl-Z ends the list: the pieces after it are not part of it.
      if (endsList[i]) used = i + 1;
    }
    if (how.frame) {
      for (std::size_t i = 0; i < used; ++i) emitFile(out, files(i, kTexts), done, progress);
      emit(out, throughPane(how.frame->end), done);
    }
  }
  done.done = true;
  return done;
}

}  // namespace

Pieces exportInPieces(const Input& input, Format format, bool paneFirst, Scratch& scratch, ByteSink& out,
                      Progress& progress) {
  auto stream = [format](TextReader& in, TextWriter& w) { exportStream(format, in, w, ListKind::Given); };
  return listInPieces(input, {format, stream, paneFirst, "0\r\n", 0, std::nullopt}, scratch, out, progress);
}


}  // namespace koordel::batch
