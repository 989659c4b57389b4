// The initial pane texts: help text layout, quoted lines, and the two sample lists.
#include "model/pane_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using koordel::model::memo1InitialLines;
using koordel::model::memo2InitialLines;
using Lines = std::vector<std::string>;

// 12 + 1 + 13 + 1 + 11 = 38 characters, with the quote marks at offsets 12 and 26.
const std::string kDivider = std::string(12, '-') + '"' + std::string(13, '-') + '"' + std::string(11, '-');

// Looser than a comparison with kDivider: a non-empty line of dashes and quote marks in any number
// passes. A divider one dash short is thus still picked out below and fails the exact comparison,
// where it would otherwise pass for ordinary text.
bool looksLikeDivider(const std::string& line) {
  return !line.empty() && line.find_first_not_of("-\"") == std::string::npos;
}

// The help text cut at its dividers, the empty lines around each divider dropped.
std::vector<Lines> helpSections() {
  const Lines& lines = memo1InitialLines();
  // Starts with one empty section, so back() is valid before the first divider, and n dividers
  // give n + 1 sections.
  std::vector<Lines> sections(1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The lines on both sides of a divider are dropped whatever they hold; that they are empty is
    // checked by DividersAreExactAndStandBetweenEmptyLines. For "a", "", divider, "", "b": index 1
    // is skipped here, index 2 opens a section and steps to 3, the loop's own step goes to 4, and
    // "b" begins the new section.
    if (i + 1 < lines.size() && lines[i + 1] == kDivider) continue;  // the empty line before
    if (lines[i] == kDivider) {
      sections.emplace_back();
      ++i;  // the empty line after
      continue;
    }
    sections.back().push_back(lines[i]);
  }
  return sections;
}

// Right-aligns the number with three decimals: -3861.314 in width 12 gets three spaces before its
// nine characters. The width is a minimum, so a longer number comes out longer and no longer
// equals its field.
std::string fixed3(double value, int width) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.3f", width, value);
  return buf;
}

// Whole thousandths compare exactly where doubles might not. Rounding, not truncating, keeps a
// product that falls just under a whole number from losing one.
long long thousandths(double value) { return std::llround(value * 1000.0); }

TEST(PaneTexts, Memo2HoldsTheWorkingOrder) {
  const Lines expected = {
      "Порядок работы:",
      "",
      "- нажать на кнопку № 1,",
      "- нажимать на кнопки, которые нажимаются.",
  };
  EXPECT_EQ(memo2InitialLines(), expected);
}

TEST(PaneTexts, LinesCarryNoLineEndsAndHelpTextHas259) {
  // The total agrees with sectionCases(): its eleven sizes add up to 229, and each of the ten
  // dividers between them takes three lines with its empty neighbours, 229 + 30 = 259. A line
  // added to the help text changes this number and the size of its section.
  EXPECT_EQ(memo1InitialLines().size(), 259u);
  for (const Lines* pane : {&memo1InitialLines(), &memo2InitialLines()}) {
    for (const std::string& line : *pane) {
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
  }
}

TEST(HelpText, DividersAreExactAndStandBetweenEmptyLines) {
  ASSERT_EQ(kDivider.size(), 38u);
  const Lines& lines = memo1InitialLines();
  std::size_t dividers = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!looksLikeDivider(lines[i])) continue;
    ++dividers;
    EXPECT_EQ(lines[i], kDivider) << "line " << i + 1;
    // These two stop the test, since the checks after them index i - 1 and i + 1; at i = 0 the
    // unsigned subtraction would wrap round.
    ASSERT_GT(i, 0u) << "divider on the first line";
    ASSERT_LT(i + 1, lines.size()) << "divider on the last line";
    EXPECT_EQ(lines[i - 1], "") << "before the divider on line " << i + 1;
    EXPECT_EQ(lines[i + 1], "") << "after the divider on line " << i + 1;
  }
  // The count here uses the loose test and helpSections() the exact one. They also part when two
  // dividers touch: the first is then skipped as the line before the second, and opens no section.
  EXPECT_EQ(dividers + 1, helpSections().size());
}

// What each section of the help text must hold. An exact section is compared whole;
// otherwise its size is checked when given and the required texts must occur in this
// order, each as a whole line, or as part of one where marked.
struct Required {
  std::string text;
  // Left out in most entries, which then ask for a whole line, spaces at its ends included.
  bool partOfLine = false;
};

struct SectionCase {
  const char* name;
  bool exact;
  // Lines in the section, inner empty ones counted, those beside the dividers not; compared for
  // exact sections too.
  std::size_t size;
  std::vector<Required> lines;
};

