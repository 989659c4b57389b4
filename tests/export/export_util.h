#pragma once
// Small helpers of the export tests: lines as every list and export of the tool ends
// them, and a writer run over a list held in memory.
#include <initializer_list>
#include <string>
#include <string_view>

#include "formats/text_reader.h"
#include "formats/text_writer.h"

namespace koordel::testing_util {

inline std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (std::string_view l : lines) s.append(l).append("\r\n");
  return s;
}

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
