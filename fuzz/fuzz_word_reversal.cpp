// The word reversal of one line (the whole input, line ends and all) against the rules:
// the same words in reverse order, joined by single blanks, a word quoted where it holds
// a byte up to 32 or a quote. Reading the result again gives the reversed words, and
// reversing twice gives the line's words back in their order where no word holds a
// blank or a quote.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "model.h"
#include "formats/ordering.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace koordel;
  using namespace koordel::fuzz;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  currentInput() = line;

  const std::string once = reverseWords(line);
  expectEqual("word reversal", once, modelReverseWords(line));

  // An empty word (from "") is written as nothing, so it is gone when read again.
  std::vector<std::string> ws = words(line);
  ws.erase(std::remove(ws.begin(), ws.end(), std::string()), ws.end());
  std::vector<std::string> reversed(ws.rbegin(), ws.rend());
  if (words(once) != reversed) violated("the reversed line does not read as the reversed words", once);

  const bool plain = std::none_of(ws.begin(), ws.end(), needsQuotes) && ws.size() == words(line).size();
  if (plain) expectEqual("word reversal twice", reverseWords(once), joined(ws));
  return 0;
}
