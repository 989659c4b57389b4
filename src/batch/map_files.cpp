#include "batch/map_files.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "formats/layout.h"
#include "formats/list_reader.h"
#include "formats/text_reader.h"
#include "geodesy/wgs84.h"

namespace koordel::batch {

namespace {

class NoSink : public ByteSink {
 public:
  void write(const char*, std::size_t) override {}
};

// Sends `head` just before the first bytes, so that nothing is written when no block is.
class HeadFirst : public ByteSink {
 public:
  HeadFirst(ByteSink& out, std::string head) : out_(out), head_(std::move(head)) {}
  void write(const char* data, std::size_t n) override {
    sendHead();
    out_.write(data, n);
  }
  void sendHead() {
    if (sent_) return;
    sent_ = true;
    out_.write(head_.data(), head_.size());
  }
  bool sent() const { return sent_; }
  std::size_t headSize() const { return head_.size(); }

 private:
  ByteSink& out_;
  std::string head_;
  bool sent_ = false;
};

// PROJ's objects serve one thread at a time: each block takes one for itself and gives
// it back, so that the threads make only as many as there are of them.
class Wgs84Pool {
 public:
  explicit Wgs84Pool(geodesy::PlaneSystem system) : system_(system) {}
  std::unique_ptr<geodesy::Wgs84> take() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!free_.empty()) {
        std::unique_ptr<geodesy::Wgs84> w = std::move(free_.back());
        free_.pop_back();
        return w;
      }
    }
    return std::make_unique<geodesy::Wgs84>(system_);
  }
  void give(std::unique_ptr<geodesy::Wgs84> w) {
    std::lock_guard<std::mutex> hold(lock_);
    free_.push_back(std::move(w));
  }

 private:
  geodesy::PlaneSystem system_;
  std::mutex lock_;
  std::vector<std::unique_ptr<geodesy::Wgs84>> free_;
};

// What the blocks of a list found, for the parts made of the whole list.
struct BlockNotes {
  std::mutex lock;
  std::map<std::size_t, std::pair<std::uint64_t, bool>> points;  // block: its points, whether it ends the list
  std::optional<geodesy::MapPoint> first;

  void note(std::size_t k, std::uint64_t n, bool ends) {
    std::lock_guard<std::mutex> hold(lock);
    points[k] = {n, ends};
  }
  // The points of the list: the blocks up to the one that ends it.
  std::uint64_t total() {
    std::uint64_t n = 0;
    for (const auto& [k, p] : points) {
      n += p.first;
      if (p.second) break;
    }
    return n;
  }
};

// A block read as a list of its own: behind a count line of its own after the first.
std::string asList(const std::string& bytes, std::size_t k) { return k == 0 ? bytes : "0\r\n" + bytes; }

}  // namespace

geodesy::PlaneSystem planeSystemOf(model::System s) {
  return s == model::System::Msk ? geodesy::PlaneSystem::Msk742 : geodesy::PlaneSystem::City;
}

