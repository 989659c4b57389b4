#include "engine/maps.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/blocks.h"
#include "formats/layout.h"
#include "formats/list_reader.h"
#include "formats/text_reader.h"
#include "files/descriptor.h"
#include "geodesy/geopackage.h"
#include "geodesy/wgs84.h"

namespace koordel::engine {

namespace {

// Each block after the first is read behind a count line of its own.
constexpr std::string_view kStandInCount = "0\r\n";

// PROJ's objects serve one thread at a time: each block takes one for itself and gives
// it back, so that the threads make only as many as there are of them. The operation is
// found once, by the first block; the others' are copies of that one, which PROJ makes
// without searching its data again.
class Wgs84Pool {
 public:
  explicit Wgs84Pool(geodesy::PlaneSystem system) : system_(system) {}
  std::unique_ptr<geodesy::Wgs84> take() {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!free_.empty()) {
      std::unique_ptr<geodesy::Wgs84> w = std::move(free_.back());
      free_.pop_back();
      return w;
    }
    // The model is never lent out, so no thread works with it while it is copied.
    if (!model_) model_ = std::make_unique<geodesy::Wgs84>(system_);
    return std::make_unique<geodesy::Wgs84>(model_->copy());
  }
  void give(std::unique_ptr<geodesy::Wgs84> w) {
    const std::lock_guard<std::mutex> hold(lock_);
    free_.push_back(std::move(w));
  }

 private:
  geodesy::PlaneSystem system_;
  std::mutex lock_;
  std::unique_ptr<geodesy::Wgs84> model_;
  std::vector<std::unique_ptr<geodesy::Wgs84>> free_;
};

// One of the pool's, given back however the block ends.
class Borrowed {
 public:
  explicit Borrowed(Wgs84Pool& pool) : pool_(pool), w_(pool.take()) {}
  ~Borrowed() { pool_.give(std::move(w_)); }
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;
  const geodesy::Wgs84& operator*() const { return *w_; }

