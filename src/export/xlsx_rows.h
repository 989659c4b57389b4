#pragma once
// The rows of a workbook's sheet as libxlsxwriter writes them in its constant-memory
// mode, byte for byte: made here, on several threads at once, they go in between the
// parts of the sheet that libxlsxwriter made of the same workbook (see xlsx.cpp).
#include <cstdint>
#include <string>
#include <string_view>

namespace koordel::xlsx {

// The cell formats' indices in the workbook's styles: 0 is the default and 1 the header
// row's, which libxlsxwriter gives out in the order the formats are first used; the
// frame (xlsx.cpp) uses them in this order and checks that they came out so.
inline constexpr int kTextStyle = 2;
inline constexpr int kNumberStyle = 3;

// `v` as libxlsxwriter writes a number cell's value: printf's "%.16G" in the C locale,
// 16 significant digits, trailing zeros dropped ("593182.38", "3", "-0", "1E+16").
// std::to_chars gives the same digits several times faster and without a locale.
void appendNumber(std::string& out, double v);

// UTF-8 text as libxlsxwriter writes it into a cell: up to a NUL byte (it takes C
// strings), "&", "<" and ">" as entities, every control byte but tab and LF as
// "_x00HH_"; nothing else changes. True when the text then starts or ends with a blank,
// a tab or an LF, which a cell keeps only under xml:space="preserve".
bool appendCellText(std::string& out, std::string_view text);

// One row of a list's sheet, `row` counted from 1: the name (none when empty), then X,
// Y and Z as numbers.
void appendRow(std::string& out, std::uint32_t row, std::string_view name, double x, double y, double z);

}  // namespace koordel::xlsx
