// The AKT, CSV and DXF writers and the conversion over an arbitrary list, and again over
// each converted list that comes out. The list is read once more by the model reader:
// every writer must fail exactly where that reading fails, and otherwise write the lines
// that its format lays out for the points read (DXF 154 + 30 n lines, CSV n + 1, AKT
// n + 2), each ended by CR LF. A converted list whose numbers fit their fields must read
// back to the values it was written with.
#include <cmath>
#include <cstdio>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "convert/convert_list.h"
#include "convert/transform.h"
#include "export/akt.h"
#include "export/csv.h"
#include "export/dxf.h"
#include "model.h"
#include "formats/code_page.h"
#include "formats/numbers.h"
#include "formats/text_reader.h"
#include "formats/text_writer.h"

namespace koordel::fuzz {
namespace {

struct ListPoint {
  std::string field;  // the name field as read, up to 8 bytes
  double x, y, z;
};

struct ReadList {
  bool ok = true;
  std::int32_t count = 0;
  std::vector<ListPoint> points;
};

ReadList readByTheRules(std::string_view list) {
  ReadList r;
  ModelReader in(list);
  try {
    r.count = in.readWholeNumber();
    in.skipLine();
    while (!in.atEnd()) {
      ListPoint p{};
      p.field = in.readNameField();
      p.x = in.readNumber();
      p.y = in.readNumber();
      p.z = in.readNumber();
      in.skipLine();
      r.points.push_back(p);
    }
  } catch (const ModelInvalid&) {
    r.ok = false;
  }
  return r;
}

std::string lines(const std::vector<std::string>& ls) {
  std::string out;
  for (const std::string& l : ls) out += l + "\r\n";
  return out;
}

// The writer's output, or nothing when it failed; a failure must match the reading.
template <class Write>
std::string written(std::string_view what, const ReadList& list, Write&& write) {
  std::string out;
  const bool ok = succeeds([&] {
    TextWriter w = TextWriter::toString(out);
    write(w);
    w.close();
  });
  if (ok != list.ok) violated(std::string(what) + (ok ? ": writes a list that does not read" : ": fails on a list that reads"));
  return out;
}

void expectLines(std::string_view what, std::string_view out, std::size_t want) {
  const std::size_t got = crlfLines(out, what).size();
  if (got != want)
    violated(std::string(what) + ": " + std::to_string(got) + " lines where the format has " + std::to_string(want));
}

// The fixed beginning of every drawing (151 lines) and its end (3 lines), from the
// drawing of a list without points.
const std::vector<std::string>& dxfFrame() {
  static const std::vector<std::string> frame = [] {
    std::string out;
    TextWriter w = TextWriter::toString(out);
    writeDxf([] { return TextReader::fromString("     0\r\n"); }, w);
    w.close();
    std::vector<std::string> ls;
    for (std::string_view l : crlfLines(out, "DXF without points")) ls.emplace_back(l);
    if (ls.size() != 154 || out.size() != 958 + 16 || ls[149] != "ENTITIES" || ls[150] != "  0" ||
        ls[151] != "ENDSEC" || ls[152] != "0" || ls[153] != "EOF")
      violated("the DXF of a list without points is not the fixed beginning and the end", out);
    return ls;
  }();
  return frame;
}

// A name as a drawing's text: in a UTF-8 list each letter as its Windows-1251 byte, one
// that has none as DXF's \U+XXXX (UTF-16 halves beyond U+FFFF).
std::string label(const std::string& name, bool utf8) {
  if (!utf8) return name;
  std::string out;
  const auto escape = [&out](unsigned unit) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", unit);
    out += "\\U+";
    out += hex;
  };
  const std::optional<std::vector<char32_t>> letters = modelUtf8(name);
  for (const char32_t cp : *letters) {
    int byte = cp < 0x80 ? static_cast<int>(cp) : -1;
    for (int b = 0x80; b < 0x100 && byte < 0; ++b)
      if (windows1251(static_cast<unsigned char>(b)) == cp) byte = b;
    if (byte >= 0) {
      out += static_cast<char>(byte);
    } else if (cp > 0xFFFF) {
      escape(0xD800 + ((cp - 0x10000) >> 10));
      escape(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      escape(static_cast<unsigned>(cp));
    }
  }
  return out;
}

void checkWriters(std::string_view list, const ReadList& read) {
  const std::size_t n = read.points.size();

  const std::string csv = written("CSV", read, [&](TextWriter& w) {
    TextReader r = TextReader::fromString(list);
    writeCsv(r, w);
  });
  const std::string akt = written("AKT", read, [&](TextWriter& w) {
    TextReader r = TextReader::fromString(list);
    writeAkt(r, w);
  });
  const std::string dxf = written("DXF", read, [&](TextWriter& w) {
    writeDxf([&] { return TextReader::fromString(list); }, w);
  });
  if (!read.ok) return;

  expectLines("CSV", csv, n + 1);
  expectLines("AKT", akt, n + 2);
  expectLines("DXF", dxf, 154 + 30 * n);

  std::vector<std::string> wantCsv = {std::to_string(read.count)};
  std::vector<std::string> wantAkt = {"", ""};
  const std::vector<std::string>& frame = dxfFrame();
  std::vector<std::string> wantDxf(frame.begin(), frame.begin() + 151);
  for (const ListPoint& p : read.points) {
    wantCsv.push_back(padded(p.field, 8) + ";" + fixedIn(p.x, 14) + ";" + fixedIn(p.y, 14) + ";" + fixedIn(p.z, 10));
    wantAkt.push_back("  " + fixedIn(p.x, 14) + " " + fixedIn(p.y, 14));
    // The drawing's x is the list's Y.
    wantDxf.insert(wantDxf.end(), {"INSERT", "  8", "Points", "  2", "b503", "  10", fixedIn(p.y, 12), "  20",
                                   fixedIn(p.x, 11), "  30", "0", "  50", "7.02216063075412E-15", "  0"});
  }
  // The names in Windows-1251, which the drawing declares, where the list as read is
  // UTF-8 as a whole; else their bytes.
  const bool utf8 = modelUtf8(list.substr(0, list.find(kCtrlZ))).has_value();
  for (const ListPoint& p : read.points)
    wantDxf.insert(wantDxf.end(), {"TEXT", "  8", "PointsName", "40", "0.98", "50", "0", "10", fixedIn(p.y, 12), "20",
                                   fixedIn(p.x, 11), "  30", "0.0", "1", " " + label(trimmed(p.field), utf8), "  0"});
  wantDxf.insert(wantDxf.end(), frame.begin() + 151, frame.end());
  expectEqual("CSV", csv, lines(wantCsv));
  expectEqual("AKT", akt, lines(wantAkt));
  expectEqual("DXF", dxf, lines(wantDxf));
}

// A converted list: X' and Y' in 14 columns, Z in 10; X' may fill its field.
bool fitsFields(const ListPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && fixed3(p.x).size() <= 14 && fixed3(p.y).size() < 14 &&
         fixed3(p.z).size() < 10;
}

void checkConversion(std::string_view list, const ReadList& read, const Transform& t, const char* what) {
  const std::string converted = written(what, read, [&](TextWriter& w) {
    TextReader r = TextReader::fromString(list);
    convertList(r, w, t);
  });
  if (!read.ok) return;
  expectLines(what, converted, read.points.size() + 1);

  ReadList want;
  want.count = read.count;
  std::string wantText = std::to_string(read.count) + "\r\n";
  bool fits = true;
  for (const ListPoint& p : read.points) {
    const PlanePoint q = apply(t, p.x, p.y);
    const ListPoint c{padded(p.field, 8), q.x, q.y, p.z};
    wantText += c.field + fixedIn(c.x, 14) + fixedIn(c.y, 14) + fixedIn(c.z, 10) + "\r\n";
    fits = fits && fitsFields(c);
    want.points.push_back(c);
  }
  expectEqual(what, converted, wantText);

  const ReadList back = readByTheRules(converted);
  if (fits) {
    if (!back.ok) violated(std::string(what) + ": a converted list whose numbers fit does not read back");
    if (back.count != want.count || back.points.size() != want.points.size())
      violated(std::string(what) + ": the converted list reads back with another count or number of points");
    for (std::size_t i = 0; i < want.points.size(); ++i) {
      const ListPoint& a = back.points[i];
      const ListPoint& b = want.points[i];
      expectEqual("converted name field read back", a.field, b.field);
      expectEqual("converted X read back", fixed3(a.x), fixed3(b.x));
      expectEqual("converted Y read back", fixed3(a.y), fixed3(b.y));
      expectEqual("converted Z read back", fixed3(a.z), fixed3(b.z));
    }
  }
  checkWriters(converted, back);
}

}  // namespace
}  // namespace koordel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace koordel;
  using namespace koordel::fuzz;
  const std::string_view list(reinterpret_cast<const char*>(data), size);
  currentInput() = list;
  const ReadList read = readByTheRules(list);
  checkWriters(list, read);
  checkConversion(list, read, kMskToCity, "conversion to the city system");
  checkConversion(list, read, kCityToMsk, "conversion to MSK 74-2");
  return 0;
}
