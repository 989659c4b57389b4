#include "engine/lists.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert_list.h"
#include "engine/blocks.h"
#include "engine/plain_lines.h"
#include "export/dxf.h"
#include "formats/code_page.h"
#include "formats/layout.h"
#include "formats/list_reader.h"
#include "formats/ordering.h"
#include "formats/pane_filter.h"
#include "formats/scan.h"
#include "formats/text_reader.h"
#include "formats/text_writer.h"

namespace koordel::engine {

namespace {

// Each block after the first is read behind this stand-in count line, and what a writer
// writes for it alone goes.
constexpr std::string_view kStandInCount = "0\r\n";

// Text written by a core writer into a string.
std::string written(const std::function<void(TextWriter&)>& write) {
  std::string text;
  TextWriter out = TextWriter::toString(text);
  write(out);
  out.close();
  return text;
}

// Writes `bytes` to `out`, counting them into `done`.
void emit(ByteSink& out, const std::string& bytes, Outcome& done) {
  out.write(bytes.data(), bytes.size());
  done.written += bytes.size();
}

// A block of a raw list the long way, step by step as the whole list goes: the word
// reversal, the ordered lines read back from it, the converted lines read back from
// those. A block after the first gets an empty line for the count line; what the steps
// write for it goes.
std::string orderExactBlock(std::string_view block, bool first, const Transform* t, bool wholeLetters,
                            NameCuts& cuts) {
  const std::string text = first ? std::string(block) : "\n" + std::string(block);
  std::string reversed = written([&](TextWriter& out) {
    TextReader in = TextReader::fromString(text);
    reverseLines(in, out);
  });
  std::string ordered = written([&](TextWriter& out) {
    TextReader in = TextReader::fromString(reversed);
    writeOrderedLines(in, out, 0, wholeLetters, &cuts);
  });
  if (t)
    ordered = written([&](TextWriter& out) {
      TextReader in = TextReader::fromString(ordered);
      convertList(in, out, *t);
    });
  // The writers end every line with CR LF: the first line goes up to its first one.
  return throughPane(std::string_view(ordered).substr(std::min(ordered.size(), ordered.find("\r\n") + 2)));
}

// A block of a list that the list reader reads, the long way: `write` over the block,
// behind the stand-in count line unless it is the first, what it writes for that line
// alone left out.
std::string readerBlock(std::string_view block, bool first, bool paneFirst,
                        const std::function<void(TextReader&, TextWriter&)>& write, std::size_t standInWrites) {
  std::string bytes = paneFirst ? throughPane(block) : std::string(block);
  if (!first) bytes.insert(0, kStandInCount);
  std::string text = written([&](TextWriter& out) {
    TextReader in = TextReader::fromString(bytes);
    write(in, out);
  });
  if (!first) text.erase(0, std::min(standInWrites, text.size()));
  return throughPane(text);
}

// What `write` writes for the stand-in count line alone.
std::size_t standInWrites(const std::function<void(TextReader&, TextWriter&)>& write) {
  return written([&](TextWriter& out) {
           TextReader none = TextReader::fromString(kStandInCount);
           write(none, out);
         }).size();
}

// A list that the list reader reads, in blocks: each block of plain lines by `plain`,
// any other by `write`.
using PlainWay = std::function<bool(std::string_view block, bool first, std::string& out)>;

Outcome listInBlocks(const ListBytes& list, bool paneFirst, const PlainWay& plain,
                     const std::function<void(TextReader&, TextWriter&)>& write, ByteSink& out, Tally& tally,
                     unsigned threads) {
  const std::optional<Blocks> blocks = Blocks::of(list, listReaderReadsAlone);
  if (!blocks) return {};
  const std::size_t dropped = standInWrites(write);
  const auto make = [&](std::size_t k) {
    std::string buffer;
    const std::string_view bytes = blocks->bytes(k, buffer);
    tally.advance(bytes.size());
    Made made;
    made.endsList = bytes.find(kCtrlZ) != std::string_view::npos;
    // Plain lines go the quick way, which reads LF and CR LF alike, as a pane does.
    if (!plain(bytes, k == 0, made.bytes)) made.bytes = readerBlock(bytes, k == 0, paneFirst, write, dropped);
    return made;
  };
  Outcome done;
  done.done = inBlocks(blocks->count(), threads, make, out, done.written, tally);
  return done;
}

// A drawing: its frame once, around the insert records of every block, then their text
// records; the list is read twice, once for each.
Outcome drawingInBlocks(const Blocks& blocks, bool paneFirst, unsigned threads, ByteSink& out, Tally& tally) {
  Outcome done;
  emit(out, throughPane(written([](TextWriter& w) { writeDxfBeginning(w); })), done);
  // The names are written by whether the whole list is UTF-8, up to its end or a Ctrl-Z:
  // found out block by block with the inserts, which have no names, and put together
  // before the first text. A block ends after a line end, never inside a sequence.
  std::vector<char> utf8(blocks.count(), 0), ends(blocks.count(), 0);
  bool namesUtf8 = false;
  for (const bool inserts : {true, false}) {
    const auto make = [&](std::size_t k) {
      std::string buffer;
      const std::string_view bytes = blocks.bytes(k, buffer);
      tally.advance(bytes.size());
      Made made;
      made.endsList = bytes.find(kCtrlZ) != std::string_view::npos;
      if (inserts) {
        utf8[k] = isUtf8(bytes.substr(0, bytes.find(kCtrlZ))) ? 1 : 0;
        ends[k] = made.endsList ? 1 : 0;
      }
      if (!drawingPlainLines(bytes, k == 0, inserts ? &made.bytes : nullptr, inserts ? nullptr : &made.bytes,
                             namesUtf8))
        made.bytes = readerBlock(
            bytes, k == 0, paneFirst,
            [&](TextReader& in, TextWriter& w) {
              ListReader list(in);
              if (inserts)
                writeDxfInserts(list, w);
              else
                writeDxfTexts(list, w, namesUtf8);
            },
            0);  // the stand-in count line gives no record
      return made;
    };
    if (!inBlocks(blocks.count(), threads, make, out, done.written, tally)) return done;
    if (inserts) {
      // Every block up to the one that ends the list is made by now; none after it counts.
      namesUtf8 = true;
      for (std::size_t k = 0; k < blocks.count(); ++k) {
        namesUtf8 = namesUtf8 && utf8[k] != 0;
        if (ends[k]) break;
      }
    }
  }
  emit(out, throughPane(written([](TextWriter& w) { writeDxfEnd(w); })), done);
  done.done = true;
  return done;
}

}  // namespace

namespace {

// The list up to its first Ctrl-Z, where every reader sees it end.
class ListUpTo : public ListBytes {
 public:
  ListUpTo(const ListBytes& list, std::uint64_t end) : list_(list), end_(end) {}
  std::uint64_t size() const override { return end_; }
  bool rereadable() const override { return list_.rereadable(); }
  std::string_view bytes(std::uint64_t from, std::uint64_t to, std::string& buffer) const override {
    return list_.bytes(from, to, buffer);
  }

