#include "model/pieces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <system_error>
#include <vector>

#include "convert/convert_list.h"
#include "export/akt.h"
#include "export/csv.h"
#include "export/dxf.h"
#include "formats/code_page.h"
#include "formats/layout.h"
#include "formats/list_reader.h"
#include "formats/numbers.h"
#include "formats/ordering.h"

namespace koordel::model {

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
// `plain`, when given, writes a piece the quick way, or says that it cannot.
using PlainWay = std::function<bool(std::string_view piece, bool first, std::string& out)>;

std::optional<std::string> listInPieces(std::string_view list, unsigned threads,
                                        const std::function<void(TextReader&, TextWriter&)>& write,
                                        const PlainWay& plain = {}) {
  const std::vector<std::string_view> pieces = cut(upToCtrlZ(list), listReaderReadsAlone, threads);
  if (pieces.size() < 2) return std::nullopt;
  const std::size_t head = written([&](TextWriter& out) {
                             TextReader none = readerOf({}, kStandInCount);
                             write(none, out);
                           }).size();
  std::vector<std::string> results(pieces.size());
  const bool ok = sideBySide(pieces.size(), [&](std::size_t i) {
    if (plain && plain(pieces[i], i == 0, results[i])) return;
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

bool isBlankByte(char c) { return static_cast<unsigned char>(c) <= kLastBlank; }

// A number token of a point line as the ordered list writes it and reads it back.
struct Number {
  double value = 0.0;  // as read from the raw list, and from the ordered list alike
  char text[24];       // with 3 decimals, as the ordered list writes it
  std::size_t size = 0;
  std::string_view shown() const { return {text, size}; }
};

// Reads `token` as the lists read numbers, and its text with 3 decimals, the value only
// when it is wanted (a token of another form gives it all the same); `readBack` gives
// the value of that text read back, as a converted list reads the ordered list
// that ordering wrote. A token of 3 decimals gives the same value both ways for
// magnitudes below 10^12, where 15 significant digits reach the third decimal and a
// double's step is far below a thousandth; beyond that, false, and the exact way.
bool readNumber(std::string_view token, Number& n, bool readBack, bool valueWanted = true) {
  // The common token, "-123.456": the whole thousandths are the number read exactly.
  std::size_t i = 0;
  const bool negative = !token.empty() && token[0] == '-';
  if (!token.empty() && (token[0] == '-' || token[0] == '+')) ++i;
  const std::size_t digits = i;
  std::uint64_t whole = 0;
  while (i < token.size() && token[i] >= '0' && token[i] <= '9' && i - digits < 12)
    whole = whole * 10 + static_cast<std::uint64_t>(token[i++] - '0');
  if (i > digits && i + 4 == token.size() && token[i] == '.' && token[i + 1] >= '0' && token[i + 1] <= '9' &&
      token[i + 2] >= '0' && token[i + 2] <= '9' && token[i + 3] >= '0' && token[i + 3] <= '9') {
    whole = whole * 1000 + static_cast<std::uint64_t>((token[i + 1] - '0') * 100 + (token[i + 2] - '0') * 10 +
                                                      (token[i + 3] - '0'));
    if (valueWanted) {
      static const Extended kThousand = Extended::of(std::uint64_t{1000});
      const double v = (Extended::of(whole) / kThousand).toDouble();
      n.value = negative ? -v : v;
    }
    // The text of the same thousandths: leading zeros go, the sign stays, even on zero.
    // Mostly that is the token itself: no plus sign, and no leading zero before a digit.
    if (token[0] != '+' && !(token[digits] == '0' && i - digits > 1)) {
      std::memcpy(n.text, token.data(), token.size());
      n.size = token.size();
      return true;
    }
    char* end = n.text + sizeof n.text;
    char* p = end;
    for (int k = 0; k < 3; ++k, whole /= 10) *--p = static_cast<char>('0' + whole % 10);
    *--p = '.';
    do *--p = static_cast<char>('0' + whole % 10); while ((whole /= 10) != 0);
    if (negative) *--p = '-';
    n.size = static_cast<std::size_t>(end - p);
    std::memmove(n.text, p, n.size);
    return true;
  }
  if (token.size() > kMaxToken) return false;  // a reader takes it for more than one
  const NumberRead got = readNumberToken(token);
  if (got.error != NumberError::None || !(std::fabs(got.value) < 1e12)) return false;
  std::string shown;
  appendFixed(shown, got.value, 0);
  const std::optional<double> back = readBack ? parseNumber(shown) : std::optional<double>(got.value);
  if (!back || shown.size() > sizeof n.text) return false;
  n.value = *back;
  n.size = shown.size();
  std::memcpy(n.text, shown.data(), shown.size());
  return true;
}

}  // namespace

bool orderPlainLines(std::string_view block, bool first, const Transform* t, std::string& out, std::int32_t& count,
                     bool wholeLetters, NameCuts* cuts) {
  out.clear();
  count = 0;
  if (block.find('"') != std::string_view::npos || block.find(kCtrlZ) != std::string_view::npos) return false;
  out.reserve(block.size() * 5 / 2);  // a converted line is at most about twice its raw line
  if (first) {
    const std::size_t end = block.find('\n');
    if (end == std::string_view::npos || block.substr(0, end).find('\r') < end - 1) return false;
    block.remove_prefix(end + 1);  // the count line
  }
  std::vector<std::string_view> words;
  std::string field;  // the name field of a converted line
  while (!block.empty()) {
    std::size_t end = block.find('\n');
    std::string_view line = block.substr(0, end);
    block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    words.clear();
    for (std::size_t i = 0; i < line.size();) {
      if (isBlankByte(line[i])) {
        if (line[i] == '\r') return false;
        ++i;
        continue;
      }
      const std::size_t start = i;
      while (i < line.size() && !isBlankByte(line[i])) ++i;
      words.push_back(line.substr(start, i - start));
    }
    if (words.empty()) continue;
    if (words.size() < 3) return false;
    // Reversed, the last word comes first: Z, Y, X, then the rest is the name.
    Number x, y, z;
    const std::size_t n = words.size();
    // Only a conversion wants the values of X and Y; Z and the ordered list, the text.
    if (!readNumber(words[n - 3], x, true, t) || !readNumber(words[n - 2], y, true, t) ||
        !readNumber(words[n - 1], z, true, false))
      return false;
    // Read back by columns, Y and Z need a blank before them.
    if (y.size >= static_cast<std::size_t>(kOrderedYWidth) || z.size >= static_cast<std::size_t>(kOrderedZWidth))
      return false;
    // The name: the other words, last first, one blank apart; one byte more than the
    // field tells whether and where it is cut.
    constexpr std::size_t kLooked = kNameField + 1;
    char name[kLooked];
    std::size_t named = 0;
    for (std::size_t k = n - 3; k-- > 0 && named < kLooked;) {
      if (k != n - 4) name[named++] = ' ';
      for (std::size_t j = 0; j < words[k].size() && named < kLooked; ++j) name[named++] = words[k][j];
    }
    const std::size_t at = out.size();  // where the line's name field goes
    bool cut;
    if (t) {
      field.clear();
      cut = appendNameField(field, std::string_view(name, named), wholeLetters);
      const PlanePoint q = apply(*t, x.value, y.value);
      appendConvertedLine(out, field, Fixed3(q.x).text(), Fixed3(q.y).text(), z.shown());
    } else {
      cut = appendOrderedLine(out, std::string_view(name, named), x.shown(), y.shown(), z.shown(), wholeLetters);
    }
    if (cut && cuts) cuts->add(std::string_view(out).substr(at, kNameField));
    ++count;
  }
  return true;
}


namespace {

// The lines of a list read by the list reader (the count line first when `first`),
// each line in one pass: `head` writes what the count gives, `line` what a point line
// gives, its line end too; false when a line is not in the fixed columns with numbers
// that read, or the list holds a lone CR or a Ctrl-Z. `values` when `line` wants the
// values of X and Y.
template <class Head, class Line>
bool readPlainLines(std::string_view block, bool first, bool values, std::string& out, Head&& head, Line&& line) {
  out.clear();
  if (block.find(kCtrlZ) != std::string_view::npos) return false;
  out.reserve(block.size() * 3);  // a drawing's record is about three times its line
  if (first) {
    // The count is the first word of the count line, as the list reader reads it.
    const std::size_t end = block.find('\n');
    if (end == std::string_view::npos || block.substr(0, end).find('\r') < end - 1) return false;
    std::string_view text = block.substr(0, end);
    std::size_t from = 0;
    while (from < text.size() && isBlankByte(text[from])) ++from;
    std::size_t to = from;
    while (to < text.size() && !isBlankByte(text[to])) ++to;
    const std::optional<std::int32_t> count = parseWholeNumber(text.substr(from, to - from));
    if (from == to || to - from > kMaxToken || !count) return false;
    head(out, *count);
    block.remove_prefix(end + 1);
  }
  std::string_view words[3];
  while (!block.empty()) {
    std::size_t end = block.find('\n');
    std::string_view text = block.substr(0, end);
    block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    // The name field by position, then X, Y and Z; what follows Z goes unread.
    if (text.size() <= kNameField || text.substr(0, kNameField).find('\r') != std::string_view::npos) return false;
    std::size_t found = 0;
    for (std::size_t i = kNameField; i < text.size() && found < 3;) {
      if (isBlankByte(text[i])) {
        if (text[i] == '\r') return false;
        ++i;
        continue;
      }
      const std::size_t start = i;
      while (i < text.size() && !isBlankByte(text[i])) ++i;
      words[found++] = text.substr(start, i - start);
    }
    Number x, y, z;
    if (found < 3 || !readNumber(words[0], x, false, values) || !readNumber(words[1], y, false, values) ||
        !readNumber(words[2], z, false, false))
      return false;
    line(out, text.substr(0, kNameField), x, y, z);
  }
  return true;
}

}  // namespace

bool convertPlainLines(std::string_view block, bool first, const Transform& t, std::string& out) {
  return readPlainLines(
      block, first, true, out, [](std::string& o, std::int32_t count) { o += convertedCountLine(count); },
      [&t](std::string& o, std::string_view name, const Number& x, const Number& y, const Number& z) {
        const PlanePoint q = apply(t, x.value, y.value);
        appendConvertedLine(o, name, Fixed3(q.x).text(), Fixed3(q.y).text(), z.shown());
      });
}

bool exportPlainLines(ExportFormat format, std::string_view block, bool first, std::string& out) {
  switch (format) {
    case ExportFormat::Csv:
      return readPlainLines(
          block, first, false, out, [](std::string& o, std::int32_t count) { o += csvCountLine(count); },
          [](std::string& o, std::string_view name, const Number& x, const Number& y, const Number& z) {
            appendCsvLine(o, name, x.shown(), y.shown(), z.shown());
          });
    case ExportFormat::Akt:
      // The count is read only to get past its line; two empty lines stand for it.
      return readPlainLines(
          block, first, false, out, [](std::string& o, std::int32_t) { o += kAktHead; },
          [](std::string& o, std::string_view, const Number& x, const Number& y, const Number&) {
            appendAktLine(o, x.shown(), y.shown());
          });
    case ExportFormat::Dxf:
      break;
  }
  return false;
}

bool drawingPlainLines(std::string_view block, bool first, std::string* inserts, std::string* texts, bool utf8) {
  std::string none;
  if (texts) {
    texts->clear();
    texts->reserve(block.size() * 3);
  }
  return readPlainLines(
      block, first, false, inserts ? *inserts : none, [](std::string&, std::int32_t) {},
      [inserts, texts, utf8](std::string& o, std::string_view name, const Number& x, const Number& y, const Number&) {
        if (inserts) appendDxfInsert(o, x.shown(), y.shown());
        if (texts) appendDxfText(*texts, name, x.shown(), y.shown(), utf8);
      });
}

namespace {

// Whether the pieces of a list are UTF-8, all of them, told side by side: the names of
// the whole list are written by it. A piece is cut after a line end, never inside a
// sequence, so the pieces are UTF-8 one by one just where the list is as a whole.
bool allUtf8(const std::vector<std::string_view>& pieces) {
  std::vector<char> utf8(pieces.size(), 0);
  sideBySide(pieces.size(), [&](std::size_t i) { utf8[i] = isUtf8(pieces[i]) ? 1 : 0; });
  return std::all_of(utf8.begin(), utf8.end(), [](char u) { return u != 0; });
}

// The first line of a list, its line end left off.
std::string_view firstLineOf(std::string_view list) { return list.substr(0, list.find_first_of("\r\n")); }

}  // namespace

std::optional<OrderedInPieces> orderInPieces(std::string_view raw, unsigned threads) {
  const std::vector<std::string_view> pieces = cut(upToCtrlZ(raw), orderingReadsAlone, threads);
  if (pieces.size() < 2) return std::nullopt;
  OrderedInPieces done;
  done.notes.utf8 = allUtf8(pieces);
  done.notes.firstLineIsPoint = readsAsPoint(firstLineOf(pieces[0]));
  const bool wholeLetters = done.notes.utf8;
  std::vector<std::string> results(pieces.size());
  std::vector<std::int64_t> counts(pieces.size());
  std::vector<NameCuts> cuts(pieces.size());
  const bool ok = sideBySide(pieces.size(), [&](std::size_t i) {
    std::int32_t plain = 0;
    // Collected apart and handed over once: side by side in one vector, the pieces' cuts
    // would share cache lines between the threads.
    NameCuts cut;
    if (orderPlainLines(pieces[i], i == 0, nullptr, results[i], plain, wholeLetters, &cut)) {
      counts[i] = plain;
      cuts[i] = std::move(cut);
      return;
    }
    // An empty line stands in for the count line, so that the piece's first point line
    // is reversed and counted like any other; each piece's own count line goes.
    TextReader in = readerOf(i == 0 ? std::string_view() : "\n", pieces[i]);
    ListOrdering ordering(in, OrderingScratch::inMemory());
    counts[i] = ordering.count();
    results[i] = written([&](TextWriter& out) { ordering.write(out, wholeLetters); }, pieces[i].size() * kListGrowth);
    results[i].erase(0, results[i].find('\n') + 1);
    cuts[i] = ordering.notes().cuts;
  });
  if (!ok) return std::nullopt;
  std::int64_t count = 0;
  for (const std::int64_t c : counts) count += c;
  if (count > INT32_MAX) return std::nullopt;
  for (NameCuts& c : cuts) done.notes.cuts.append(std::move(c));
  done.count = static_cast<std::int32_t>(count);
  done.list = joined(orderedCountLine(done.count), results);
  return done;
}

std::optional<std::string> convertInPieces(std::string_view ordered, const Transform& t, unsigned threads) {
  return listInPieces(
      ordered, threads, [&t](TextReader& in, TextWriter& out) { convertList(in, out, t); },
      [&t](std::string_view piece, bool first, std::string& out) { return convertPlainLines(piece, first, t, out); });
}

std::optional<std::string> exportInPieces(ExportFormat format, std::string_view list, unsigned threads) {
  if (format != ExportFormat::Dxf)
    return listInPieces(
        list, threads, [format](TextReader& in, TextWriter& out) { writeExport(format, in, out); },
        [format](std::string_view piece, bool first, std::string& out) {
          return exportPlainLines(format, piece, first, out);
        });
  // A drawing: its frame once, then the inserts of every piece, then their texts.
  const std::vector<std::string_view> pieces = cut(upToCtrlZ(list), listReaderReadsAlone, threads);
  if (pieces.size() < 2) return std::nullopt;
  const bool utf8 = allUtf8(pieces);
  std::vector<std::string> inserts(pieces.size()), texts(pieces.size());
  const bool ok = sideBySide(pieces.size(), [&](std::size_t i) {
    if (drawingPlainLines(pieces[i], i == 0, &inserts[i], &texts[i], utf8)) return;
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
          writeDxfTexts(points, out, utf8);
        },
        pieces[i].size() * kDrawingGrowth);
  });
  if (!ok) return std::nullopt;
  for (std::string& s : texts) inserts.push_back(std::move(s));
  return joined(written([](TextWriter& out) { writeDxfBeginning(out); }), inserts,
                written([](TextWriter& out) { writeDxfEnd(out); }));
}

}  // namespace koordel::model
