#include "formats/test_list.h"

namespace koordel {

const std::vector<std::string>& testListLines() {
  // Deliberately not in fixed columns, so that ordering has something to do.
  static const std::vector<std::string> lines = {
      "4",
      "    pp1111 116392.604   -3861.314 218.761",
      "  vrt_1234 117656.262   -3933.068 217.119",
      "ctpp_321 117954.046   -3081.364 217.107",
      "     123 117374.396   -3271.661 217.114",
  };
  return lines;
}

}  // namespace koordel
