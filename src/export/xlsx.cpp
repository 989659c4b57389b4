#include "export/xlsx.h"

#include "formats/code_page.h"

#include <locale.h>
#include <xlsxwriter.h>

#include <array>
#include <string_view>
#include <vector>

#include "formats/list_reader.h"

namespace koordel {

namespace {

// libxlsxwriter writes numbers with snprintf, which follows LC_NUMERIC: under a locale
// with a decimal comma the sheet would hold "116392,604", which no spreadsheet reads
// back. The thread keeps the C locale while the workbook is written.
class CLocale {
 public:
  CLocale() : c_(::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
    if (c_) old_ = ::uselocale(c_);
  }
  ~CLocale() {
    if (!c_) return;
    ::uselocale(old_);
    ::freelocale(c_);
  }
  CLocale(const CLocale&) = delete;
  CLocale& operator=(const CLocale&) = delete;

 private:
  locale_t c_;
  locale_t old_ = LC_GLOBAL_LOCALE;
};

// The workbook until it is closed; freed without a file when the writing stops short.
class Workbook {
 public:
  Workbook(const std::string& path, const std::string& tmpdir) : path_(path), tmpdir_(tmpdir.begin(), tmpdir.end()) {
    tmpdir_.push_back('\0');
    lxw_workbook_options options{};
    // Each row goes to a temporary file as soon as the next one starts.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir_.data();
    book_ = ::workbook_new_opt(path.c_str(), &options);
    if (!book_) throw XlsxError("cannot make the workbook " + path);
  }
  ~Workbook() {
    if (book_) ::lxw_workbook_free(book_);
  }
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  lxw_workbook* get() { return book_; }
  // Writes the file; the workbook is gone afterwards, written or not.
  void close() {
    lxw_workbook* book = book_;
    book_ = nullptr;
    check(::workbook_close(book));
  }
  void check(lxw_error e) const {
    if (e != LXW_NO_ERROR) throw XlsxError("cannot write the workbook " + path_ + ": " + ::lxw_strerror(e));
  }

 private:
  std::string path_;
  std::vector<char> tmpdir_;
  lxw_workbook* book_ = nullptr;
};

// Column widths in characters: the name field, and the numbers of a converted list.
constexpr double kNameColumn = 12;
constexpr double kXYColumn = 15;
constexpr double kZColumn = 11;

}  // namespace

void writeXlsx(TextReader& list, const std::string& path, const std::string& tmpdir) {
  const CLocale cLocale;
  Workbook book(path, tmpdir);
  lxw_worksheet* sheet = ::workbook_add_worksheet(book.get(), "Точки");
  lxw_format* header = ::workbook_add_format(book.get());
  lxw_format* number = ::workbook_add_format(book.get());
  lxw_format* text = ::workbook_add_format(book.get());
  if (!sheet || !header || !number || !text) throw XlsxError("cannot make the workbook " + path + ": out of memory");
  ::format_set_bold(header);
  // The lists' own 3 decimals; the spreadsheet shows its locale's decimal separator.
  ::format_set_num_format(number, "0.000");
  // The name column is text, so that a name typed over one stays a name too.
  ::format_set_num_format(text, "@");
  book.check(::worksheet_set_column(sheet, 0, 0, kNameColumn, text));
  book.check(::worksheet_set_column(sheet, 1, 2, kXYColumn, nullptr));
  book.check(::worksheet_set_column(sheet, 3, 3, kZColumn, nullptr));
  ::worksheet_freeze_panes(sheet, 1, 0);

  lxw_col_t column = 0;
  for (const char* title : {"Имя", "X", "Y", "Z"})
    book.check(::worksheet_write_string(sheet, 0, column++, title, header));

  // The count is read, as every export reads it, and left out: a spreadsheet counts rows.
  ListReader points(list);
  lxw_row_t row = 1;
  for (Point p; points.next(p); ++row) {
    if (row > kXlsxMaxPoints)
      throw XlsxError("more than " + std::to_string(kXlsxMaxPoints) + " points, which one sheet cannot hold");
    // A name as text, whatever it looks like; an empty one leaves its cell empty.
    const std::string name = readableUtf8(trimmedName(p.name));
    if (!name.empty()) book.check(::worksheet_write_string(sheet, row, 0, name.c_str(), text));
    book.check(::worksheet_write_number(sheet, row, 1, p.x, number));
    book.check(::worksheet_write_number(sheet, row, 2, p.y, number));
    book.check(::worksheet_write_number(sheet, row, 3, p.z, number));
  }
  book.close();
}

}  // namespace koordel
