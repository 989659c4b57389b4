#include "road/pieces.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <system_error>
#include <vector>

#include "convert/convert_list.h"
#include "export/dxf.h"
#include "pointlist/layout.h"
#include "pointlist/list_reader.h"
#include "pointlist/ordering.h"

namespace koordel::road {

namespace {

// Below this a piece costs more in threads than it saves.
constexpr std::size_t kSmallestPiece = 64 * 1024;
// How far past its aim a cut may be looked for, and the longest line it may follow.
constexpr std::size_t kFarthestCut = 1 << 20;
constexpr std::size_t kLongestCutLine = 4096;

using LineTest = bool (*)(std::string_view line);

// A piece's bytes behind a stand-in first line, read in place.
class PieceSource : public ByteSource {
 public:
  PieceSource(std::string_view standIn, std::string_view bytes) : standIn_(standIn), bytes_(bytes) {}
  std::size_t read(char* buf, std::size_t n) override {
    std::string_view& from = standIn_.empty() ? bytes_ : standIn_;
    const std::size_t take = std::min(n, from.size());
    std::memcpy(buf, from.data(), take);
    from.remove_prefix(take);
    return take;
  }

 private:
  std::string_view standIn_;
  std::string_view bytes_;
};

TextReader readerOf(std::string_view standIn, std::string_view bytes) {
  return TextReader(std::make_unique<PieceSource>(standIn, bytes));
}

// Where the text may be cut: after a line that `readsAlone`, the line holding the aim
// passed over; npos when there is none within reach.
std::size_t cutAfter(std::string_view text, std::size_t aim, LineTest readsAlone) {
  std::size_t start = text.find('\n', aim);
  const std::size_t reach = std::min(text.size(), aim + kFarthestCut);
  while (start != std::string_view::npos && start + 1 < reach) {
    const std::size_t from = start + 1;
    const std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) break;
    std::string_view line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() <= kLongestCutLine && readsAlone(line)) return end + 1;
    start = end;
  }
  return std::string_view::npos;
}

std::vector<std::string_view> cut(std::string_view text, LineTest readsAlone, unsigned threads) {
  const std::size_t wanted = std::min<std::size_t>(threads, text.size() / kSmallestPiece);
  std::vector<std::string_view> pieces;
  std::size_t from = 0;
  for (std::size_t k = 1; k < wanted; ++k) {
    const std::size_t at = cutAfter(text, std::max(text.size() / wanted * k, from), readsAlone);
    if (at == std::string_view::npos || at >= text.size()) break;
    pieces.push_back(text.substr(from, at - from));
    from = at;
  }
  pieces.push_back(text.substr(from));
  return pieces;
}

// The list as a reader sees it: a Ctrl-Z ends it.
std::string_view upToCtrlZ(std::string_view text) { return text.substr(0, text.find(kCtrlZ)); }

// Runs work(i) for every piece side by side; false when one of them failed.
bool sideBySide(std::size_t pieces, const std::function<void(std::size_t)>& work) {
  std::vector<std::future<void>> running;
  for (std::size_t i = 0; i < pieces; ++i) {
    try {
      running.push_back(std::async(std::launch::async, work, i));
    } catch (const std::system_error&) {
      running.push_back(std::async(std::launch::deferred, work, i));
    }
  }
  bool ok = true;
  for (auto& r : running) {
    try {
      r.get();
    } catch (...) {
      ok = false;  // the whole list, worked on in one piece, tells what and where
    }
  }
  return ok;
}

// `head`, then the pieces, each freed as soon as it is in: room for all of them is made
// at once, and memory that is not written to yet costs nothing, so the pieces and the
// whole never take up twice the room.
std::string joined(std::string head, std::vector<std::string>& pieces, std::string_view tail = {}) {
  std::size_t size = head.size() + tail.size();
  for (const std::string& p : pieces) size += p.size();
  std::string text;
  text.reserve(size);
  text += head;
  for (std::string& p : pieces) {
    text += p;
    std::string().swap(p);
  }
  text += tail;
  return text;
}

// What `write` writes; room for `expected` bytes is made at once, so that a large text
// is not copied again and again as it grows (room not written to costs no memory).
std::string written(const std::function<void(TextWriter&)>& write, std::size_t expected = 0) {
  std::string text;
  text.reserve(expected);
  TextWriter out = TextWriter::toString(text);
  write(out);
  out.close();
  return text;
}

