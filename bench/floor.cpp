// koordel_floor order|convert|csv|akt|dxf FILE [--jobs N]: the least work that writes
// the same bytes as `koordel-batch order FILE` and `koordel-batch convert --to msk FILE`
// on a plain catalogue, as bench/make_catalogue.cpp writes it: a count line, then lines
// "NAME X Y Z" with a one-word ASCII name and numbers of three decimals; and with csv,
// akt or dxf, as `koordel-batch export --as csv|akt|dxf FILE` on the ordered list of
// such a catalogue. A yardstick for bench/road.sh, not a tool: anything else in the
// file gives wrong bytes or an exit code of 2.
//
// The file is mapped, cut into one piece per thread at line ends, and each line is read
// once: the numbers as whole thousandths, X and Y turned into doubles as the lists read
// them (whole / 1000 with a 64-bit significand, then rounded), the affine done with the
// same coefficients, type and order of steps as koordel's, the results written back as
// whole thousandths with halves away from zero. That rounding is the lists' own
// for every value of 1024 and more, where a double's step is too coarse for the 2^-52
// nudge of the fractional part to count; Z and the ordered numbers are written from the
// thousandths that were read, which is what reading and writing them back gives.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "convert/transform.h"
#include "export/dxf.h"
#include "formats/text_writer.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "koordel_floor: %s\n", what);
  std::exit(2);
}

// "-12.345" as -12345; the three decimals are required.
std::int64_t thousandths(const char*& p) {
  const bool negative = *p == '-';
  if (negative) ++p;
  std::int64_t v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
  if (p[0] != '.' || !(p[1] >= '0' && p[1] <= '9' && p[2] >= '0' && p[2] <= '9' && p[3] >= '0' && p[3] <= '9'))
    fail("not a plain catalogue");
  v = v * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
  p += 4;
  return negative ? -v : v;
}

// `t` thousandths right-aligned in `width` columns, written backwards from `end`.
char* putThousandths(char* line, int width, std::int64_t t) {
  char* end = line + width;
  const bool negative = t < 0;
  std::uint64_t u = negative ? static_cast<std::uint64_t>(-t) : static_cast<std::uint64_t>(t);
  char* q = end;
  for (int k = 0; k < 3; ++k, u /= 10) *--q = static_cast<char>('0' + u % 10);
  *--q = '.';
  do *--q = static_cast<char>('0' + u % 10); while ((u /= 10) != 0);
  if (negative) *--q = '-';
  while (q > line) *--q = ' ';
  return end;
}

using koordel::Extended;

double readAsList(std::int64_t t) {
  static const Extended kThousand = Extended::of(std::uint64_t{1000});
  const double v = (Extended::of(static_cast<std::uint64_t>(t < 0 ? -t : t)) / kThousand).toDouble();
  return t < 0 ? -v : v;
}

// |v| = m 2^-k, so |v| 1000 = m 1000 2^-k exactly in 64 bits; halves away from zero.
std::int64_t roundedThousandths(double v) {
  if (v == 0) return 0;
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int k = 1075 - biased;
  std::uint64_t t = m * 1000;
  if (k >= 64) t = 0;
  else if (k > 0) t = (t + (std::uint64_t{1} << (k - 1))) >> k;
  else t <<= -k;
  return v < 0 ? -static_cast<std::int64_t>(t) : static_cast<std::int64_t>(t);
}

// The steps in koordel's order: X fX, plus c, plus Y fY, each rounded to 64 bits.
double row(const koordel::AffineRow& r, double x, double y) {
  return (Extended::of(x) * r.fx + r.c + Extended::of(y) * r.fy).toDouble();
}

struct Piece {
  const char* begin;
  const char* end;
  std::unique_ptr<char[]> out;  // not cleared first: every byte of it that counts is written
  std::size_t size = 0;
  std::unique_ptr<char[]> texts;  // a drawing's text records, which follow all inserts
  std::size_t textsSize = 0;
  long lines = 0;
};

enum class Mode { Order, Convert, Csv, Akt, Dxf };

char* put(char* o, std::string_view s) {
  std::memcpy(o, s.data(), s.size());
  return o + s.size();
}

