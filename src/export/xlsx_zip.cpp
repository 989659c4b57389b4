/*
 * Reads a zip archive into memory and writes another through to a sink, packing and unpacking
 * entries with zlib. readZip gives the entries with their bytes as stored, inflated unpacks one,
 * and deflated packs a text into a run that can be joined to others, as joinedCrc joins their
 * checksums. ZipWriter wants begin() for each entry, then data() until the size announced there is
 * reached, and finish() once at the end. It keeps the running offset and the entries placed so
 * far, from which finish() makes the central directory.
 */
#include "export/xlsx_zip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "export/xlsx_error.h"
#include "files/descriptor.h"

namespace koordel::xlsx {

namespace {

// Written low byte first, this becomes 50 4B 03 04, "PK" and two numbers, at the start of each
// entry.
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kDirectoryEnd = 0x06054b50;
// The fixed parts of the three records; names, extra fields and comments of varying length follow
// them.
constexpr std::size_t kLocalSize = 30, kCentralSize = 46, kEndSize = 22;
// The flag of sizes written after the data: every entry here has its sizes in front.
constexpr std::uint16_t kSizesAfterData = 1u << 3;

constexpr int kLevel = 5;

// zlib takes lengths of 32 bits.
constexpr std::size_t kZlibStep = 1u << 30;

// An empty text skips the loop and gives 0, the same as the crc of a sheet without rows.
std::uint32_t crcOf(std::string_view text) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  for (std::size_t at = 0; at < text.size(); at += kZlibStep) {
    const std::size_t n = std::min(kZlibStep, text.size() - at);
    crc = ::crc32(crc, reinterpret_cast<const Bytef*>(text.data() + at), static_cast<uInt>(n));
  }
  return static_cast<std::uint32_t>(crc);
}

// Reads the little-endian numbers of a zip archive at any offset, aligned or not. It holds only a
// view, so the bytes must outlive it. u16 and u32 do not check their range: the caller does so
// first, with has() or by the size.
class Little {
 public:
  explicit Little(std::string_view bytes) : bytes_(bytes) {}
  // Subtracts instead of adding, so that a huge `n` cannot wrap around and seem to fit.
  bool has(std::size_t at, std::size_t n) const { return at <= bytes_.size() && n <= bytes_.size() - at; }
  std::uint16_t u16(std::size_t at) const {
    return static_cast<std::uint16_t>(byte(at) | byte(at + 1) << 8);
  }
  std::uint32_t u32(std::size_t at) const {
    return static_cast<std::uint32_t>(byte(at)) | static_cast<std::uint32_t>(byte(at + 1)) << 8 |
           static_cast<std::uint32_t>(byte(at + 2)) << 16 | static_cast<std::uint32_t>(byte(at + 3)) << 24;
  }