 private:
  const ListBytes& list_;
  std::uint64_t end_;
};

constexpr std::uint64_t kNoCtrlZ = std::numeric_limits<std::uint64_t>::max();

// Blank lines (lone CRs among them), which ordering passes over wherever they are: a
// raw list may be cut in a run of them where nothing but them lies between the cut and
// the one before, so that a long run does not leave a block with no cut within reach.
bool orderingPassesOver(char c) { return static_cast<unsigned char>(c) <= kLastBlank && c != kCtrlZ; }

Outcome orderBlocks(const ListBytes& raw, const Blocks* blocks, const Transform* transform, ByteSink& out,
                    Tally& tally, unsigned threads);
Outcome orderListInBlocks(const ListBytes& raw, const Transform* transform, ByteSink& out, Tally& tally,
                          unsigned threads, bool anySize = false);

}  // namespace

namespace {

// The list after its first `from` bytes.
class ListFrom : public ListBytes {
 public:
  ListFrom(const ListBytes& list, std::uint64_t from) : list_(list), from_(from) {}
  std::uint64_t size() const override { return list_.size() - from_; }
  bool rereadable() const override { return list_.rereadable(); }
  std::string_view bytes(std::uint64_t from, std::uint64_t to, std::string& buffer) const override {
    return list_.bytes(from_ + from, from_ + to, buffer);
  }

