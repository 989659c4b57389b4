/*
 * Lays a finished catalogue out on one worksheet, from the title down to the length and the area.
 * One row counter moves down the sheet as the cells are written, so the steps must stay in their
 * order. The library gathers the cells and writes the file at workbook_close; a failure before
 * that throws XlsxError and frees the book. The options must carry the decimals that the catalogue
 * was made with, because they scale its whole units.
 */
#include "export/catalogue_xlsx.h"

#include <locale.h>
#include <xlsxwriter.h>

#include <array>
#include <memory>
#include <vector>

namespace koordel {

namespace {

// libxlsxwriter writes numbers with snprintf, which follows LC_NUMERIC; the workbook is
// written under the C locale, whatever the thread's.
struct CNumbers {
  // Where newlocale fails, c is null: the thread keeps the locale it has, and the destructor has
  // nothing to undo.
  CNumbers() : c(::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
    if (c) old = ::uselocale(c);
  }
  // The old locale goes back first, because a locale must not be freed while a thread still uses
  // it.
  ~CNumbers() {
    if (!c) return;
    ::uselocale(old);
    ::freelocale(c);
  }
  CNumbers(const CNumbers&) = delete;
  CNumbers& operator=(const CNumbers&) = delete;
  locale_t c;
  locale_t old = LC_GLOBAL_LOCALE;
};

// Frees a book that an exception leaves unfinished, without writing its file.
struct FreeBook {
  void operator()(lxw_workbook* b) const { ::lxw_workbook_free(b); }
};

// Column widths in characters.
constexpr std::array<double, 6> kWidths = {14, 14, 14, 24, 12, 19};

}  // namespace

void writeCatalogueXlsx(const survey::Catalogue& c, const DocumentOptions& o, const std::string& path,
                        const std::string& tmpdir) {
  const CNumbers cNumbers;
  std::vector<char> folder(tmpdir.begin(), tmpdir.end());
  folder.push_back('\0');
  lxw_workbook_options options{};
  options.tmpdir = folder.data();
  std::unique_ptr<lxw_workbook, FreeBook> book(::workbook_new_opt(path.c_str(), &options));
  if (!book) throw XlsxError("cannot make the workbook " + path);
  const auto check = [&path](lxw_error e) {
    if (e != LXW_NO_ERROR) throw XlsxError("cannot write the workbook " + path + ": " + ::lxw_strerror(e));
  };
  lxw_worksheet* sheet = ::workbook_add_worksheet(book.get(), "Каталог");
  lxw_format* bold = ::workbook_add_format(book.get());
  lxw_format* text = ::workbook_add_format(book.get());
  lxw_format* number = ::workbook_add_format(book.get());
  lxw_format* whole = ::workbook_add_format(book.get());
  if (!sheet || !bold || !text || !number || !whole)
    throw XlsxError("cannot make the workbook " + path + ": out of memory");
  ::format_set_bold(bold);
  ::format_set_num_format(text, "@");
  // Two decimals give the format 0.00, none gives 0.
  const std::string decimals = o.decimals > 0 ? "0." + std::string(static_cast<std::size_t>(o.decimals), '0') : "0";
  ::format_set_num_format(number, decimals.c_str());
  ::format_set_num_format(whole, "0");
  for (lxw_col_t k = 0; k < kWidths.size(); ++k) check(::worksheet_set_column(sheet, k, k, kWidths[k], nullptr));

  // A number as the document prints it: its digits, read back as a number.
  // One division, of two exact doubles: the double nearest the printed number.
  constexpr double kPowers[] = {1, 10, 100, 1000};
  // With 2 decimals, 12345 units become 123.45. The decimals index kPowers, so they must lie
  // between 0 and 3.
  const auto value = [&o, &kPowers](std::int64_t units) { return static_cast<double>(units) / kPowers[o.decimals]; };
  const auto coordinate = [&](std::int64_t mm) { return value(survey::coordinateUnits(mm, o.decimals)); };
  const auto textCell = [&](lxw_row_t r, lxw_col_t k, const std::string& s, lxw_format* f) {
    if (!s.empty()) check(::worksheet_write_string(sheet, r, k, s.c_str(), f));
  };

  // Rows count from 0. With a list name the headings stand in row 4 and the points start in row 5;
  // without one, both move up by one.
  lxw_row_t row = 0;
  textCell(row++, 0, doc::kTitle, bold);
  if (!o.listName.empty()) {
    textCell(row, 0, doc::kFile, nullptr);
    textCell(row++, 1, o.listName, text);
  }
  textCell(row, 0, doc::kSystem, nullptr);
  textCell(row++, 1, o.system.empty() ? doc::kSystemUnknown : o.system, text);
  ++row;
  lxw_col_t k = 0;
  for (const char* title : doc::kColumns) textCell(row, k++, title, bold);
  ::worksheet_freeze_panes(sheet, ++row, 0);
  for (const survey::Row& r : survey::rowsOf(c)) {
    // The last row has index LXW_ROW_MAX - 1. A last point at LXW_ROW_MAX - 4 is followed by a
    // blank row, the length at - 2 and the area at - 1, which just fits.
    if (row > LXW_ROW_MAX - 4) throw XlsxError("more points than one sheet holds");
    // A name as text, whatever it looks like: "0012" stays "0012".
    textCell(row, 0, r.point->name, text);
    check(::worksheet_write_number(sheet, row, 1, coordinate(r.point->at.x), number));
    check(::worksheet_write_number(sheet, row, 2, coordinate(r.point->at.y), number));
    // A closed contour's last row has no side, and its three side cells stay unwritten.
    if (r.side) {
      textCell(row, 3, c.points[r.side->from].name + doc::kSideDash + c.points[r.side->to].name, text);
      check(::worksheet_write_number(sheet, row, 4, value(r.side->length), number));
      textCell(row, 5, r.side->bearing ? survey::dmsText(*r.side->bearing) : doc::kNoBearing, text);
    }
    ++row;
  }
  ++row;
  textCell(row, 0, std::string(c.closed ? doc::kPerimeter : doc::kLineLength) + ", " + doc::kMetres, bold);
  check(::worksheet_write_number(sheet, row++, 1, value(c.perimeter), number));
  textCell(row, 0, std::string(doc::kArea) + ", " + doc::kSquareMetres, bold);
  if (c.areaFinding == survey::AreaFinding::Given)
    check(::worksheet_write_number(sheet, row, 1, static_cast<double>(c.area), whole));
  else
    textCell(row, 1, areaText(c), text);
  // workbook_close frees the book even when it fails, so the pointer lets go of it first;
  // otherwise FreeBook would free it again when check throws.
  lxw_workbook* written = book.release();
  check(::workbook_close(written));
}

}  // namespace koordel