 private:
  unsigned byte(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
  std::string_view bytes_;
};

void put16(std::string& out, std::uint64_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Keeps the low 32 bits and drops the rest without a word, so ZipWriter compares sizes and offsets
// with kZipReach before they come here.
void put32(std::string& out, std::uint64_t v) {
  put16(out, v & 0xFFFF);
  put16(out, (v >> 16) & 0xFFFF);
}

// What the local header and the central directory both say of an entry, up to the
// length of its name.
void putDescription(std::string& out, const ZipEntry& e) {
  put16(out, e.needed);
  put16(out, e.flags);
  put16(out, e.method);
  put16(out, e.time);
  put16(out, e.date);
  put32(out, e.crc);
  put32(out, e.storedSize);
  put32(out, e.size);
  put16(out, e.name.size());
}

[[noreturn]] void notAnArchive(const std::string& path, const char* what) {
  throw XlsxError("the workbook's parts in " + path + " cannot be read: " + what);
}

}  // namespace

void zipTooLarge() {
  throw XlsxError("the workbook would reach 4 GiB, more than its zip archive holds without 64-bit sizes");
}

// Each run has a stream of its own and refers to nothing before it, so runs made on different
// threads can be put one after the other. Only the one made with `last` closes the deflate stream;
// assemble() makes a sheet's end that way.
Deflated deflated(std::string_view text, bool last) {
  z_stream z{};
  // Raw deflate, as zip entries hold it, with minizip's settings (libxlsxwriter's) but
  // for the level: at 5 the rows come out 1% larger than at zlib's default 6, in half
  // the time.
  if (::deflateInit2(&z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw XlsxError("cannot compress the workbook: out of memory");
  // Frees zlib's state on every way out, the exceptions included.
  const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, ::deflateEnd);
  Deflated out;
  out.size = text.size();
  out.crc = crcOf(text);
  // Rows deflate to a sixth of their size; the room grows where that is not enough.
  out.bytes.resize(text.size() / 4 + 64);
  std::size_t done = 0;
  std::size_t fed = 0;
  for (;;) {
    // An empty text still goes through once with n = 0, so that its flush or final block is
    // written.
    const std::size_t n = std::min(kZlibStep, text.size() - fed);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + fed));
    z.avail_in = static_cast<uInt>(n);
    const bool end = fed + n == text.size();
    // Z_SYNC_FLUSH brings the output to a byte boundary without marking a last block, so the next
    // run's bytes can follow directly. Z_FINISH marks the end, after which a reader would ignore
    // further runs.
    const int flush = !end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      // Growing may move the buffer, so next_out is set anew on each pass. The 64 bytes added
      // above keep the size from being 0, which doubling would never change.
      if (done == out.bytes.size()) out.bytes.resize(out.bytes.size() * 2);
      const std::size_t room = std::min(kZlibStep, out.bytes.size() - done);
      z.next_out = reinterpret_cast<Bytef*>(out.bytes.data() + done);
      z.avail_out = static_cast<uInt>(room);
      const int r = ::deflate(&z, flush);
      done += room - z.avail_out;
      // Z_BUF_ERROR is no failure here: it only says that nothing was left to do, as when the
      // output had just filled exactly.
      if (r == Z_STREAM_ERROR) throw XlsxError("cannot compress the workbook");
      // A full output buffer may mean that zlib holds more, so a flush is done only when room is
      // left over; Z_FINISH is done when zlib says so.
      if (flush == Z_FINISH ? r == Z_STREAM_END : z.avail_out != 0) break;
    }
    fed += n;
    if (end) break;
  }
  out.bytes.resize(done);
  // Runs wait in hand for their turn, a few per thread, in no more room than they take.
  out.bytes.shrink_to_fit();
  return out;
}

// Gives the checksum of two texts joined, without their bytes. `size` is the length of the second
// text before packing, not its stored size; with 0 for both `next` and `size`, `crc` comes back
// unchanged.
std::uint32_t joinedCrc(std::uint32_t crc, std::uint32_t next, std::uint64_t size) {
  return static_cast<std::uint32_t>(::crc32_combine(crc, next, static_cast<z_off_t>(size)));
}

std::vector<ZipEntry> readZip(const std::string& path) {
  const std::string bytes = [&] {
    std::string all;
    const std::unique_ptr<ByteSource> from = fileSource(path);
    char buf[kChunk];
    while (const std::size_t n = from->read(buf, sizeof buf)) all.append(buf, n);
    return all;
  }();
  const Little in(bytes);
  // The directory's end is the last record; minizip writes no comment after it.
  if (bytes.size() < kEndSize || in.u32(bytes.size() - kEndSize) != kDirectoryEnd)
    notAnArchive(path, "no end of the central directory");
  const std::size_t end = bytes.size() - kEndSize;
  // The number of entries is at offset 10 of the end record and the directory's start at 16, as
  // finish() writes them.
  const std::size_t count = in.u16(end + 10);
  std::size_t at = in.u32(end + 16);
  std::vector<ZipEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    if (!in.has(at, kCentralSize) || in.u32(at) != kCentralHeader) notAnArchive(path, "a broken central directory");
    ZipEntry e;
    e.madeBy = in.u16(at + 4);
    e.needed = in.u16(at + 6);
    e.flags = in.u16(at + 8);
    e.method = in.u16(at + 10);
    e.time = in.u16(at + 12);
    e.date = in.u16(at + 14);
    e.crc = in.u32(at + 16);
    e.storedSize = in.u32(at + 20);
    e.size = in.u32(at + 24);
    const std::size_t nameSize = in.u16(at + 28), extraSize = in.u16(at + 30), commentSize = in.u16(at + 32);
    e.internal = in.u16(at + 36);
    e.external = in.u32(at + 38);
    const std::size_t local = in.u32(at + 42);
    if (!in.has(at + kCentralSize, nameSize)) notAnArchive(path, "a broken central directory");
    e.name = bytes.substr(at + kCentralSize, nameSize);
    // Steps to the next record: with a name of 15 bytes and nothing else, 46 + 15 = 61 bytes on.
    // The check at the loop's top catches a step past the end.
    at += kCentralSize + nameSize + extraSize + commentSize;
    // A zip archive with 64-bit sizes puts this value in the 32-bit field and the real one in an
    // extra field, which is not read here.
    if (e.storedSize == kZipReach || e.size == kZipReach || local == kZipReach) notAnArchive(path, "64-bit sizes");
    if (!in.has(local, kLocalSize) || in.u32(local) != kLocalHeader) notAnArchive(path, "a broken entry");
    // The local header's own lengths count here, since its extra field may differ in size from the
    // directory's.
    const std::size_t data = local + kLocalSize + in.u16(local + 26) + in.u16(local + 28);
    if (!in.has(data, e.storedSize)) notAnArchive(path, "an entry cut short");
    e.data = bytes.substr(data, e.storedSize);
    entries.push_back(std::move(e));
  }
  return entries;
}

