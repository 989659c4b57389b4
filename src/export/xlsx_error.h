#pragma once
// The failure of a workbook, for the parts of its writer (xlsx.h, xlsx_zip.h) alike.
#include <stdexcept>

namespace koordel {

// A workbook that could not be made; what() says why.
class XlsxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace koordel