// How much larger than its list a text made of it is at most, about.
constexpr std::size_t kListGrowth = 2;
constexpr std::size_t kDrawingGrowth = 8;

// Each piece after the first reads behind this stand-in count line.
constexpr std::string_view kStandInCount = "0\r\n";

// A list read line by line with the list reader, written piece by piece: each piece
// after the first leaves out what the writer writes for the stand-in list alone.
std::optional<std::string> listInPieces(std::string_view list, unsigned threads,
                                        const std::function<void(TextReader&, TextWriter&)>& write) {
  const std::vector<std::string_view> pieces = cut(upToCtrlZ(list), listReaderReadsAlone, threads);
  if (pieces.size() < 2) return std::nullopt;
  const std::size_t head = written([&](TextWriter& out) {
                             TextReader none = readerOf({}, kStandInCount);
                             write(none, out);
                           }).size();
  std::vector<std::string> results(pieces.size());
  const bool ok = sideBySide(pieces.size(), [&](std::size_t i) {
    results[i] = written(
        [&](TextWriter& out) {
          TextReader in = readerOf(i == 0 ? std::string_view() : kStandInCount, pieces[i]);
          write(in, out);
        },
        pieces[i].size() * kListGrowth);
    if (i > 0) results[i].erase(0, head);
  });
  if (!ok) return std::nullopt;
  return joined({}, results);
}

}  // namespace

std::optional<OrderedInPieces> orderInPieces(std::string_view raw, unsigned threads) {
  const std::vector<std::string_view> pieces = cut(upToCtrlZ(raw), orderingReadsAlone, threads);
  if (pieces.size() < 2) return std::nullopt;
  std::vector<std::string> results(pieces.size());
  std::vector<std::int64_t> counts(pieces.size());
  const bool ok = sideBySide(pieces.size(), [&](std::size_t i) {
    // An empty line stands in for the count line, so that the piece's first point line
    // is reversed and counted like any other; each piece's own count line goes.
    TextReader in = readerOf(i == 0 ? std::string_view() : "\n", pieces[i]);
    ListOrdering ordering(in, OrderingScratch::inMemory());
    counts[i] = ordering.count();
    results[i] = written([&](TextWriter& out) { ordering.write(out); }, pieces[i].size() * kListGrowth);
    results[i].erase(0, results[i].find('\n') + 1);
  });
  if (!ok) return std::nullopt;
  std::int64_t count = 0;
  for (const std::int64_t c : counts) count += c;
  if (count > INT32_MAX) return std::nullopt;
  OrderedInPieces done;
  done.count = static_cast<std::int32_t>(count);
  done.list = joined(orderedCountLine(done.count), results);
  return done;
}

std::optional<std::string> convertInPieces(std::string_view ordered, const Transform& t, unsigned threads) {
  return listInPieces(ordered, threads, [&t](TextReader& in, TextWriter& out) { convertList(in, out, t); });
}

std::optional<std::string> exportInPieces(ExportFormat format, std::string_view list, unsigned threads) {
  if (format != ExportFormat::Dxf)
    return listInPieces(list, threads, [format](TextReader& in, TextWriter& out) { writeExport(format, in, out); });
  // A drawing: its frame once, then the inserts of every piece, then their texts.
  const std::vector<std::string_view> pieces = cut(upToCtrlZ(list), listReaderReadsAlone, threads);
  if (pieces.size() < 2) return std::nullopt;
  std::vector<std::string> inserts(pieces.size()), texts(pieces.size());
  const bool ok = sideBySide(pieces.size(), [&](std::size_t i) {
    const std::string_view standIn = i == 0 ? std::string_view() : kStandInCount;
    inserts[i] = written(
        [&](TextWriter& out) {
          TextReader in = readerOf(standIn, pieces[i]);
          ListReader points(in);
          writeDxfInserts(points, out);
        },
        pieces[i].size() * kDrawingGrowth);
    texts[i] = written(
        [&](TextWriter& out) {
          TextReader in = readerOf(standIn, pieces[i]);
          ListReader points(in);
          writeDxfTexts(points, out);
        },
        pieces[i].size() * kDrawingGrowth);
  });
  if (!ok) return std::nullopt;
  for (std::string& s : texts) inserts.push_back(std::move(s));
  return joined(written([](TextWriter& out) { writeDxfBeginning(out); }), inserts,
                written([](TextWriter& out) { writeDxfEnd(out); }));
}

}  // namespace koordel::road
