#pragma once
// The window's test list (the four points its TEST button writes) and every file the
// road makes of it, byte for byte, for the tests of every program. The bytes are
// written out here by hand, never produced by the program's own readers and writers,
// so that a test comparing against them checks the program rather than repeats it.
// Every line ends in CR LF, as the program writes them.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace koordel::fixtures {

// Lines joined, each ended by CR LF.
std::string crlf(std::initializer_list<std::string_view> lines);

// TEST_CKChel.txt as TEST writes it: not in the fixed columns, for ordering to mend.
const std::string& testList();
// The test list ordered: the catalogue after ORDER, and Lorvek_vsp_In.txt.
const std::string& orderedTestList();
// The ordered test list converted to MSK 74: the right pane and *_MCK742.txt.
const std::string& testListInMsk();
// testListInMsk() converted back to the city system: the points come back, in the
// converted list's columns.
const std::string& testListBackInCity();

// The exports: the left pane's of the ordered list, the right pane's of the MSK one.
const std::string& orderedTestListCsv();
const std::string& testListInMskCsv();
const std::string& testListInMskAkt();
const std::string& orderedTestListDxf();
const std::string& testListInMskDxf();

// The drawing in parts, for tests of other lists: the fixed beginning (pairs 1 to 75
// and the code line of the first entity, line by line as tabled), one point's INSERT
// and TEXT records, given their coordinate lines as they must appear, blanks included,
// and the end.
const std::vector<std::string>& dxfBeginning();
std::string dxfInsert(std::string_view y, std::string_view x);
std::string dxfText(std::string_view y, std::string_view x, std::string_view value);
const std::string& dxfEnd();

}  // namespace koordel::fixtures