 private:
  const ListBytes& list_;
  std::uint64_t from_;
};

// A count line longer than a cut's reach (a file of zeros is one such line, all of it):
// ordering keeps it and never reads it but to tell whether it is UTF-8 and reads as a
// point, which a line of plain ASCII without quotes tells by its last three words.
struct LongCountLine {
  std::uint64_t end = 0;  // its line end, or the list's end
  bool readsAsPoint = false;
};

std::optional<LongCountLine> longCountLine(const ListBytes& raw, Tally& tally) {
  constexpr std::uint64_t kPiece = std::uint64_t{1} << 20;
  const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= kLastBlank; };
  std::string buffer;
  std::uint64_t at = 0;
  int words = 0;
  bool inWord = false;
  LongCountLine line;
  line.end = raw.size();
  for (; at < raw.size(); at += kPiece) {
    const std::string_view piece = raw.bytes(at, std::min(raw.size(), at + kPiece), buffer);
    tally.advance(piece.size());
    const std::size_t end = piece.find_first_of("\r\n\x1a");
    if (at == 0 && end != std::string_view::npos) return std::nullopt;  // a count line like any other
    const std::string_view part = piece.substr(0, std::min(end, piece.size()));
    for (const char c : part) {
      if (c == '"' || static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
      const bool word = !isBlank(c);
      if (word && !inWord && words < 3) ++words;
      inWord = word;
    }
    if (end != std::string_view::npos) {
      if (piece[end] == kCtrlZ) return std::nullopt;
      line.end = at + end;
      break;
    }
  }
  if (words >= 3) {
    // The last three words, whole, within the line's last few kilobytes.
    const std::uint64_t from = line.end > 4096 ? line.end - 4096 : 0;
    std::string_view tail = raw.bytes(from, line.end, buffer);
    if (from > 0) {
      std::size_t first = 0;
      while (first < tail.size() && !isBlank(tail[first])) ++first;  // a word cut short
      tail.remove_prefix(first);
    }
    if (detail::wordsIn(tail) < 3) return std::nullopt;
    line.readsAsPoint = readsAsPoint(tail);
  }
  return line;
}

// The list with parts of it left out: the heads of lines too long to be cut near.
class ListWithout : public ListBytes {
 public:
  struct Hole {
    std::uint64_t from, to;  // in the list
  };
  ListWithout(const ListBytes& list, std::vector<Hole> holes) : list_(list) {
    std::uint64_t real = 0, shown = 0;
    for (const Hole& h : holes) {
      pieces_.push_back({shown, real, h.from - real});
      shown += h.from - real;
      real = h.to;
    }
    pieces_.push_back({shown, real, list.size() - real});
    size_ = shown + list.size() - real;
  }
  std::uint64_t size() const override { return size_; }
  bool rereadable() const override { return list_.rereadable(); }
  std::string_view bytes(std::uint64_t from, std::uint64_t to, std::string& buffer) const override {
    std::string out;
    std::string part;
    for (const Piece& p : pieces_) {
      const std::uint64_t b = std::max(from, p.shown), e = std::min(to, p.shown + p.size);
      if (b >= e) continue;
      if (b == from && e == to) return list_.bytes(p.real + (b - p.shown), p.real + (e - p.shown), buffer);
      out += list_.bytes(p.real + (b - p.shown), p.real + (e - p.shown), part);
    }
    buffer = std::move(out);
    return buffer;
  }