// Entries stand in the order of the sections, since they are matched by index. The tests below
// take the formulas as section 4 and the long sample as section 8, so a section put in before
// those shifts their numbers as well.
const std::vector<SectionCase>& sectionCases() {
  static const std::vector<SectionCase> cases = {
      {"title", true, 2, {{"                СПИСОК "}, {"          Координат и Высот"}}},
      {"loading and ordering",
       false,
       11,
       {{"Загружаем файл"},
        {"Список Координат и Высот"},
        {"и упорядочиваем."},
        {"- в Exel в формате *.csv;"},
        {"- в AutoCAD в формате *.dxf"},
        {"также можно и не сохранять."}}},
      {"conversion",
       false,
       10,
       {{"Перевычисляем координаты Списка"},
        {"СК, принятой для города Челябинска до 2023 г., "},
        {"в МСК 74-2,"},
        {"МСК 74-2 в СК, принятую для города Челябинска."}}},
      {"results",
       false,
       5,
       {{"Результат вычислений сохраняем в"},
        {"- текстовый файл в формате *.txt;"},
        {"- в Exel в формате *.csv;"},
        {"- в AutoCAD в формате *.dxf"}}},
      {"formulas",
       false,
       10,
       {{"Формулы расчета:"},
        {""},
        {"Xchel=-461274.3717617724+1.0000261619*Xmck-0.0066777369*Ymck"},
        {"Ychel=-2333673.1467393124+0.0066812836*Xmck+1.0000310102*Ymck"},
        {""},
        {"Xmck=476823.7959288957+0.9999292286*Xchel+0.0066770572*Ychel"},
        {"Ymck=2330415.0851960499-0.0066806036*Xchel+0.9999243809*Ychel"},
        {""}}},
      {"heading of the samples", true, 2, {{"Тестовые файлы"}, {"Списка координат и высот"}}},
      {"formats",
       true,
       7,
       {{"Форматы"},
        {""},
        {"В первой строке - количество пунктов (точек). Далее"},
        {"ИмяТочки  через пробелы X Y Z"},
        {""},
        {"ИмяТочки писать латиницей, цифрами и символами. "},
        {"Десятичный разделитель точка. Не запятая, а ТОЧКА."}}},
      {"sample of 4 points",
       true,
       5,
       {{"     4"},
        {"  pp1111 116392.604   -3861.314 218.761"},
        {"vrt_1234 117656.262   -3933.068 217.119"},
        {"ctpp_321 117954.046   -3081.364 217.107"},
        {"     123 117374.396   -3271.661 217.114"}}},
      {"sample of 131 points",
       false,
       132,
       {{"     131"}, {"  Talla1 117564.952   -3743.873 217.120"}, {"Talla123 117568.159   -3734.401   0.000"}}},
      {"making an input file",
       false,
       8,
       {{"н-р, Блокнот,", true}, {"*.txt", true}, {"Или нажать на кнопку TEST"}}},
      {"files",
       false,
       37,
       {{"Файлы"},
        {"  Список координат и высот Входная СК (*.txt),"},
        {"- для Exel, файл *.txt.csv,"},
        {"- для AutoCAD, файл *.txt.dxf"},
        {"Входная СК может быть "},
        {"  *.txt_MCK742.txt,"},
        {"   *.txt_MCK742.txt.csv,"},
        {"  *.txt_MCK742.txt.dxf"},
        {"  *.txt_CKChel.txt,"},
        {"  *.txt_CKChel.txt.csv,"},
        {"  *.txt_CKChel.txt.dxf"}}},
  };
  return cases;
}

TEST(HelpText, SectionsComeInOrderWithTheirLines) {
  const std::vector<Lines> sections = helpSections();
  const std::vector<SectionCase>& cases = sectionCases();
  // Must stop the test on a mismatch: the loop uses one index for both vectors.
  ASSERT_EQ(sections.size(), cases.size());
  for (std::size_t s = 0; s < cases.size(); ++s) {
    const SectionCase& c = cases[s];
    const Lines& section = sections[s];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(section.size(), c.size);
    if (c.exact) {
      Lines expected;
      for (const Required& r : c.lines) expected.push_back(r.text);
      EXPECT_EQ(section, expected);
      continue;
    }
    // Each search starts after the line last matched, so a text listed several times needs as many
    // lines: the three empty texts of "formulas" must be three different empty lines.
    auto at = section.begin();
    for (const Required& r : c.lines) {
      at = std::find_if(at, section.end(), [&r](const std::string& line) {
        return r.partOfLine ? line.find(r.text) != std::string::npos : line == r.text;
      });
      if (at == section.end()) {
        ADD_FAILURE() << "missing or out of order: \"" << r.text << '"';
        // Leaves before the step below, which must not move past end(). Later texts of this
        // section are not looked for, so one failure is told per section.
        break;
      }
      ++at;
    }
  }
}

