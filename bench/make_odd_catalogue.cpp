// koordel_odd_catalogue KIND SIZE: a raw list that leaves the plain way, on standard
// output, written in chunks so that a list of any size takes little memory:
//
//   ctrlz POINTS      POINTS generated points with a Ctrl-Z after the first half: the
//                     list ends there for every reader, the bytes after it are points too
//   blanks BYTES      the count line, BYTES of blanks (blank lines of blanks and tabs,
//                     LF and CR LF), then one point
//   long-line BYTES   the count line and one point line of BYTES: a name of many words,
//                     then the three numbers
//   quoted POINTS     POINTS generated points each named by a quoted word with a blank
//                     in it: no line reads alone, so no list of them can be cut
//
// A file of zero bytes (a sparse file) is made with truncate, not here.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "points.h"

namespace {

bool put(const std::string& text) { return std::fwrite(text.data(), 1, text.size(), stdout) == text.size(); }

// Writes `chunk` out once it is large, so that nothing grows with the list.
bool flushLarge(std::string& chunk) {
  if (chunk.size() < 64 * 1024) return true;
  const bool ok = put(chunk);
  chunk.clear();
  return ok;
}

bool points(std::size_t n, bool quoted) {
  koordel::bench::PointMaker maker;
  std::string chunk = std::to_string(n) + "\n";
  bool ok = true;
  for (std::size_t i = 0; i < n && ok; ++i) {
    if (!quoted && i == n / 2) chunk += '\x1a';
    koordel::Point p = maker.next();
    if (quoted) p.name = "\"p " + p.name.substr(2) + "\"";
    koordel::bench::appendRawLine(chunk, p);
    ok = flushLarge(chunk);
  }
  return ok && put(chunk);
}

bool blanks(std::size_t bytes) {
  static const char kLines[] = "      \t   \n  \t\t        \r\n\n    \t       \r\n";
  std::string chunk = "1\n";
  bool ok = true;
  for (std::size_t left = bytes; left > 0 && ok;) {
    const std::size_t take = std::min(left, sizeof kLines - 1);
    chunk.append(kLines, take);
    left -= take;
    ok = flushLarge(chunk);
  }
  // The last blank may be a CR: the point then begins a line of its own either way.
  chunk += "\npt1 116392.604 -3861.314 218.761\n";
  return ok && put(chunk);
}

bool longLine(std::size_t bytes) {
  const std::string numbers = " 116392.604 -3861.314 218.761\n";
  std::string chunk = "1\nname";
  std::size_t written = 4;
  bool ok = true;
  for (std::size_t word = 0; written + numbers.size() + 12 < bytes && ok; ++word) {
    const std::string w = " w" + std::to_string(word);
    chunk += w;
    written += w.size();
    ok = flushLarge(chunk);
  }
  chunk += numbers;
  return ok && put(chunk);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ctrlz|blanks|long-line|quoted SIZE\n", argv[0]);
    return 2;
  }
  const auto size = static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10));
  bool ok;
  if (std::strcmp(argv[1], "ctrlz") == 0) ok = points(size, false);
  else if (std::strcmp(argv[1], "quoted") == 0) ok = points(size, true);
  else if (std::strcmp(argv[1], "blanks") == 0) ok = blanks(size);
  else if (std::strcmp(argv[1], "long-line") == 0) ok = longLine(size);
  else {
    std::fprintf(stderr, "%s: no such kind: %s\n", argv[0], argv[1]);
    return 2;
  }
  if (!ok || std::fflush(stdout) != 0) {
    std::perror("koordel_odd_catalogue");
    return 1;
  }
  return 0;
}