 private:
  struct Piece {
    std::uint64_t shown, real, size;
  };
  const ListBytes& list_;
  std::vector<Piece> pieces_;
  std::uint64_t size_ = 0;
};

// Lines this long are longer than a cut may be looked for. Of such a line ordering reads
// its last three words as the numbers and, of the words before them, only as much as
// the name field takes, and then whether there was more: where the line is plain ASCII
// without quotes, all but its last kilobytes may be left out, the words cut off whole.
constexpr std::uint64_t kLongLine = std::uint64_t{256} << 10;
constexpr std::uint64_t kKeptOfLongLine = std::uint64_t{64} << 10;

std::vector<ListWithout::Hole> headsOfLongLines(const ListBytes& raw, Tally& tally) {
  constexpr std::uint64_t kPiece = std::uint64_t{1} << 20;
  std::vector<ListWithout::Hole> holes;
  std::string buffer, tailBuffer;
  std::uint64_t lineStart = 0;
  bool first = true, plain = true;
  const auto lineEnds = [&](std::uint64_t end) {
    if (!first && plain && end - lineStart > kLongLine) {
      const std::uint64_t from = end - kKeptOfLongLine;
      const std::string_view tail = raw.bytes(from, end, tailBuffer);
      std::size_t cut = 0;
      while (cut < tail.size() && static_cast<unsigned char>(tail[cut]) > kLastBlank) ++cut;
      // After the cut, the numbers whole and, before them, more of the name's words than
      // the name field takes, so that the name is cut the same.
      std::size_t numbers = tail.size();
      for (int words = 0; words < 3 && numbers > cut; ++words) {
        while (numbers > cut && static_cast<unsigned char>(tail[numbers - 1]) <= kLastBlank) --numbers;
        while (numbers > cut && static_cast<unsigned char>(tail[numbers - 1]) > kLastBlank) --numbers;
      }
      const std::string_view name = tail.substr(cut, numbers - cut);
      if (cut < tail.size() / 2 && detail::wordsIn(name) >= 2 && trimmedName(name).size() >= 8 * kNameField)
        holes.push_back({lineStart, from + cut});
    }
    first = false;
    plain = true;
  };
  for (std::uint64_t at = 0; at < raw.size(); at += kPiece) {
    const std::string_view piece = raw.bytes(at, std::min(raw.size(), at + kPiece), buffer);
    tally.advance(piece.size());
    for (std::size_t i = 0; i < piece.size(); ++i) {
      const char c = piece[i];
      if (c == '\r' || c == '\n') {
        lineEnds(at + i);
        lineStart = at + i + 1;
      } else if (c == kCtrlZ) {
        return holes;  // nothing after it is in the list
      } else if (c == '"' || static_cast<unsigned char>(c) >= 0x80) {
        plain = false;
      }
    }
  }
  lineEnds(raw.size());
  return holes;
}

}  // namespace

Outcome orderInBlocks(const ListBytes& raw, const Transform* transform, ByteSink& out, Tally& tally,
                      unsigned threads) {
  Outcome done = orderListInBlocks(raw, transform, out, tally, threads);
  if (done.done || done.written > 0 || !raw.rereadable() || raw.size() < 2 * kBlock) return done;
  // No cut within reach of a block's place, say: lines too long may be the reason.
  const std::vector<ListWithout::Hole> holes = headsOfLongLines(raw, tally);
  if (holes.empty()) return done;
  const ListWithout shorter(raw, holes);
  return orderListInBlocks(shorter, transform, out, tally, threads, true);
}

namespace {

Outcome orderListInBlocks(const ListBytes& raw, const Transform* transform, ByteSink& out, Tally& tally,
                          unsigned threads, bool anySize) {
  if (raw.rereadable() && raw.size() >= 2 * kBlock)
    if (const std::optional<LongCountLine> head = longCountLine(raw, tally)) {
      // The rest from the count line's line end on, behind an empty count line.
      const ListFrom rest(raw, head->end);
      Outcome done;
      if (rest.size() == 0) {
        emit(out, throughPane(transform ? convertedCountLine(0) : orderedCountLine(0)), done);
        done.done = true;
      } else {
        std::optional<Blocks> blocks = Blocks::of(rest, orderingReadsAlone, kBlock, orderingPassesOver);
        if (!blocks) blocks = Blocks::whole(rest, orderingReadsAlone);
        if (!blocks) return {};
        done = orderBlocks(rest, &*blocks, transform, out, tally, threads);
      }
      done.notes.firstLineIsPoint = head->readsAsPoint;
      return done;
    }
  std::optional<Blocks> blocks = Blocks::of(raw, orderingReadsAlone, kBlock, orderingPassesOver);
  if (!blocks && anySize) blocks = Blocks::whole(raw, orderingReadsAlone);
  if (!blocks) return {};
  return orderBlocks(raw, &*blocks, transform, out, tally, threads);
}

Outcome orderBlocks(const ListBytes& raw, const Blocks* blocks, const Transform* transform, ByteSink& out,
                    Tally& tally, unsigned threads) {
  const std::size_t n = blocks->count();

  // The points in each block first: the count line comes before them. And whether the
  // blocks are UTF-8, which decides how the names of all of them are cut (a block ends
  // after a line end, never inside a sequence), and the first line.
  std::vector<std::int32_t> counts(n, 0);
  std::vector<char> utf8(n, 0);
  bool firstLineIsPoint = false;
  // The first Ctrl-Z, where the list ends: what follows it is no part of the list.
  std::atomic<std::uint64_t> ctrlZ{kNoCtrlZ};
  if (!forEach(n, threads, [&](std::size_t k) {
        std::string buffer;
        const std::string_view bytes = blocks->bytes(k, buffer);
        tally.advance(bytes.size());
        if (const std::size_t z = bytes.find(kCtrlZ); z != std::string_view::npos) {
          const std::uint64_t at = blocks->start(k) + z;
          for (std::uint64_t seen = ctrlZ.load(); at < seen && !ctrlZ.compare_exchange_weak(seen, at);) {
          }
          return;
        }
        const std::optional<std::int32_t> points = pointLines(bytes, k == 0);
        if (!points) throw std::runtime_error("Ctrl-Z");  // the list ends inside: the whole way
        counts[k] = *points;
        utf8[k] = isUtf8(bytes) ? 1 : 0;
        if (k == 0) firstLineIsPoint = readsAsPoint(bytes.substr(0, bytes.find_first_of("\r\n")));
      }))
    return {};
  if (const std::uint64_t end = ctrlZ.load(); end != kNoCtrlZ) {
    // The list as it ends there, in blocks of its own; a short one as a single block.
    const ListUpTo list(raw, end);
    std::optional<Blocks> upTo = Blocks::of(list, orderingReadsAlone, kBlock, orderingPassesOver);
    if (!upTo) upTo = Blocks::whole(list, orderingReadsAlone);
    if (!upTo) return {};
    return orderBlocks(list, &*upTo, transform, out, tally, threads);
  }
  std::int64_t total = 0;
  for (const std::int32_t c : counts) total += c;
  if (total > std::numeric_limits<std::int32_t>::max()) return {};

  Outcome done;
  done.count = static_cast<std::int32_t>(total);
  done.notes.utf8 = std::all_of(utf8.begin(), utf8.end(), [](char u) { return u != 0; });
  done.notes.firstLineIsPoint = firstLineIsPoint;
  const bool wholeLetters = done.notes.utf8;
  std::vector<NameCuts> cuts(n);
  emit(out, throughPane(transform ? convertedCountLine(done.count) : orderedCountLine(done.count)), done);
  const auto make = [&](std::size_t k) {
    std::string buffer;
    const std::string_view bytes = blocks->bytes(k, buffer);
    tally.advance(bytes.size());
    Made made;
    std::int32_t count = 0;
    // Collected here and handed over once: the blocks' cuts side by side in one vector
    // would share cache lines between the threads.
    NameCuts cut;
    if (!orderPlainLines(bytes, k == 0, transform, made.bytes, count, wholeLetters, &cut)) {
      cut = NameCuts();
      made.bytes = orderExactBlock(bytes, k == 0, transform, wholeLetters, cut);
    }
    cuts[k] = std::move(cut);
    return made;
  };
  done.done = inBlocks(n, threads, make, out, done.written, tally);
  if (done.done)
    for (NameCuts& c : cuts) done.notes.cuts.append(std::move(c));
  return done;
}

}  // namespace

Outcome convertInBlocks(const ListBytes& ordered, const Transform& t, ByteSink& out, Tally& tally,
                        unsigned threads) {
  return listInBlocks(
      ordered, false,
      [&t](std::string_view block, bool first, std::string& made) { return convertPlainLines(block, first, t, made); },
      [&t](TextReader& in, TextWriter& w) { convertList(in, w, t); }, out, tally, threads);
}

Outcome exportInBlocks(const ListBytes& list, ExportFormat format, bool paneFirst, ByteSink& out, Tally& tally,
                       unsigned threads) {
  // How a format's file is made of blocks is its own: the blocks' texts are put one after
  // the other, so a writer run on a block must write lines and nothing around them. A
  // file with a head and a tail around its lines (the drawing) has a way of its own.
  switch (format) {
    case ExportFormat::Dxf: {
      const std::optional<Blocks> blocks = Blocks::of(list, listReaderReadsAlone, kDrawingBlock);
      if (!blocks) return {};
      return drawingInBlocks(*blocks, paneFirst, threads, out, tally);
    }
    case ExportFormat::Csv:
    case ExportFormat::Akt:
      return listInBlocks(
          list, paneFirst,
          [format](std::string_view block, bool first, std::string& made) {
            return exportPlainLines(format, block, first, made);
          },
          [format](TextReader& in, TextWriter& w) { writeExport(format, in, w); }, out, tally, threads);
  }
  return {};
}

namespace {

// How much larger than its list a text made of it is at most, about.
constexpr std::size_t kListGrowth = 2;
constexpr std::size_t kDrawingGrowth = 8;

// What `work` writes of `list` (up to a Ctrl-Z) into memory; none when it is not done.
std::optional<std::string> inMemory(std::string_view list, std::size_t growth,
                                    const std::function<Outcome(const ListBytes&, ByteSink&)>& work,
                                    Outcome* outcome = nullptr) {
  const ListInMemory bytes(list.substr(0, list.find(kCtrlZ)));
  std::string made;
  CollectingSink sink([&made](std::string text) { made = std::move(text); }, bytes.size() * growth);
  Outcome done = work(bytes, sink);
  if (!done.done) return std::nullopt;
  sink.close();
  if (outcome) *outcome = std::move(done);
  return made;
}

}  // namespace

std::optional<OrderedInMemory> orderInMemory(std::string_view raw, unsigned threads) {
  Outcome done;
  std::optional<std::string> list = inMemory(
      raw, kListGrowth,
      [threads](const ListBytes& bytes, ByteSink& out) { return orderInBlocks(bytes, nullptr, out, noTally(), threads); },
      &done);
  if (!list) return std::nullopt;
  return OrderedInMemory{std::move(*list), done.count, std::move(done.notes)};
}

std::optional<std::string> convertInMemory(std::string_view ordered, const Transform& t, unsigned threads) {
  return inMemory(ordered, kListGrowth, [&t, threads](const ListBytes& bytes, ByteSink& out) {
    return convertInBlocks(bytes, t, out, noTally(), threads);
  });
}

std::optional<std::string> exportInMemory(ExportFormat format, std::string_view list, unsigned threads) {
  return inMemory(list, format == ExportFormat::Dxf ? kDrawingGrowth : kListGrowth,
                  [format, threads](const ListBytes& bytes, ByteSink& out) {
                    return exportInBlocks(bytes, format, false, out, noTally(), threads);
                  });
}

}  // namespace koordel::engine