TextCoding codingOfList(Input& input, Progress& progress) {
  if (input.rereadable()) {
    std::mutex lock;
    std::map<std::size_t, std::pair<bool, bool>> blocks;  // block: UTF-8, ends the list
    NoSink none;
    const Pieces p = blocksInPieces(
        input,
        [&](const std::string& bytes, std::size_t k) {
          const std::size_t end = bytes.find(kCtrlZ);
          const bool utf8 = isUtf8(std::string_view(bytes).substr(0, end));
          std::lock_guard<std::mutex> hold(lock);
          blocks[k] = {utf8, end != std::string::npos};
          return std::string();
        },
        none, progress);
    if (p.done) {
      for (const auto& [k, b] : blocks) {
        if (!b.first) return TextCoding::Windows1251;
        if (b.second) break;
      }
      return TextCoding::Utf8;
    }
  }
  // In one go, a sequence cut by the end of a chunk carried into the next.
  std::unique_ptr<ByteSource> source = input.source();
  std::string text;
  std::vector<char> chunk(1 << 16);
  for (;;) {
    const std::size_t got = source->read(chunk.data(), chunk.size());
    std::string_view more(chunk.data(), got);
    const std::size_t end = more.find(kCtrlZ);
    text.append(more.substr(0, end));
    progress.advance(got);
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

std::string titleOf(const Input& input) {
  const std::string& shown = input.shown();
  if (shown == kStandardInput) return {};
  const std::size_t slash = shown.find_last_of("/\\");
  return readableUtf8(slash == std::string::npos ? shown : shown.substr(slash + 1));
}

Pieces mapInPieces(const Input& input, const geodesy::MapOptions& o, ByteSink& out, Progress& progress,
                   unsigned threads) {
  if (!input.rereadable()) return {};
  std::int32_t count = 0;
  try {
    TextReader first(input.range(input.begin(), input.begin() + std::min<off_t>(4096, static_cast<off_t>(input.size()))));
    count = first.readWholeNumber();
  } catch (const InvalidInput&) {
    return {};  // the whole list, read in one go, tells
  }
  HeadFirst headed(out, geodesy::mapHead(o, count));
  Wgs84Pool pool(o.system);
  BlockNotes notes;
  // The points of a block, placed; what `use` writes of them is the block's.
  const auto placeBlock = [&](const std::string& bytes, std::size_t k,
                              const std::function<void(std::string&, const std::vector<geodesy::MapPoint>&, bool)>& use) {
    std::unique_ptr<geodesy::Wgs84> wgs84 = pool.take();
    TextReader in = TextReader::fromString(asList(bytes, k));
    ListReader list(in);
    geodesy::PointPlacer placer(*wgs84, o.coding);
    std::string text;
    // A GeoJSON takes about two and a half times the list's bytes: made room for once.
    text.reserve(bytes.size() * 3);
    std::uint64_t n = 0;
    for (;;) {
      const std::vector<geodesy::MapPoint>& points = placer.next(list, in, geodesy::kMapBatch);
      if (points.empty()) break;
      use(text, points, k == 0 && n == 0);
      n += points.size();
    }
    pool.give(std::move(wgs84));
    // A feature after the first goes behind a separator: the first block must hold one.
    if (k == 0 && n == 0) throw std::runtime_error("no point in the first block");
    notes.note(k, n, bytes.find(kCtrlZ) != std::string::npos);
    return text;
  };
  Pieces done = blocksInPieces(
      input,
      [&](const std::string& bytes, std::size_t k) {
        return placeBlock(bytes, k, [&](std::string& text, const std::vector<geodesy::MapPoint>& points, bool first) {
          if (first) {
            std::lock_guard<std::mutex> hold(notes.lock);
            notes.first = points.front();
          }
          geodesy::appendMapPoints(text, o, points, first);
        });
      },
      headed, progress, threads);
  const auto counted = [&headed](Pieces p) {
    if (headed.sent()) p.written += headed.headSize();
    return p;
  };
  if (!done.done) return counted(done);
  headed.sendHead();
  done = counted(done);
  const std::uint64_t total = notes.total();
  if (geodesy::hasContour(o, total)) {
    const std::string head = geodesy::contourHead();
    out.write(head.data(), head.size());
    done.written += head.size();
    const Pieces ring = blocksInPieces(
        input,
        [&](const std::string& bytes, std::size_t k) {
          return placeBlock(bytes, k, [](std::string& text, const std::vector<geodesy::MapPoint>& points, bool) {
            geodesy::appendContour(text, points);
          });
        },
        out, progress, threads);
    done.written += ring.written;
    if (!ring.done) {
      done.done = false;
      return done;
    }
    const std::string tail = geodesy::contourTail(*notes.first);
    out.write(tail.data(), tail.size());
    done.written += tail.size();
  }
  const std::string tail = geodesy::mapTail(o);
  out.write(tail.data(), tail.size());
  done.written += tail.size();
  return done;
}

}  // namespace koordel::batch
