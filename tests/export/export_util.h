#pragma once
// Small helpers of the export tests: lines as every list and export of the tool ends
// them, and a writer run over a list held in memory.
#include <string>
#include <string_view>

#include "formats/text_reader.h"
#include "formats/text_writer.h"
#include "support/test_lists.h"

namespace koordel::testing_util {

using fixtures::crlf;

// The whole output of `write(reader, writer)` on `list`.
template <class Write>
std::string written(std::string_view list, Write write) {
  std::string out;
  TextReader in = TextReader::fromString(list);
  TextWriter w = TextWriter::toString(out);
  write(in, w);
  w.close();
  return out;
}

}  // namespace koordel::testing_util
