/*
 * Gives the same four points as exact bytes in several forms: the raw list, the ordered one, lists
 * in both coordinate systems, and the CSV, AKT and DXF exports. Lines get their ends from crlf(),
 * and the drawings are joined from a beginning, one INSERT and one TEXT for each point, and an
 * end. Each fixed text is built on the first call and kept in a static, so callers share one
 * constant object. The forms are literals and not worked out from one another, so a changed point
 * has to be changed in each of them.
 */
#include "support/test_lists.h"

namespace koordel::fixtures {

// Ends the last line too, and an empty view gives a bare line end: {"a", ""} becomes "a\r\n\r\n".
std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (std::string_view l : lines) s.append(l).append("\r\n");
  return s;
}

// The names are uneven on purpose of the input: the first two fill 10 columns with their spaces,
// the last two 8.
const std::string& testList() {
  static const std::string bytes = crlf({
      "4",
      "    pp1111 116392.604   -3861.314 218.761",
      "  vrt_1234 117656.262   -3933.068 217.119",
      "ctpp_321 117954.046   -3081.364 217.107",
      "     123 117374.396   -3271.661 217.114",
  });
  return bytes;
}

// The points keep their order and numbers; only the spacing differs from testList(). Names are
// right-aligned in 8 columns, so "    pp1111" loses two spaces, and the count in 6. X takes 11
// columns, Y 12 and the height 8.
const std::string& orderedTestList() {
  static const std::string bytes = crlf({
      "     4",
      "  pp1111 116392.604   -3861.314 218.761",
      "vrt_1234 117656.262   -3933.068 217.119",
      "ctpp_321 117954.046   -3081.364 217.107",
      "     123 117374.396   -3271.661 217.114",
  });
  return bytes;
}

// The worked example of the city-to-MSK direction, as published with the formulas.
const std::string& testListInMsk() {
  static const std::string bytes = crlf({
      "4",
      "  pp1111    593182.380   2325776.490   218.761",
      "vrt_1234    594445.470   2325696.300   217.119",
      "ctpp_321    594748.920   2326545.950   217.107",
      "     123    594168.040   2326359.540   217.114",
  });
  return bytes;
}

// The numbers equal those of testList() to the last digit, but the columns are those of
// testListInMsk(): 14 for X and for Y, 10 for the height, and a count without spaces. Its bytes
// therefore differ from orderedTestList() though the points are the same.
const std::string& testListBackInCity() {
  static const std::string bytes = crlf({
      "4",
      "  pp1111    116392.604     -3861.314   218.761",
      "vrt_1234    117656.262     -3933.068   217.119",
      "ctpp_321    117954.046     -3081.364   217.107",
      "     123    117374.396     -3271.661   217.114",
  });
  return bytes;
}

// A semicolon follows the name, X and Y, but neither the height nor the count. Without the
// semicolons these are the bytes of testListBackInCity(), not the narrower columns of
// orderedTestList().
const std::string& orderedTestListCsv() {
  static const std::string bytes = crlf({
      "4",
      "  pp1111;    116392.604;     -3861.314;   218.761",
      "vrt_1234;    117656.262;     -3933.068;   217.119",
      "ctpp_321;    117954.046;     -3081.364;   217.107",
      "     123;    117374.396;     -3271.661;   217.114",
  });
  return bytes;
}

const std::string& testListInMskCsv() {
  static const std::string bytes = crlf({
      "4",
      "  pp1111;    593182.380;   2325776.490;   218.761",
      "vrt_1234;    594445.470;   2325696.300;   217.119",
      "ctpp_321;    594748.920;   2326545.950;   217.107",
      "     123;    594168.040;   2326359.540;   217.114",
  });
  return bytes;
}

// Two empty lines, then X and Y of each point; the heights stay out.
const std::string& testListInMskAkt() {
  // The count and the names stay out as well. X fills 16 columns and Y 15.
  static const std::string bytes = crlf({
      "",
      "",
      "      593182.380    2325776.490",
      "      594445.470    2325696.300",
      "      594748.920    2326545.950",
      "      594168.040    2326359.540",
  });
  return bytes;
}

