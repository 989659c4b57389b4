#pragma once
// An Excel workbook of an ordered or converted list, for a spreadsheet that should see
// the numbers as numbers whatever its locale: one sheet, a header row (Имя, X, Y, Z) in
// place of the count line, then one row per point, the name as text (so that "0012" or
// "1E5" stays a name) and X, Y, Z as numbers shown with 3 decimals. It is built with
// libxlsxwriter, and so lives in a library of its own, koordel_xlsx, that only
// koordel-batch links: the core depends on nothing but the standard library.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "formats/text_reader.h"

namespace koordel {

// A workbook that could not be made; what() says why.
class XlsxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The points that one sheet holds: its rows, less the header.
inline constexpr std::int64_t kXlsxMaxPoints = 1048575;

// Writes the list read from `list` as the workbook `path`, created or replaced. The
// points are read with the list reader, up to the end whatever the count says; a name
// goes in without the blanks that pad its field. The rows go out as they are read, by
// way of temporary files in the folder `tmpdir`, so that a long list takes no more
// memory than a short one. A number that does not read is the reader's InvalidInput;
// the workbook is then left unfinished for the caller to remove.
void writeXlsx(TextReader& list, const std::string& path, const std::string& tmpdir);

}  // namespace koordel
