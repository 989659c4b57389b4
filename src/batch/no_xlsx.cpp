// A build without libxlsxwriter: the command refuses --as xlsx and --as catalogue-xlsx
// before it reads a byte, so these are reached only if that guard is ever lost, and then
// fail the same way.
#include "export/catalogue_xlsx.h"
#include "export/xlsx.h"

namespace koordel {

std::int64_t writeXlsx(TextReader&, const std::string&, const std::string&, const XlsxOptions&) {
  throw XlsxError("this build of koordel-batch cannot write workbooks");
}

void writeCatalogueXlsx(const survey::Catalogue&, const DocumentOptions&, const std::string&, const std::string&) {
  throw XlsxError("this build of koordel-batch cannot write workbooks");
}

}  // namespace koordel
