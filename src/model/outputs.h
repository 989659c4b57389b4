#pragma once
// Where the road's files go. Output names append a fixed suffix to the whole text of a
// file-name field, extension included, so "pts.txt" gives "pts.txt.bak"; the working
// lists and the test list have fixed names in the current directory; the scratch
// files live in a private folder.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/directions.h"
#include "model/formats.h"

namespace koordel::model {

// The backup that loading writes next to the chosen file.
std::string backupOf(const std::string& chosen);
// The converted list that a conversion proposes for the chosen file.
std::string convertedOf(const std::string& chosen, const Direction& d);
// The file of format `f` made of a list named `name` (the text of a file-name field).
std::string outputOf(const std::string& name, Format f);

// Every file that the whole road of the chosen name `chosen` writes in direction `d`:
// the chosen file itself, its backup and exports, the converted list and its exports.
std::vector<std::string> roadFiles(const std::string& chosen, const Direction& d);

// The catalogues that a file named `name` may have been made of: every X that `name`
// is X with an ending the road or an export appends to a name: the backup's, a
// format's, a converted list's, or a format's after that of a converted list; the
// shortest first. Such a name is an output only where one of them is a catalogue indeed:
// "TEST_CKChel.txt" is the test list, not a converted list, unless "TEST" is there.
// Empty for a name that ends like no output.
std::vector<std::string> cataloguesOf(std::string_view name);

// The name inside the double quotes of a field's text that is one name in quotes, as
// Explorer's "Copy as path" puts it on the clipboard ("C:\data\pts.txt"), blanks
// around the quotes allowed; none for any other text. A name holds no double quote
// (Windows allows none in a name), so a name taken from its quotes is never taken
// from them again.
std::optional<std::string_view> quotedName(std::string_view text);

// The conversion that a list's name calls for: a list whose file name carries the tag
// of a direction's system ("CKChel" of the city system, "MCK742" of MSK 74-2, in any
// case) is in that system and converts out of it. Each conversion appends its tag, so the tag
// last in the name is the list's; none when the name has neither.
const Direction* conversionFor(std::string_view name);

// The working lists, in the current directory: other programs may read them by name.
inline constexpr const char* kWorkingIn = "Lorvek_vsp_In.txt";    // the ordered list
inline constexpr const char* kWorkingOut = "Lorvek_vsp_Out.txt";  // the converted list
// The test list that TEST writes, in the current directory.
inline constexpr const char* kTestList = "TEST_CKChel.txt";


}  // namespace koordel::model