// DXF goes in pairs of lines, a group code and then its value. The last line here is a lone code
// 0, whose value is the first line of whatever is joined on, so nothing may come between. The 70
// of the APPID table says 11, matching the eleven entries after it. Codes stand as "0" in some
// places and "  0" in others; the spaces are part of the bytes.
const std::vector<std::string>& dxfBeginning() {
  static const std::vector<std::string> lines = {
      "0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1009", "9", "$DWGCODEPAGE",
      "3", "ANSI_1251", "0", "ENDSEC", "0", "SECTION", "2", "TABLES",
      "  0", "TABLE", "  2", "VIEW", "  70", "0", "  0", "ENDTAB",
      "  0", "TABLE", "  2", "UCS", "  70", "0", "  0", "ENDTAB",
      "  0", "TABLE", "  2", "APPID", "  70", "11",
      "  0", "APPID", "  2", "ACAD", "  70", "0",
      "  0", "APPID", "  2", "ACAD_MLEADERVER", "  70", "0",
      "  0", "APPID", "  2", "ACAD_EXEMPT_FROM_CAD_STANDARDS", "  70", "0",
      "  0", "APPID", "  2", "ACAD_PSEXT", "  70", "0",
      "  0", "APPID", "  2", "AcAecLayerStandard", "  70", "0",
      "  0", "APPID", "  2", "ACAD_DSTYLE_DIMJOGGED_JOGA", "  70", "0",
      "  0", "APPID", "  2", "DCO15", "  70", "0",
      "  0", "APPID", "  2", "ACAUTHENVIRON", "  70", "0",
      "  0", "APPID", "  2", "AcDbDynamicBlockTrueName", "  70", "0",
      "  0", "APPID", "  2", "AcDbDynamicBlockGUID", "  70", "0",
      "  0", "APPID", "  2", "CONTENTBLOCKICON", "  70", "0",
      "0", "ENDTAB", "0", "ENDSEC", "0", "SECTION", "2", "BLOCKS",
      "0", "BLOCK", "8", "Block_layer", "2", "b503", "70", "0",
      "10", "0.0", "20", "0.0", "30", "0.0", "3", "b503",
      "0", "CIRCLE", "8", "Block_layer", "10", "0", "20", "0", "30", "0.0", "40", "0.3",
      "0", "ENDBLK", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES",
      "  0",
  };
  return lines;
}

// Y comes first, as it goes under code 10 and X under 20. The closing "  0" opens the next entity.
std::string dxfInsert(std::string_view y, std::string_view x) {
  return crlf({"INSERT", "  8", "Points", "  2", "b503", "  10", y, "  20", x, "  30", "0", "  50",
               "7.02216063075412E-15", "  0"});
}

// Takes Y before X, like dxfInsert(), and also ends with an open "  0". The value is written as
// given, so a caller passes the space in " pp1111" itself.
std::string dxfText(std::string_view y, std::string_view x, std::string_view value) {
  return crlf({"TEXT", "  8", "PointsName", "40", "0.98", "50", "0", "10", y, "20", x, "  30", "0.0",
               "1", value, "  0"});
}

// Starts with ENDSEC and no code, because the "  0" left by the last entity is its code.
const std::string& dxfEnd() {
  static const std::string bytes = crlf({"ENDSEC", "0", "EOF"});
  return bytes;
}

namespace {

// A vector cannot be passed as the initializer list that crlf() takes, so the lines are joined
// here in the same way.
std::string beginningBytes() {
  std::string s;
  for (const std::string& l : dxfBeginning()) s.append(l).append("\r\n");
  return s;
}

}  // namespace

// Every point's INSERT comes before the first TEXT. The drawing's x is the list's Y,
// its y the list's X.
const std::string& orderedTestListDxf() {
  // The coordinates keep the widths of orderedTestList(), 12 for Y and 11 for X, while a name has
  // one space before it whatever its length: "     123" becomes " 123".
  static const std::string bytes = beginningBytes() +
                                   dxfInsert("   -3861.314", " 116392.604") +
                                   dxfInsert("   -3933.068", " 117656.262") +
                                   dxfInsert("   -3081.364", " 117954.046") +
                                   dxfInsert("   -3271.661", " 117374.396") +
                                   dxfText("   -3861.314", " 116392.604", " pp1111") +
                                   dxfText("   -3933.068", " 117656.262", " vrt_1234") +
                                   dxfText("   -3081.364", " 117954.046", " ctpp_321") +
                                   dxfText("   -3271.661", " 117374.396", " 123") + dxfEnd();
  return bytes;
}

const std::string& testListInMskDxf() {
  // Y and X are again 12 and 11 wide, so " 593182.380" has one space where testListInMsk() has
  // four.
  static const std::string bytes = beginningBytes() +
                                   dxfInsert(" 2325776.490", " 593182.380") +
                                   dxfInsert(" 2325696.300", " 594445.470") +
                                   dxfInsert(" 2326545.950", " 594748.920") +
                                   dxfInsert(" 2326359.540", " 594168.040") +
                                   dxfText(" 2325776.490", " 593182.380", " pp1111") +
                                   dxfText(" 2325696.300", " 594445.470", " vrt_1234") +
                                   dxfText(" 2326545.950", " 594748.920", " ctpp_321") +
                                   dxfText(" 2326359.540", " 594168.040", " 123") + dxfEnd();
  return bytes;
}

}  // namespace koordel::fixtures
