#pragma once
// The zip archive of a workbook, taken apart and put together again, with zlib. Deflate
// is most of a workbook's cost and runs on one thread inside libxlsxwriter; here the
// sheets' rows are deflated in runs side by side, and the runs are joined into the
// entries of the archive that libxlsxwriter wrote for the rest of the workbook.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/bytes.h"

namespace koordel::xlsx {

// A run of raw deflate data, its text's CRC-32 and length. Every run but a stream's
// last ends on a byte boundary with no last block, so that runs made apart follow one
// another in one stream, as the runs of a parallel gzip do.
struct Deflated {
  std::string bytes;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;  // of the text
};

// `text` deflated, at a level a little below zlib's default, which libxlsxwriter
// uses; `last` ends the stream.
Deflated deflated(std::string_view text, bool last);

// The CRC-32 of a text followed by another of `size` bytes and CRC `next`.
std::uint32_t joinedCrc(std::uint32_t crc, std::uint32_t next, std::uint64_t size);

// Sizes and offsets in an archive's headers have 32 bits; from this value on they would
// need the 64-bit extension, which a workbook of rows does without: zipTooLarge().
inline constexpr std::uint64_t kZipReach = 0xFFFFFFFFu;
[[noreturn]] void zipTooLarge();

// One entry of an archive: what its headers say, and its data as stored.
struct ZipEntry {
  std::string name;
  std::uint16_t madeBy = 0, needed = 0, flags = 0, method = 0, time = 0, date = 0;
  std::uint16_t internal = 0;
  std::uint32_t external = 0;
  std::uint32_t crc = 0;
  std::uint64_t storedSize = 0, size = 0;
  std::string data;  // stored (deflated) bytes; empty for an entry written in parts
};

// The entries of the archive `path`, as small archives without 64-bit sizes are, in
// the order of its central directory. XlsxError when it is not one.
std::vector<ZipEntry> readZip(const std::string& path);

// The text of an entry that readZip gave.
std::string inflated(const ZipEntry& entry);

// Writes an archive to `out`: each entry's local header and data, then the central
// directory. An archive of 4 GiB or more would need 64-bit sizes: XlsxError.
class ZipWriter {
 public:
  explicit ZipWriter(ByteSink& out) : out_(out) {}
  // An entry whose CRC and sizes are set; its data, `entry.storedSize` bytes, follows by
  // data() unless it comes with the entry.
  void begin(const ZipEntry& entry);
  void data(const char* bytes, std::size_t n);
  // The central directory; the archive is whole once `out` is closed.
  void finish();
  // Bytes written so far.
  std::uint64_t written() const { return at_; }

 private:
  void put(const std::string& bytes);

  struct Placed {
    ZipEntry entry;  // without its data
    std::uint64_t offset;
  };
  ByteSink& out_;
  std::vector<Placed> placed_;
  std::uint64_t at_ = 0;
  std::uint64_t dataLeft_ = 0;
};

}  // namespace koordel::xlsx
