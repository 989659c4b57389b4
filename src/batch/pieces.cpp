#include "batch/pieces.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "batch/inputs.h"
#include "convert/convert_list.h"
#include "export/dxf.h"
#include "formats/code_page.h"
#include "files/descriptor.h"
#include "files/failure.h"
#include "formats/layout.h"
#include "formats/list_reader.h"
#include "formats/ordering.h"
#include "formats/pane_filter.h"
#include "formats/text_reader.h"
#include "formats/text_writer.h"
#include "model/jobs.h"
#include "model/pieces.h"

namespace koordel::batch {

namespace {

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

// Writes `bytes` to `out`, counting them into `done`.
void emit(ByteSink& out, const std::string& bytes, Pieces& done) {
  out.write(bytes.data(), bytes.size());
  done.written += bytes.size();
}

// Text written by a core writer into a string.
std::string written(const std::function<void(TextWriter&)>& write) {
  std::string text;
  TextWriter out = TextWriter::toString(text);
  write(out);
  out.close();
  return text;
}

// What a drawing has around its records: the parts that come once per drawing, not
// once per block.
struct Frame {
  std::string beginning;
  std::string end;
};

Frame drawingFrame() {
  return {written([](TextWriter& out) { writeDxfBeginning(out); }),
          written([](TextWriter& out) { writeDxfEnd(out); })};
}

// The list is worked on in blocks of about this many bytes, cut after lines that read
// alone. Threads take the blocks in turn, and the blocks go out in order
// as they are done, at most a few per thread in hand at a time: memory stays the same
// however long the list. A block costs its share of finding cuts and handing over,
// so blocks are large; a drawing's, which come out five times larger than they go in,
// are half as large, so that its blocks in hand take no more memory than the others'.
constexpr off_t kBlock = 128 * 1024;
constexpr off_t kDrawingBlock = kBlock / 2;
constexpr std::size_t kBlocksPerThread = 2;

// The bytes from `begin` to `end` of the input.
std::string bytesOf(const Input& input, off_t begin, off_t end) {
  std::string bytes(static_cast<std::size_t>(end - begin), '\0');
  const auto source = input.range(begin, end);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::size_t n = source->read(bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    got += n;
  }
  bytes.resize(got);
  return bytes;
}

// The first offset after `from` that follows a line which `readsAlone`, the line holding
// `from` passed over; none within reach. A short look first, which mostly finds
// one in the next line or two.
std::optional<off_t> blockCut(const Input& input, off_t from, off_t end, LineTest readsAlone) {
  const std::string near = bytesOf(input, from, std::min(end, from + 4096));
  std::size_t start = near.find('\n');
  while (start != std::string::npos) {
    const std::size_t next = near.find('\n', start + 1);
    if (next == std::string::npos) break;
    std::string_view line(near.data() + start + 1, next - start - 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (readsAlone(line)) return from + static_cast<off_t>(next + 1);
    start = next;
  }
  return cutAfter(input, from, end, readsAlone);
}

// A piece that fails sends the list the whole way, which tells what and where; but a
// list that another program changed meanwhile is no list either way. Keeps the first
// such failure of the pieces in `changed`.
void noteChange(std::mutex& lock, std::exception_ptr& changed) {
  try {
    throw;
  } catch (const Failure& f) {
    const std::lock_guard<std::mutex> hold(lock);
    if (f.kind() == FailureKind::ChangedWhileRead && !changed) changed = std::current_exception();
  } catch (...) {
  }
}

// Runs work(k) for k from 0 to n - 1 on up to `threads` threads, this one among them
// (alone when no other is to be had); false when a work(k) failed. Throws when one
// found the list changed.
bool forEach(std::size_t n, unsigned threads, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex lock;
  std::exception_ptr changed;
  const auto run = [&] {
    try {
      for (std::size_t k; !failed && (k = next++) < n;) work(k);
    } catch (...) {
      noteChange(lock, changed);
      failed = true;
    }
  };
  std::vector<std::thread> crew;
  try {
    for (unsigned t = 1; t < threads; ++t) crew.emplace_back(run);
  } catch (const std::system_error&) {
  }
  run();
  for (std::thread& t : crew) t.join();
  if (changed) std::rethrow_exception(changed);
  return !failed;
}

// Lines of a block, the count line of the list (in the first block) left out, that are
// not empty once bytes below 33 are stripped: the point count. A lone CR ends a line as
// LF and CR LF do. nullopt when the block holds a Ctrl-Z.
std::optional<std::int32_t> pointLinesByBytes(std::string_view block, bool first) {
  std::int32_t count = 0;
  bool filled = false;
  bool counting = !first;
  for (const char c : block) {
    if (c == '\n' || c == '\r') {
      if (counting && filled) ++count;
      filled = false;
      counting = true;
    } else if (c == kCtrlZ) {
      return std::nullopt;
    } else if (static_cast<unsigned char>(c) > kLastBlank) {
      filled = true;
    }
  }
  if (counting && filled) ++count;
  return count;
}

// The same, counted without a loop that stops at every line: when every CR is that of a
// CR LF and every line after the first starts with a byte above a blank, each LF that a
// byte follows starts a point line. Any other block is counted byte by byte.
std::optional<std::int32_t> pointLines(std::string_view block, bool first) {
  if (block.find(kCtrlZ) != std::string_view::npos) return std::nullopt;
  if (block.empty()) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(block.data());
  const std::size_t n = block.size();
  std::size_t starts = 0, blankStarts = 0, crs = b[n - 1] == '\r', pairs = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const bool lf = b[i] == '\n';
    starts += lf & (b[i + 1] > kLastBlank);
    blankStarts += lf & (b[i + 1] <= kLastBlank);
    crs += b[i] == '\r';
    pairs += (b[i] == '\r') & (b[i + 1] == '\n');
  }
  if (blankStarts != 0 || crs != pairs || (!first && b[0] <= kLastBlank)) return pointLinesByBytes(block, first);
  return static_cast<std::int32_t>(starts + (first ? 0 : 1));
}

// The same bytes the long way, step by step as the whole list goes: the word reversal,
// the ordered lines read back from it, the converted lines read back from those. A
// block after the first gets an empty line for the count line; what the steps write
// for it goes.
std::string orderExactBlock(const std::string& block, bool first, const Transform* t, bool wholeLetters,
                            NameCuts& cuts) {
  const std::string text = first ? block : "\n" + block;
  std::string reversed, ordered;
  {
    TextReader in = TextReader::fromString(text);
    TextWriter out = TextWriter::toString(reversed);
    reverseLines(in, out);
    out.close();
  }
  {
    TextReader in = TextReader::fromString(reversed);
    TextWriter out = TextWriter::toString(ordered);
    writeOrderedLines(in, out, 0, wholeLetters, &cuts);
    out.close();
  }
  if (t) {
    std::string converted;
    TextReader in = TextReader::fromString(ordered);
    TextWriter out = TextWriter::toString(converted);
    convertList(in, out, *t);
    out.close();
    ordered = std::move(converted);
  }
  // The writers end every line with CR LF: the first line goes up to its first one.
  const std::string body = ordered.substr(std::min(ordered.size(), ordered.find("\r\n") + 2));
  return throughPane(body);
}

// Where each block of the input ends, after a line that `readsAlone`, the last at the
// input's end; none when the input is too small for blocks or a cut is not within reach.
std::optional<std::vector<off_t>> blockEnds(const Input& input, LineTest readsAlone, unsigned threads) {
  if (!input.rereadable() || input.size() < static_cast<std::uint64_t>(2 * kBlock)) return std::nullopt;
  const off_t begin = input.begin();
  const off_t end = begin + static_cast<off_t>(input.size());
  const auto blocks = static_cast<std::size_t>((end - begin + kBlock - 1) / kBlock);
  std::vector<off_t> ends(blocks, end);
  if (!forEach(blocks - 1, threads, [&](std::size_t k) {
        const std::optional<off_t> at = blockCut(input, begin + static_cast<off_t>(k + 1) * kBlock, end, readsAlone);
        if (!at) throw std::runtime_error("no cut");
        ends[k] = *at;
      }))
    return std::nullopt;
  return ends;
}

// The bytes of block `k`, given the ends of all blocks.
std::string blockBytes(const Input& input, const std::vector<off_t>& ends, std::size_t k) {
  const off_t from = k == 0 ? input.begin() : std::max(input.begin(), ends[k - 1]);
  return from < ends[k] ? bytesOf(input, from, ends[k]) : std::string();
}

// The blocks of a list, each cut where it is read: block k runs from the cut at its
// place to the cut at the next block's, each cut after a line that `readsAlone`, found
// by the thread that reads the block. No pass over the list goes before the blocks.
class Blocks {
 public:
  // None when the list is too small to be worth blocks, or cannot be read again.
  static std::optional<Blocks> of(const Input& input, LineTest readsAlone, off_t size) {
    if (!input.rereadable() || input.size() < static_cast<std::uint64_t>(2 * size)) return std::nullopt;
    return Blocks(input, readsAlone, size);
  }
  std::size_t count() const { return count_; }
  // The bytes of block k; throws when a cut is not within reach.
  std::string bytes(std::size_t k) const {
    const off_t from = cut(k), to = cut(k + 1);
    return from < to ? bytesOf(input_, from, to) : std::string();
  }