std::string inflated(const ZipEntry& entry) {
  if (entry.method == 0) return entry.data;
  if (entry.method != Z_DEFLATED) throw XlsxError("the workbook's part " + entry.name + " is compressed in an unknown way");
  z_stream z{};
  if (::inflateInit2(&z, -MAX_WBITS) != Z_OK) throw XlsxError("cannot read the workbook's parts: out of memory");
  const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&z, ::inflateEnd);
  // Sized from the directory, so one call to inflate has all its input and all the room it needs.
  std::string text(static_cast<std::size_t>(entry.size), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.data.data()));
  z.avail_in = static_cast<uInt>(entry.data.size());
  z.next_out = reinterpret_cast<Bytef*>(text.data());
  z.avail_out = static_cast<uInt>(text.size());
  // The stream must end, fill the text exactly and match the checksum. A part said to hold 100
  // bytes that unpacks to 90 leaves avail_out at 10 and is refused.
  if (::inflate(&z, Z_FINISH) != Z_STREAM_END || z.avail_out != 0 || crcOf(text) != entry.crc)
    throw XlsxError("the workbook's part " + entry.name + " does not read back");
  return text;
}

void ZipWriter::put(const std::string& bytes) {
  out_.write(bytes.data(), bytes.size());
  at_ += bytes.size();
}

void ZipWriter::begin(const ZipEntry& entry) {
  if (at_ >= kZipReach || entry.storedSize >= kZipReach || entry.size >= kZipReach) zipTooLarge();
  // The offset is taken before the header is written, because the directory must point at the
  // header and not at the data.
  Placed placed{entry, at_};
  placed.entry.flags = static_cast<std::uint16_t>(entry.flags & ~kSizesAfterData);
  // The copy is kept until finish() for the directory alone, so it need not hold the part's bytes;
  // `entry` still has them for the write below.
  placed.entry.data.clear();
  std::string header;
  put32(header, kLocalHeader);
  putDescription(header, placed.entry);
  put16(header, 0);  // extra
  header += entry.name;
  put(header);
  placed_.push_back(std::move(placed));
  dataLeft_ = entry.storedSize;
  // An entry that brings its data is written whole. One without, like the sheets in assemble(),
  // gets its bytes through data() afterwards.
  if (!entry.data.empty()) data(entry.data.data(), entry.data.size());
}

void ZipWriter::data(const char* bytes, std::size_t n) {
  // The header with its sizes is already out and cannot be changed, so surplus bytes are refused
  // before they are written.
  if (n > dataLeft_) throw XlsxError("the workbook's part " + placed_.back().entry.name + " came out longer than said");
  out_.write(bytes, n);
  at_ += n;
  dataLeft_ -= n;
}

void ZipWriter::finish() {
  if (dataLeft_ != 0) throw XlsxError("the workbook's part " + placed_.back().entry.name + " came out shorter than said");
  const std::uint64_t directory = at_;
  std::string records;
  for (const Placed& p : placed_) {
    const ZipEntry& e = p.entry;
    put32(records, kCentralHeader);
    put16(records, e.madeBy);
    putDescription(records, e);
    put16(records, 0);  // extra
    put16(records, 0);  // comment
    put16(records, 0);  // disk
    put16(records, e.internal);
    put32(records, e.external);
    put32(records, p.offset);
    records += e.name;
  }
  const std::uint64_t directorySize = records.size();
  // The count has 16 bits, and 0xFFFF in it stands for a 64-bit directory, so 65,534 entries are
  // the most.
  if (directory + directorySize >= kZipReach || placed_.size() >= 0xFFFF) zipTooLarge();
  put32(records, kDirectoryEnd);
  put16(records, 0);  // this disk
  put16(records, 0);  // the directory's disk
  // Entries on this disk, then in all: the same number, as the archive is in one piece.
  put16(records, placed_.size());
  put16(records, placed_.size());
  put32(records, directorySize);
  put32(records, directory);
  put16(records, 0);  // comment
  put(records);
}

}  // namespace koordel::xlsx