TEST(HelpText, FormulaSectionEndsWithTwoAttributionLines) {
  // A copy, because the sections returned are a temporary; a reference into them would dangle
  // after this line.
  const Lines formulas = helpSections().at(4);
  ASSERT_EQ(formulas.size(), 10u);
  // The heading, the formulas and their empty lines take indexes 0 to 7, which leaves 8 and 9 for
  // the attribution.
  EXPECT_FALSE(formulas[8].empty());
  EXPECT_FALSE(formulas[9].empty());
}

TEST(HelpText, SampleOf131PointsIsAnOrderedList) {
  const Lines sample = helpSections().at(8);
  ASSERT_EQ(sample.size(), 132u);
  EXPECT_EQ(sample.front(), "     131");
  EXPECT_EQ(sample[1], "  Talla1 117564.952   -3743.873 217.120");
  EXPECT_EQ(sample.back(), "     131 117564.825   -3264.958   0.000");

  // Seven names and the numbers 8 to 131 make 131, one for each row after the count line. From row
  // 8 on the name is the row's own number: row 8 takes index 7, "8".
  std::vector<std::string> expectedNames = {"Talla1", "Talla123", "12345678", "44444444", "ctpp5421", "ptr912", "vrt7"};
  for (int n = 8; n <= 131; ++n) expectedNames.push_back(std::to_string(n));

  // Bounds in thousandths: 117437024 stands for 117437.024.
  constexpr long long kXMin = 117437024, kXMax = 117675093;
  constexpr long long kYMin = -3743873, kYMax = -3264958;
  // Each extreme starts at the opposite bound, so that rows within the bounds can only move it
  // towards its own.
  long long xLow = kXMax, xHigh = kXMin, yLow = kYMax, yHigh = kYMin;

  for (std::size_t row = 1; row < sample.size(); ++row) {
    const std::string& line = sample[row];
    SCOPED_TRACE("row " + std::to_string(row) + ": \"" + line + '"');
    // The four fields are 8 + 11 + 12 + 8 = 39 characters wide. This stops the test before
    // substr() could throw on a shorter line.
    ASSERT_EQ(line.size(), 39u);
    const std::string nameField = line.substr(0, 8);
    const std::string xField = line.substr(8, 11);
    const std::string yField = line.substr(19, 12);
    const std::string zField = line.substr(31, 8);

    // For a blank field the search gives npos; min() brings it down to 8, so the name is empty
    // instead of substr() throwing. Only leading spaces are cut: one after the name stays and
    // fails the comparison.
    const std::string name = nameField.substr(std::min(nameField.find_first_not_of(' '), nameField.size()));
    EXPECT_EQ(name, expectedNames[row - 1]);
    EXPECT_EQ(std::string(8 - name.size(), ' ') + name, nameField) << "name not right-aligned";

    // stod() skips leading spaces and stops at the first character that does not fit a number, so
    // reading alone proves little: " 117564.9x2" would read as 117564.9 and be written back as "
    // 117564.900", which differs from the field.
    const double x = std::stod(xField), y = std::stod(yField), z = std::stod(zField);
    // Each number must read back to the very field the ordered layout writes for it.
    EXPECT_EQ(fixed3(x, 11), xField);
    EXPECT_EQ(fixed3(y, 12), yField);
    EXPECT_EQ(fixed3(z, 8), zField);

    const long long xm = thousandths(x), ym = thousandths(y);
    EXPECT_GE(xm, kXMin);
    EXPECT_LE(xm, kXMax);
    EXPECT_GE(ym, kYMin);
    EXPECT_LE(ym, kYMax);
    xLow = std::min(xLow, xm);
    xHigh = std::max(xHigh, xm);
    yLow = std::min(yLow, ym);
    yHigh = std::max(yHigh, ym);

    // Only the first row carries a height, 217.120; the others hold 0.000.
    EXPECT_EQ(thousandths(z), row == 1 ? 217120 : 0);
  }
  // The rows must reach the bounds, not just keep within them: the first row's y is the lowest,
  // -3743.873, and the last row's the highest, -3264.958.
  EXPECT_EQ(xLow, kXMin);
  EXPECT_EQ(xHigh, kXMax);
  EXPECT_EQ(yLow, kYMin);
  EXPECT_EQ(yHigh, kYMax);
}

}  // namespace