 private:
  Blocks(const Input& input, LineTest readsAlone, off_t size)
      : input_(input),
        readsAlone_(readsAlone),
        size_(size),
        begin_(input.begin()),
        end_(input.begin() + static_cast<off_t>(input.size())),
        count_(static_cast<std::size_t>((end_ - begin_ + size - 1) / size)) {}
  off_t cut(std::size_t k) const {
    if (k == 0) return begin_;
    if (k >= count_) return end_;
    const std::optional<off_t> at = blockCut(input_, begin_ + static_cast<off_t>(k) * size_, end_, readsAlone_);
    if (!at) throw std::runtime_error("no cut");
    return *at;
  }
  const Input& input_;
  LineTest readsAlone_;
  off_t size_;
  off_t begin_, end_;
  std::size_t count_;
};

struct Made {
  std::string bytes;
  bool endsList = false;  // a Ctrl-Z in the block: the blocks after it are not in the list
};

// Makes the blocks side by side with make(k) and writes them to `out` in order, counted
// into `done`; a block that ends the list is the last. False when a block up to that
// one failed; one after it does not count, not being in the list. Throws when a block
// found the list changed.
bool inBlocks(std::size_t blocks, unsigned threads, const std::function<Made(std::size_t)>& make, ByteSink& out,
              Pieces& done, Progress& progress) {
  // A block waits for its turn on the slot of its place in the window, so that a block
  // going out wakes just the one thread whose block comes into the window.
  const std::size_t ahead = kBlocksPerThread * threads;
  std::mutex lock;
  std::condition_variable outReady;
  std::vector<std::condition_variable> slots(ahead);
  std::vector<std::optional<Made>> made(blocks);
  std::size_t written = 0;        // blocks out already
  std::size_t failedAt = blocks;  // the first block that failed; the blocks after it go unmade
  bool stopped = false;           // all is out, or writing failed
  std::atomic<std::size_t> next{0};
  std::mutex changedLock;
  std::exception_ptr changed;
  const auto wakeAll = [&] {
    outReady.notify_all();
    for (std::condition_variable& slot : slots) slot.notify_all();
  };
  const auto worker = [&] {
    for (;;) {
      // Blocks are taken in order, so every block before one that failed is in hand.
      const std::size_t k = next++;
      if (k >= blocks) return;
      {
        std::unique_lock<std::mutex> hold(lock);
        slots[k % ahead].wait(hold, [&] { return stopped || k >= failedAt || k < written + ahead; });
        if (stopped || k >= failedAt) return;
      }
      Made result;
      try {
        result = make(k);
      } catch (...) {
        noteChange(changedLock, changed);
        // The whole list, read again in one piece, tells what and where.
        std::lock_guard<std::mutex> hold(lock);
        failedAt = std::min(failedAt, k);
        wakeAll();
        return;
      }
      std::lock_guard<std::mutex> hold(lock);
      made[k] = std::move(result);
      if (k == written) outReady.notify_one();
    }
  };
  std::vector<std::thread> crew;
  try {
    for (unsigned t = 0; t < threads; ++t) crew.emplace_back(worker);
  } catch (const std::system_error&) {
    if (crew.empty()) return false;
  }
  const auto finish = [&] {
    {
      std::lock_guard<std::mutex> hold(lock);
      stopped = true;
      wakeAll();
    }
    for (std::thread& t : crew) t.join();
  };
  bool ok = true;
  try {
    for (std::size_t k = 0; k < blocks; ++k) {
      Made block;
      {
        std::unique_lock<std::mutex> hold(lock);
        while (!made[k] && failedAt > k) {
          if (outReady.wait_for(hold, std::chrono::milliseconds(100)) == std::cv_status::timeout) {
            hold.unlock();
            progress.advance(0);
            hold.lock();
          }
        }
        if (!made[k]) {
          ok = false;
          break;
        }
        block = std::move(*made[k]);
        made[k].reset();
      }
      out.write(block.bytes.data(), block.bytes.size());
      done.written += block.bytes.size();
      if (block.endsList) break;
      std::lock_guard<std::mutex> hold(lock);
      ++written;
      slots[k % ahead].notify_all();  // block k + ahead may go
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (changed) std::rethrow_exception(changed);
  return ok;
}

}  // namespace

Pieces orderInPieces(const Input& input, const Transform* transform, ByteSink& out, Progress& progress,
                     unsigned threads) {
  const std::optional<std::vector<off_t>> ends = blockEnds(input, orderingReadsAlone, threads);
  if (!ends) return {};
  const std::size_t blocks = ends->size();

  // The points in each block first: the count line comes before them. And whether the
  // blocks are UTF-8, which decides how the names of all of them are cut (a block ends
  // after a line end, never inside a sequence), and the first line.
  std::vector<std::int32_t> counts(blocks, 0);
  std::vector<char> utf8(blocks, 0);
  bool firstLineIsPoint = false;
  if (!forEach(blocks, threads, [&](std::size_t k) {
        const std::string bytes = blockBytes(input, *ends, k);
        progress.advance(bytes.size());
        const std::optional<std::int32_t> n = pointLines(bytes, k == 0);
        if (!n) throw std::runtime_error("Ctrl-Z");  // the list ends inside: the whole way
        counts[k] = *n;
        utf8[k] = isUtf8(bytes) ? 1 : 0;
        if (k == 0) firstLineIsPoint = readsAsPoint(std::string_view(bytes).substr(0, bytes.find_first_of("\r\n")));
      }))
    return {};
  std::int64_t total = 0;
  for (const std::int32_t n : counts) total += n;
  if (total > std::numeric_limits<std::int32_t>::max()) return {};

  Pieces done;
  done.count = static_cast<std::int32_t>(total);
  done.notes.utf8 = std::all_of(utf8.begin(), utf8.end(), [](char u) { return u != 0; });
  done.notes.firstLineIsPoint = firstLineIsPoint;
  const bool wholeLetters = done.notes.utf8;
  std::vector<NameCuts> cuts(blocks);
  const std::string head =
      throughPane(transform ? convertedCountLine(static_cast<std::int32_t>(total))
                            : orderedCountLine(static_cast<std::int32_t>(total)));
  out.write(head.data(), head.size());
  done.written += head.size();
  const auto make = [&](std::size_t k) {
    const std::string bytes = blockBytes(input, *ends, k);
    progress.advance(bytes.size());
    Made made;
    std::int32_t count = 0;
    // Collected here and handed over once: the blocks' cuts side by side in one vector
    // would share cache lines between the threads.
    NameCuts cut;
    if (!model::orderPlainLines(bytes, k == 0, transform, made.bytes, count, wholeLetters, &cut)) {
      cut = NameCuts();
      made.bytes = orderExactBlock(bytes, k == 0, transform, wholeLetters, cut);
    }
    cuts[k] = std::move(cut);
    return made;
  };
  done.done = inBlocks(blocks, threads, make, out, done, progress);
  if (done.done)
    for (NameCuts& c : cuts) done.notes.cuts.append(std::move(c));
  return done;
}

namespace {

// A drawing: its frame once, around the insert records of every block, then their text
// records; the list is read twice, once for each.
Pieces drawingInBlocks(const Blocks& blocks, bool paneFirst, unsigned threads, ByteSink& out, Progress& progress) {
  const Frame frame = drawingFrame();
  Pieces done;
  emit(out, throughPane(frame.beginning), done);
  // The names are written by whether the whole list is UTF-8, up to its end or a Ctrl-Z:
  // found out block by block with the inserts, which have no names, and put together
  // before the first text. A block ends after a line end, never inside a sequence.
  std::vector<char> utf8(blocks.count(), 0), ends(blocks.count(), 0);
  bool namesUtf8 = false;
  for (const bool inserts : {true, false}) {
    const auto make = [&](std::size_t k) {
      std::string bytes = blocks.bytes(k);
      progress.advance(bytes.size());
      Made made;
      made.endsList = bytes.find(kCtrlZ) != std::string::npos;
      if (inserts) {
        utf8[k] = isUtf8(std::string_view(bytes).substr(0, bytes.find(kCtrlZ))) ? 1 : 0;
        ends[k] = made.endsList ? 1 : 0;
      }
      if (model::drawingPlainLines(bytes, k == 0, inserts ? &made.bytes : nullptr, inserts ? nullptr : &made.bytes,
                                  namesUtf8))
        return made;
      if (paneFirst) bytes = throughPane(bytes);
      // A block after the first reads behind a count line of its own, which gives no record.
      if (k > 0) bytes.insert(0, "0\r\n");
      made.bytes = throughPane(written([&](TextWriter& w) {
        TextReader in = TextReader::fromString(bytes);
        ListReader list(in);
        if (inserts)
          writeDxfInserts(list, w);
        else
          writeDxfTexts(list, w, namesUtf8);
      }));
      return made;
    };
    if (!inBlocks(blocks.count(), threads, make, out, done, progress)) return done;
    if (inserts) {
      // Every block up to the one that ends the list is made by now; none after it counts.
      namesUtf8 = true;
      for (std::size_t k = 0; k < blocks.count(); ++k) {
        namesUtf8 = namesUtf8 && utf8[k] != 0;
        if (ends[k]) break;
      }
    }
  }
  emit(out, throughPane(frame.end), done);
  done.done = true;
  return done;
}

}  // namespace

Pieces exportInPieces(const Input& input, Format format, bool paneFirst, ByteSink& out, Progress& progress,
                      unsigned threads) {
  auto stream = [format](TextReader& in, TextWriter& w) { exportStream(format, in, w, ListKind::Given); };
  const std::string standIn = "0\r\n";
  const std::optional<Blocks> blocks =
      Blocks::of(input, listReaderReadsAlone, format == Format::Dxf ? kDrawingBlock : kBlock);
  if (!blocks) return {};
  if (format == Format::Dxf) return drawingInBlocks(*blocks, paneFirst, threads, out, progress);
  // A block after the first reads behind a count line of its own, and what the export
  // writes for that alone goes.
  const std::size_t dropped = written([&](TextWriter& w) {
                                TextReader none = TextReader::fromString(standIn);
                                stream(none, w);
                              }).size();
  const auto make = [&](std::size_t k) {
    std::string bytes = blocks->bytes(k);
    progress.advance(bytes.size());
    Made made;
    made.endsList = bytes.find(kCtrlZ) != std::string::npos;
    // Plain lines go the quick way, which reads LF and CR LF alike, as a pane does.
    if (model::exportPlainLines(format, bytes, k == 0, made.bytes)) return made;
    if (paneFirst) bytes = throughPane(bytes);
    if (k > 0) bytes.insert(0, standIn);
    std::string text = written([&](TextWriter& w) {
      TextReader in = TextReader::fromString(bytes);
      stream(in, w);
    });
    if (k > 0) text.erase(0, std::min(dropped, text.size()));
    made.bytes = throughPane(text);
    return made;
  };
  Pieces done;
  done.done = inBlocks(blocks->count(), threads, make, out, done, progress);
  return done;
}

Pieces blocksInPieces(const Input& input, const std::function<std::string(const std::string& bytes, std::size_t k)>& make,
                      ByteSink& out, Progress& progress, unsigned threads) {
  const std::optional<Blocks> blocks = Blocks::of(input, listReaderReadsAlone, kBlock);
  if (!blocks) return {};
  Pieces done;
  done.done = inBlocks(
      blocks->count(), threads,
      [&](std::size_t k) {
        const std::string bytes = blocks->bytes(k);
        progress.advance(bytes.size());
        return Made{make(bytes, k), bytes.find(kCtrlZ) != std::string::npos};
      },
      out, done, progress);
  return done;
}

bool fitsInPieces(const Input& input, Progress& progress) {
  const unsigned threads = model::jobs();
  if (!input.rereadable() || input.size() < static_cast<std::uint64_t>(2 * kBlock)) return false;
  const off_t begin = input.begin();
  const off_t end = begin + static_cast<off_t>(input.size());
  const auto blocks = static_cast<std::size_t>((end - begin + kBlock - 1) / kBlock);
  // The count line says which columns the lines below it are in: each block gets it.
  const std::string head = bytesOf(input, begin, std::min(end, begin + 4096));
  const std::size_t lineEnd = head.find_first_of("\r\n\x1a");
  if (lineEnd == std::string::npos || head[lineEnd] == kCtrlZ) return false;
  const std::string countLine = head.substr(0, lineEnd) + "\r\n";
  const std::optional<PlainWidths> widths = plainWidths(std::string_view(head).substr(0, lineEnd));
  std::vector<char> fits(blocks, 0), endsList(blocks, 0);
  if (!forEach(blocks, threads, [&](std::size_t k) {
        // Every line is checked by itself, so any line end will do for a cut: a block
        // runs from just after the first LF at or after its place to just after the
        // first LF at or after the next block's place, both found in its own bytes.
        const off_t at = begin + static_cast<off_t>(k) * kBlock;
        const off_t next = std::min(end, at + kBlock);
        const std::string read = bytesOf(input, at, std::min(end, next + static_cast<off_t>(kLongestCutLine)));
        std::size_t from = 0;
        if (k > 0) {
          from = read.find('\n');
          if (from == std::string::npos) throw std::runtime_error("no cut");
          ++from;
        }
        std::size_t to = read.size();
        if (next < end) {
          to = read.find('\n', static_cast<std::size_t>(next - at));
          if (to == std::string::npos) throw std::runtime_error("no cut");
          ++to;
        }
        const std::string bytes = from < to ? read.substr(from, to - from) : std::string();
        progress.advance(bytes.size());
        // Lines just as the writers write them fit; a block with anything else is read
        // line by line.
        if (widths && (k == 0 ? fitsPlainly(bytes) : plainLinesFit(bytes, *widths))) {
          fits[k] = 1;
          return;
        }
        endsList[k] = bytes.find(kCtrlZ) != std::string::npos;
        PrefixSource block((k > 0 ? countLine : std::string()) + throughPane(bytes), input.range(begin, begin));
        fits[k] = !firstMisfit(block);
      }))
    return false;
  for (std::size_t k = 0; k < blocks; ++k) {
    if (!fits[k]) return false;
    if (endsList[k]) break;  // the list ends there
  }
  return true;
}

}  // namespace koordel::batch
