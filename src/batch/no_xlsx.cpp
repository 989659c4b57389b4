// A build without libxlsxwriter: the command refuses --as xlsx before it reads a byte,
// so this is reached only if that guard is ever lost, and then fails the same way.
#include "export/xlsx.h"

namespace koordel {

std::int64_t writeXlsx(TextReader&, const std::string&, const std::string&, const XlsxOptions&) {
  throw XlsxError("this build of koordel-batch cannot write workbooks");
}

}  // namespace koordel
