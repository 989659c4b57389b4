#pragma once
// An Excel workbook of an ordered or converted list, for a spreadsheet that should see
// the numbers as numbers whatever its locale: a sheet "Точки" with a header row (Имя, X,
// Y, Z) in place of the count line, then one row per point, the name as text (so that
// "0012" or "1E5" stays a name) and X, Y, Z as numbers shown with 3 decimals. A sheet
// holds 1,048,576 rows at most; a longer list goes on as many sheets as it fills,
// "Точки 2", "Точки 3", …, each with the header row, one point after the other.
//
// The workbook is libxlsxwriter's, with the rows of its sheets, nearly all of its bytes,
// made and deflated here on several threads (xlsx_rows.h, xlsx_zip.h). It lives in a
// library of its own, koordel_xlsx, that only koordel-batch links: the core depends on
// nothing but the standard library.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "export/xlsx_error.h"
#include "formats/text_reader.h"

namespace koordel {

// The points that one sheet holds: its rows, less the header.
inline constexpr std::int64_t kXlsxMaxPoints = 1048575;

// The sheets that `points` points fill, `perSheet` to a sheet; one for none.
inline std::size_t xlsxSheets(std::int64_t points, std::int64_t perSheet = kXlsxMaxPoints) {
  return points <= perSheet ? 1 : static_cast<std::size_t>((points + perSheet - 1) / perSheet);
}

// The name of sheet `k`, counted from 1.
inline std::string xlsxSheetName(std::size_t k) {
  return k == 1 ? std::string("Точки") : "Точки " + std::to_string(k);
}

struct XlsxOptions {
  // Points to a sheet: kXlsxMaxPoints, or fewer for a test of several sheets.
  std::int64_t perSheet = kXlsxMaxPoints;
  // Threads that make the rows beside the one that reads the list.
  unsigned threads = 1;
  // Told the number on the count line as soon as it is read, before any point is.
  std::function<void(std::int32_t count)> counted;
};

// Writes the list read from `list` (an ordered or converted list) as the workbook
// `path`, created or replaced, and gives the number of its points. The points
// are read with the list reader, up to the end whatever the count says; a name goes in
// without the blanks that pad its field. The rows are kept deflated in a scratch file
// beside `path` until the sheets are known; libxlsxwriter's own temporary files go in
// the folder `tmpdir`. A number that does not read is the reader's InvalidInput, and
// then `path` is not written, nor anything left beside it.
std::int64_t writeXlsx(TextReader& list, const std::string& path, const std::string& tmpdir,
                       const XlsxOptions& options = {});

}  // namespace koordel