 private:
  Wgs84Pool& pool_;
  std::unique_ptr<geodesy::Wgs84> w_;
};

void emit(ByteSink& out, const std::string& bytes, Outcome& done) {
  out.write(bytes.data(), bytes.size());
  done.written += bytes.size();
}

// The count line of the list, as the whole list read in one go reads it; none when it
// does not read, and the whole list tells.
std::optional<std::int32_t> countOf(const ListBytes& list) {
  std::string buffer;
  const std::string_view head = list.bytes(0, std::min<std::uint64_t>(4096, list.size()), buffer);
  try {
    TextReader first = TextReader::fromString(std::string(head));
    return first.readWholeNumber();
  } catch (const InvalidInput&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<TextCoding> namesCodingInBlocks(const ListBytes& list, Tally& tally, unsigned threads) {
  const std::optional<Blocks> blocks = Blocks::of(list, listReaderReadsAlone);
  if (!blocks) return std::nullopt;
  // Block k: whether it is UTF-8, whether it ends the list. A block ends after a line
  // end, never inside a sequence.
  std::vector<char> utf8(blocks->count(), 0), ends(blocks->count(), 0);
  const bool done = forEach(blocks->count(), threads, [&](std::size_t k) {
    std::string buffer;
    const std::string_view bytes = blocks->bytes(k, buffer);
    tally.advance(bytes.size());
    const std::size_t end = bytes.find(kCtrlZ);
    utf8[k] = isUtf8(bytes.substr(0, end)) ? 1 : 0;
    ends[k] = end != std::string_view::npos ? 1 : 0;
  });
  if (!done) return std::nullopt;
  for (std::size_t k = 0; k < blocks->count(); ++k) {
    if (!utf8[k]) return TextCoding::Windows1251;
    if (ends[k]) break;
  }
  return TextCoding::Utf8;
}

TextCoding namesCodingOf(ByteSource& source, Tally& tally) {
  std::string text;
  std::vector<char> chunk(1 << 16);
  for (;;) {
    const std::size_t got = source.read(chunk.data(), chunk.size());
    const std::string_view more(chunk.data(), got);
    const std::size_t end = more.find(kCtrlZ);
    text.append(more.substr(0, end));
    tally.advance(got);
    const bool last = got == 0 || end != std::string_view::npos;
    // The bytes of a sequence that may go on in the next chunk wait for it.
    std::size_t whole = text.size();
    if (!last)
      for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto b = static_cast<unsigned char>(text[text.size() - back]);
        if (b >= 0xC0) {
          whole = text.size() - back;
          break;
        }
        if (b < 0x80) break;
      }
    if (!isUtf8(std::string_view(text).substr(0, whole))) return TextCoding::Windows1251;
    text.erase(0, whole);
    if (last) return TextCoding::Utf8;
  }
}

Outcome mapInBlocks(const ListBytes& list, const geodesy::MapOptions& o, ByteSink& out, Tally& tally,
                    unsigned threads) {
  if (!list.rereadable()) return {};
  const std::optional<Blocks> blocks = Blocks::of(list, listReaderReadsAlone);
  if (!blocks) return {};
  const std::optional<std::int32_t> count = countOf(list);
  if (!count) return {};
  Outcome done;
  emit(out, geodesy::mapHead(o, *count), done);
  Wgs84Pool pool(o.system);
  // What the blocks found, for the parts made of the whole list: each block's points,
  // whether it ends the list, and the list's first point (a KML's contour ends there).
  std::vector<std::uint64_t> points(blocks->count(), 0);
  std::vector<char> ends(blocks->count(), 0);
  std::optional<geodesy::MapPoint> first;
  using Use = void (*)(std::string& text, const geodesy::MapOptions& o, const std::vector<geodesy::MapPoint>& points,
                       bool first);
  const auto inBlocksBy = [&](Use use) {
    const auto make = [&](std::size_t k) {
      std::string buffer;
      const std::string_view bytes = blocks->bytes(k, buffer);
      tally.advance(bytes.size());
      const Borrowed wgs84(pool);
      // The block goes to the reader in one copy: a block behind its stand-in count is put
      // together where it is read.
      std::string behindCount;
      if (k != 0) {
        behindCount.reserve(kStandInCount.size() + bytes.size());
        behindCount.append(kStandInCount).append(bytes);
      }
      TextReader in = TextReader::fromString(k == 0 ? bytes : std::string_view(behindCount));
      ListReader reader(in);
      geodesy::PointPlacer placer(*wgs84, o.coding);
      Made made;
      made.endsList = bytes.find(kCtrlZ) != std::string_view::npos;
      // A GeoJSON takes about two and a half times the list's bytes: made room for once.
      made.bytes.reserve(bytes.size() * 3);
      std::uint64_t n = 0;
      for (;;) {
        const std::vector<geodesy::MapPoint>& placed = placer.next(reader, in, geodesy::kMapBatch);
        if (placed.empty()) break;
        if (k == 0 && n == 0) first = placed.front();
        use(made.bytes, o, placed, k == 0 && n == 0);
        n += placed.size();
      }
      // A feature after the first goes behind a separator: the first block must hold one.
      if (k == 0 && n == 0) throw std::runtime_error("no point in the first block");
      points[k] = n;
      ends[k] = made.endsList ? 1 : 0;
      return made;
    };
    return inBlocks(blocks->count(), threads, make, out, done.written, tally);
  };
  if (!inBlocksBy([](std::string& text, const geodesy::MapOptions& mo, const std::vector<geodesy::MapPoint>& placed,
                     bool isFirst) { geodesy::appendMapPoints(text, mo, placed, isFirst); }))
    return done;
  // The points of the list: the blocks up to the one that ends it.
  std::uint64_t total = 0;
  for (std::size_t k = 0; k < blocks->count(); ++k) {
    total += points[k];
    if (ends[k]) break;
  }
  if (geodesy::hasContour(o, total)) {
    emit(out, geodesy::contourHead(), done);
    if (!inBlocksBy([](std::string& text, const geodesy::MapOptions&, const std::vector<geodesy::MapPoint>& placed,
                       bool) { geodesy::appendContour(text, placed); }))
      return done;
    emit(out, geodesy::contourTail(*first), done);
  }
  emit(out, geodesy::mapTail(o), done);
  done.done = true;
  return done;
}

std::optional<geodesy::MapFormat> mapTextOf(model::Format f) {
  switch (f) {
    case model::Format::Kml:
      return geodesy::MapFormat::Kml;
    case model::Format::GeoJson:
      return geodesy::MapFormat::GeoJson;
    case model::Format::Csv:  // with --wgs84
      return geodesy::MapFormat::Csv;
    case model::Format::Gpkg:
      return std::nullopt;
    case model::Format::Txt:
    case model::Format::Akt:
    case model::Format::Dxf:
    case model::Format::Xlsx:
    case model::Format::Catalogue:
    case model::Format::CatalogueCsv:
    case model::Format::CatalogueXlsx:
    case model::Format::Scheme:
      break;
  }
  throw std::logic_error("a map file of a format that is none");
}

geodesy::PlaneSystem planeSystemOf(const model::Direction& into) {
  switch (into.id) {
    case model::Conversion::ToMsk:
      return geodesy::PlaneSystem::Msk742;
    case model::Conversion::ToCity:
      return geodesy::PlaneSystem::City;
  }
  throw std::logic_error("a direction without its plane system");
}

void writeMapFileOf(model::Format f, const model::Text& list, const model::Direction& into, const std::string& title,
                    const std::string& path) {
  const auto openList = [&list] { return TextReader(std::make_unique<model::TextSource>(list)); };
  geodesy::MapOptions o;
  o.system = planeSystemOf(into);
  o.title = title;
  {
    model::TextSource names(list);
    o.coding = namesCodingOf(names);
  }
  const std::optional<geodesy::MapFormat> text = mapTextOf(f);
  if (!text) {
    TextReader in = openList();
    geodesy::writeGeoPackage(in, path, o.system, o.coding, o.title);
    return;
  }
  o.format = *text;
  std::unique_ptr<ByteSink> out = fileSink(path);
  geodesy::writeMapFile(o, openList, *out);
  out->close();
}

}  // namespace koordel::engine
