// Names as the fields give them: a path pasted with its quotes, and the system that a
// list's name says it is in.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "model/outputs.h"

namespace {

using koordel::model::conversionFor;
using koordel::model::quotedName;
using koordel::model::Conversion;
using koordel::model::directionOf;

// One row of the quoted-name table. The fault words the wrong behaviour that a failing row would
// mean, not the result expected.
struct QuotedCase {
  const char* fault;
  const char* text;
  // nullopt stands for "not a quoted name", which is different from an empty name: a pair of
  // quotes with nothing inside expects nullopt, not "".
  std::optional<std::string> inside;
};

// Exactly one pair of quotes has to enclose the text, and a further quote within it refuses the
// whole. Blanks outside the pair are dropped and those inside kept, so "  \"pts.txt\"\t" gives
// "pts.txt" while "\" pts.txt \"" gives " pts.txt ".
const QuotedCase kQuotedCases[] = {
    {"Explorer's \"Copy as path\" fails to open", "\"C:\\data\\pts.txt\"", "C:\\data\\pts.txt"},
    {"a Linux path in quotes fails to open", "\"/home/u/pts.txt\"", "/home/u/pts.txt"},
    {"a name with blanks loses them", "\"C:\\My data\\pts 1.txt\"", "C:\\My data\\pts 1.txt"},
    {"blanks around the quotes keep the quotes", "  \"pts.txt\"\t", "pts.txt"},
    {"a name in Cyrillic is cut", "\"C:\\Съёмка\\Точки.txt\"", "C:\\Съёмка\\Точки.txt"},
    {"a name without quotes is changed", "C:\\data\\pts.txt", std::nullopt},
    {"a quote at one end only is taken away", "\"C:\\data\\pts.txt", std::nullopt},
    {"a quote at the end only is taken away", "pts.txt\"", std::nullopt},
    {"two quoted names become one", "\"a.txt\" \"b.txt\"", std::nullopt},
    {"quotes twice over are taken off twice", "\"\"pts.txt\"\"", std::nullopt},
    {"empty quotes become an empty name", "\"\"", std::nullopt},
    {"a lone quote becomes an empty name", "\"", std::nullopt},
    {"blanks inside the quotes are dropped", "\" pts.txt \"", " pts.txt "},
    {"an empty field is a quoted name", "", std::nullopt},
};

TEST(QuotedName, IsTheNameInsideItsQuotes) {
  for (const QuotedCase& c : kQuotedCases) {
    const std::optional<std::string_view> got = quotedName(c.text);
    // The view is copied into a string so that both sides have one type; a missing result then
    // equals only nullopt, and an empty name returned by mistake fails.
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.inside) << c.fault;
  }
}

struct SystemCase {
  const char* fault;
  const char* name;
  // Compared by address, so directionOf has to return the same object each time it is asked for
  // the same conversion.
  const koordel::model::Direction* conversion;  // none for a name without a system's tag
};

// The conversion expected leads out of the system that the tag names: CKChel gives ToMsk, MCK742
// gives ToCity. With two tags the later decides, so "a_MCK742.txt_CKChel.txt" gives ToMsk. Only
// the part after the last slash or backslash counts.
const SystemCase kSystemCases[] = {
    {"the test list, in the city system, is not converted to MSK", "TEST_CKChel.txt", &directionOf(Conversion::ToMsk)},
    {"a list converted to the city system goes there again", "pts.txt_CKChel.txt", &directionOf(Conversion::ToMsk)},
    {"a list in MSK 74-2 is not converted to the city system", "obj_MCK742.txt", &directionOf(Conversion::ToCity)},
    {"a tag without its underscore is missed", "CKChel-2021.txt", &directionOf(Conversion::ToMsk)},
    {"a tag in another case is missed", "plan_mck742.TXT", &directionOf(Conversion::ToCity)},
    {"the first of two tags wins over the last", "a_MCK742.txt_CKChel.txt", &directionOf(Conversion::ToMsk)},
    {"the first of two tags wins over the last, the other way", "a_CKChel.txt_MCK742.txt", &directionOf(Conversion::ToCity)},
    {"a folder's tag is taken for the list's", "/data/MCK742/pts.txt", nullptr},
    {"a Windows folder's tag is taken for the list's", "C:\\CKChel\\pts.txt", nullptr},
    {"the file's tag behind a folder's is missed", "C:\\MCK742\\pts_CKChel.txt", &directionOf(Conversion::ToMsk)},
    {"a name without a tag is given a system", "pts.txt", nullptr},
    {"a part of a tag is taken for it", "CKChe_MCK74.txt", nullptr},
    {"an empty name is given a system", "", nullptr},
};

TEST(ListSystem, IsTheTagLastInTheFileName) {
  for (const SystemCase& c : kSystemCases) EXPECT_EQ(conversionFor(c.name), c.conversion) << c.fault;
}

}  // namespace
