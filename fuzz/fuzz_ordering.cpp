// Ordering of a raw list in memory against the ordering rules worked through on the
// model reader, which orders the line copy of the list: the line copy, the reversed list
// with its point count and the ordered list must come out byte for byte, also up to a
// line that does not read.
// Then what ordering wrote must read back through the list reader wherever every number
// fits its field, and ordering that list again must give it unchanged where no name
// holds a blank or a quote.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "model.h"
#include "formats/list_reader.h"
#include "formats/numbers.h"
#include "formats/ordering.h"
#include "formats/text_reader.h"
#include "formats/text_writer.h"

namespace koordel::fuzz {
namespace {

struct OrderedPoint {
  std::string name;  // trimmed, at most 8 bytes
  double x, y, z;
};

struct Ordering {
  std::string copy;
  std::string reversed;
  std::int32_t count = 0;
  std::string ordered;  // up to a failing line
  bool ok = true;
  std::vector<OrderedPoint> points;
};

constexpr std::string_view kCrLf = "\r\n";

Ordering byTheRules(std::string_view raw) {
  Ordering o;
  ModelReader in(raw);
  while (!in.atEnd()) {
    o.copy += in.readLine();
    o.copy += kCrLf;
    in.skipLine();
  }
  ModelReader copy(o.copy);
  o.reversed = "     " + copy.readLine() + std::string(kCrLf);
  copy.skipLine();
  while (!copy.atEnd()) {
    const std::string line = copy.readLine();
    copy.skipLine();
    if (trimmed(line).empty()) continue;
    o.reversed += modelReverseWords(line);
    o.reversed += kCrLf;
    ++o.count;
  }
  // The list as read, up to a Ctrl-Z, is UTF-8 as a whole or not: the line copy holds
  // just its bytes, line ends aside.
  const bool utf8 = modelUtf8(o.copy).has_value();
  ModelReader reversed(o.reversed);
  reversed.readLine();
  reversed.skipLine();
  o.ordered = "     " + std::to_string(o.count) + std::string(kCrLf);
  try {
    while (!reversed.atEnd()) {
      OrderedPoint p{};
      p.z = reversed.readNumber();
      p.y = reversed.readNumber();
      p.x = reversed.readNumber();
      p.name = modelCut(trimmed(reversed.readLine()), utf8);
      reversed.skipLine();
      o.ordered += padded(p.name, 8) + fixedIn(p.x, 11) + fixedIn(p.y, 12) + fixedIn(p.z, 8);
      o.ordered += kCrLf;
      o.points.push_back(p);
    }
  } catch (const ModelInvalid&) {
    o.ok = false;
  }
  return o;
}

Ordering byTheCore(std::string_view raw) {
  Ordering o;
  // The line copy is no part of the ordering itself, which reads the raw lines as they
  // are; it is held to the rules as a building block.
  const bool copied = succeeds([&] {
    TextReader in = TextReader::fromString(raw);
    TextWriter out = TextWriter::toString(o.copy);
    copyLines(in, out);
    out.close();
  });
  if (!copied) violated("the line copy fails on text in memory");
  TextReader in = TextReader::fromString(raw);
  std::optional<ListOrdering> ordering;
  const bool read = succeeds([&] {
    ordering.emplace(in, OrderingScratch([&] { return TextWriter::toString(o.reversed); },
                                         [&] { return TextReader::fromString(o.reversed); }));
  });
  if (!read) violated("the word reversal fails on text in memory");
  o.count = ordering->count();
  TextWriter out = TextWriter::toString(o.ordered);
  o.ok = succeeds([&] { ordering->write(out); });
  // What was written before a failing line stays in the list.
  out.close();
  return o;
}

// A number written wider than its field runs into the one before it; X may fill its
// field, since the name field before it is taken by position.
bool fitsFields(const OrderedPoint& p) {
  return fixed3(p.x).size() <= 11 && fixed3(p.y).size() < 12 && fixed3(p.z).size() < 8 &&
         p.name.find_first_of("\r\n\x1a") == std::string::npos;
}

// Word reversal would split a name at a blank or a quote, and an X that fills its field
// touches the name, which then reads as one word with it.
bool reordersUnchanged(const OrderedPoint& p) {
  if (!p.name.empty() && fixed3(p.x).size() >= 11) return false;
  for (const char c : p.name)
    if (isLow(c) || c == '"') return false;
  return true;
}

void readsBack(const Ordering& o) {
  TextReader in = TextReader::fromString(o.ordered);
  const bool ok = succeeds([&] {
    ListReader list(in);
    if (list.count() != o.count) violated("the count line of the ordered list reads back as another count");
    Point p;
    for (const OrderedPoint& want : o.points) {
      if (!list.next(p)) violated("the ordered list reads back with fewer points");
      expectEqual("name field read back", p.name, padded(want.name, 8));
      expectEqual("X read back", fixed3(p.x), fixed3(want.x));
      expectEqual("Y read back", fixed3(p.y), fixed3(want.y));
      expectEqual("Z read back", fixed3(p.z), fixed3(want.z));
    }
    if (list.next(p)) violated("the ordered list reads back with more points");
  });
  if (!ok) violated("an ordered list whose numbers fit their fields does not read back", o.ordered);
}

}  // namespace
}  // namespace koordel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace koordel::fuzz;
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  currentInput() = raw;

  const Ordering want = byTheRules(raw);
  const Ordering got = byTheCore(raw);
  expectEqual("the line copy", got.copy, want.copy);
  expectEqual("the reversed list", got.reversed, want.reversed);
  if (got.count != want.count)
    violated("point count " + std::to_string(got.count) + ", the rules give " + std::to_string(want.count));
  if (got.ok != want.ok) violated(got.ok ? "ordering reads a list that does not read" : "ordering fails on a list that reads");
  expectEqual("the ordered list", got.ordered, want.ordered);
  crlfLines(got.ordered, "the ordered list");
  if (!got.ok) return 0;

  bool fits = true, plain = true;
  for (const OrderedPoint& p : want.points) {
    fits = fits && fitsFields(p);
    plain = plain && reordersUnchanged(p);
  }
  if (!fits) return 0;
  readsBack(want);
  // Lines that merged into one point leave the count above the number of points; the
  // count of a second ordering is the true one.
  if (plain && want.count == static_cast<std::int32_t>(want.points.size())) {
    const Ordering again = byTheCore(got.ordered);
    if (!again.ok) violated("ordering its own ordered list fails", got.ordered);
    expectEqual("ordering its own ordered list", again.ordered, got.ordered);
  }
  return 0;
}
