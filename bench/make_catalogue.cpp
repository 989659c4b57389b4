// koordel_catalogue POINTS [SEED]: a raw list of generated points on standard output,
// made in chunks so that a catalogue of any size takes little memory.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "points.h"

namespace {

bool put(const std::string& text) { return std::fwrite(text.data(), 1, text.size(), stdout) == text.size(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s POINTS [SEED]\n", argv[0]);
    return 2;
  }
  const auto n = static_cast<std::size_t>(std::strtoull(argv[1], nullptr, 10));
  koordel::bench::PointMaker maker(argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 74);
  std::string chunk = std::to_string(n) + "\n";
  bool ok = true;
  for (std::size_t i = 0; i < n && ok; ++i) {
    koordel::bench::appendRawLine(chunk, maker.next());
    if (chunk.size() >= 64 * 1024) {
      ok = put(chunk);
      chunk.clear();
    }
  }
  if (!ok || !put(chunk) || std::fflush(stdout) != 0) {
    std::perror("koordel_catalogue");
    return 1;
  }
  return 0;
}
