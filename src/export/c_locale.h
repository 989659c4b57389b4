#pragma once
// The C locale on this thread while a workbook is written.
#include <locale.h>

namespace koordel {

// libxlsxwriter writes numbers with snprintf, which follows LC_NUMERIC: under a locale
// with a decimal comma the column widths would read "12,7109375", which no spreadsheet
// takes. The thread keeps the C locale while one lives.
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

}  // namespace koordel