void work(Piece& piece, Mode mode) {
  // A converted line is 48 bytes, a raw line at least 20; a drawing's records of an
  // ordered line of 33 bytes are some 230.
  const auto in = static_cast<std::size_t>(piece.end - piece.begin);
  piece.out.reset(new char[in * (mode == Mode::Dxf ? 4 : 3) + 64]);
  if (mode == Mode::Dxf) piece.texts.reset(new char[in * 4 + 64]);
  char* o = piece.out.get();
  char* texts = piece.texts.get();
  const koordel::Transform& t = koordel::kCityToMsk;
  for (const char* p = piece.begin; p < piece.end;) {
    const char* name = p;
    std::size_t nameSize = 8;  // an ordered line's name field
    const bool ordered = mode == Mode::Csv || mode == Mode::Akt || mode == Mode::Dxf;
    if (!ordered) {
      while (*p != ' ') ++p;
      nameSize = std::min<std::size_t>(static_cast<std::size_t>(p - name), 8);
    } else {
      p += 8;
    }
    while (*p == ' ') ++p;
    const std::int64_t x = thousandths(p);
    while (*p == ' ') ++p;
    const std::int64_t y = thousandths(p);
    while (*p == ' ') ++p;
    const std::int64_t z = thousandths(p);
    if (*p == '\r') ++p;
    if (*p++ != '\n') fail("not a plain catalogue");
    ++piece.lines;
    if (mode == Mode::Akt) {
      o = put(o, "  ");
      o = putThousandths(o, 14, x);
      *o++ = ' ';
      o = putThousandths(o, 14, y);
      o = put(o, "\r\n");
      continue;
    }
    if (mode == Mode::Dxf) {
      // The list's Y is the drawing's x, its X the drawing's y.
      o = put(o, "INSERT\r\n  8\r\nPoints\r\n  2\r\nb503\r\n  10\r\n");
      o = putThousandths(o, 12, y);
      o = put(o, "\r\n  20\r\n");
      o = putThousandths(o, 11, x);
      o = put(o, "\r\n  30\r\n0\r\n  50\r\n7.02216063075412E-15\r\n  0\r\n");
      texts = put(texts, "TEXT\r\n  8\r\nPointsName\r\n40\r\n0.98\r\n50\r\n0\r\n10\r\n");
      texts = putThousandths(texts, 12, y);
      texts = put(texts, "\r\n20\r\n");
      texts = putThousandths(texts, 11, x);
      texts = put(texts, "\r\n  30\r\n0.0\r\n1\r\n ");
      const char* bare = name;
      while (*bare == ' ') ++bare;
      texts = put(texts, {bare, static_cast<std::size_t>(name + 8 - bare)});
      texts = put(texts, "\r\n  0\r\n");
      continue;
    }
    std::memset(o, ' ', 8 - nameSize);
    std::memcpy(o + 8 - nameSize, name, nameSize);
    o += 8;
    if (mode == Mode::Csv) {
      *o++ = ';';
      o = putThousandths(o, 14, x);
      *o++ = ';';
      o = putThousandths(o, 14, y);
      *o++ = ';';
      o = putThousandths(o, 10, z);
    } else if (mode == Mode::Convert) {
      const double dx = readAsList(x), dy = readAsList(y);
      o = putThousandths(o, 14, roundedThousandths(row(t.x, dx, dy)));
      o = putThousandths(o, 14, roundedThousandths(row(t.y, dx, dy)));
      o = putThousandths(o, 10, z);
    } else {
      o = putThousandths(o, 11, x);
      o = putThousandths(o, 12, y);
      o = putThousandths(o, 8, z);
    }
    *o++ = '\r';
    *o++ = '\n';
  }
  piece.size = static_cast<std::size_t>(o - piece.out.get());
  if (texts) piece.textsSize = static_cast<std::size_t>(texts - piece.texts.get());
}

// The drawing's frame, the same bytes whatever its points: the core's own text.
std::string frame(void (*write)(koordel::TextWriter&)) {
  std::string text;
  koordel::TextWriter out = koordel::TextWriter::toString(text);
  write(out);
  out.close();
  return text;
}

void put(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(1, bytes.data(), bytes.size());
    if (n <= 0) fail("cannot write standard output");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--jobs") == 0))
    fail("usage: koordel_floor order|convert|csv|akt|dxf FILE [--jobs N]");
  const std::string_view command = argv[1];
  const Mode mode = command == "order"     ? Mode::Order
                    : command == "convert" ? Mode::Convert
                    : command == "akt"     ? Mode::Akt
                    : command == "dxf"     ? Mode::Dxf
                                           : Mode::Csv;
  if (mode == Mode::Csv && command != "csv") fail("order, convert, csv, akt or dxf");
  unsigned threads = argc == 5 ? static_cast<unsigned>(std::atoi(argv[4])) : std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;

  const int fd = ::open(argv[2], O_RDONLY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size == 0) fail("cannot read FILE");
  const auto size = static_cast<std::size_t>(st.st_size);
  const auto* text = static_cast<const char*>(::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0));
  if (text == MAP_FAILED) fail("cannot map FILE");
  const char* end = text + size;
  if (end[-1] != '\n') fail("not a plain catalogue");
  const char* first = static_cast<const char*>(std::memchr(text, '\n', size)) + 1;

  std::vector<Piece> pieces;
  for (const char* from = first; from < end;) {
    const char* aim = from + (end - first) / threads;
    const char* to = aim >= end ? end : static_cast<const char*>(std::memchr(aim, '\n', static_cast<std::size_t>(end - aim))) + 1;
    pieces.push_back({from, to, nullptr, 0, nullptr, 0, 0});
    from = to;
  }
  std::vector<std::thread> crew;
  for (Piece& p : pieces) crew.emplace_back(work, std::ref(p), mode);
  long lines = 0;
  for (std::size_t i = 0; i < crew.size(); ++i) {
    crew[i].join();
    lines += pieces[i].lines;
  }
  // The count line: an ordered list's behind five blanks; a converted list and a CSV
  // file give the bare number, a CSV file the one its list was given.
  if (mode == Mode::Csv) {
    const char* digits = text;
    while (*digits == ' ') ++digits;
    lines = std::atol(digits);
  }
  if (mode == Mode::Akt) {
    // MapCAD wants two empty lines in the count line's place.
    put("\r\n\r\n");
  } else if (mode == Mode::Dxf) {
    put(frame(koordel::writeDxfBeginning));
  } else {
    put((mode == Mode::Order ? "     " : "") + std::to_string(lines) + "\r\n");
  }
  for (const Piece& p : pieces) put({p.out.get(), p.size});
  if (mode == Mode::Dxf) {
    for (const Piece& p : pieces) put({p.texts.get(), p.textsSize});
    put(frame(koordel::writeDxfEnd));
  }
  return 0;
}
