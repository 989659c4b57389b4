#pragma once
// The documents a surveyor makes of a whole list: the coordinate catalogue of a plot
// (its points, the length and bearing of each side, the perimeter and the area) as
// text to read and print, as a CSV file for a spreadsheet and as a workbook, and a
// scheme of the plot as an SVG drawing. Each is written of the whole list at once, with
// options, unlike the exports of the window's panes, which go point by point.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/code_page.h"
#include "formats/text_reader.h"
#include "formats/text_writer.h"
#include "survey/catalogue.h"

namespace koordel {

enum class Document {
  Catalogue,          // fixed columns, UTF-8
  CatalogueCsv,       // semicolons, for a spreadsheet
  CatalogueWorkbook,  // an Excel workbook, in koordel_xlsx (see export/catalogue_xlsx.h)
  Scheme,             // an SVG drawing of the contour
};

struct DocumentOptions {
  // The contour runs from the last point back to the first.
  bool closed = true;
  // Of the coordinates, lengths and the perimeter: 0 to 3. Laws print 2.
  int decimals = 2;
  char decimalMark = ',';
  // The coordinate system as documents name it ("МСК-74, зона 2"); empty when nothing
  // tells it, which the document then says.
  std::string system;
  // The file name of the list the document is made of, as documentText() gives it;
  // empty for none (standard input).
  std::string listName;
};

// The texts the documents print, Russian as the documents they stand beside.
namespace doc {
inline constexpr const char* kTitle = "Перечень координат характерных точек";
inline constexpr const char* kSchemeTitle = "Схема расположения характерных точек";
inline constexpr const char* kFile = "Файл";
inline constexpr const char* kSystem = "Система координат";
inline constexpr const char* kSystemUnknown = "не указана";
inline constexpr const char* kColumns[] = {"Номер точки", "X",        "Y",
                                           "От точки до точки", "Длина, м", "Дирекционный угол"};
inline constexpr const char* kPerimeter = "Периметр";
inline constexpr const char* kLineLength = "Длина линии";
inline constexpr const char* kArea = "Площадь";
inline constexpr const char* kMetres = "м";
inline constexpr const char* kSquareMetres = "м²";
inline constexpr const char* kNoArea = "не вычисляется";
inline constexpr const char* kOpen = "контур не замкнут";
inline constexpr const char* kTooFewPoints = "в контуре меньше трёх точек";
inline constexpr const char* kSelfCrossing = "контур пересекает сам себя";
inline constexpr const char* kNoBearing = "—";
inline constexpr const char* kSideDash = " – ";
inline constexpr const char* kScale = "Масштаб 1:";
inline constexpr const char* kNorth = "С";
}  // namespace doc

// A coordinate that the plot's arithmetic cannot take.
class PlotError : public std::runtime_error {
 public:
  PlotError(long line, const std::string& what) : std::runtime_error(what), line_(line) {}
  long line() const { return line_; }

 private:
  long line_;
};

// Bytes as every document can show them: UTF-8 read by `coding` (code_page.h), a control
// character shown as U+FFFD, and so are U+FFFE and U+FFFF, which XML forbids.
std::string documentText(std::string_view bytes, TextCoding coding);

// The points of an ordered or converted list, read with the list reader up to its end.
// `openList` gives a reader from the start each time it is called: the list is read
// once for its code page, decided for the whole list, then for the points. A list that
// is UTF-8 as a whole keeps its names; in any other each byte is shown as its
// Windows-1251 letter. A control character inside a name, which no document can show,
// is shown as U+FFFD. A number that does not read is the reader's InvalidInput; a
// coordinate beyond survey::kMaxCoordinate a PlotError on its line.
std::vector<survey::PlotPoint> readPlotPoints(const std::function<TextReader()>& openList);

// The catalogue of `points` as the options ask.
survey::Catalogue catalogueOf(std::vector<survey::PlotPoint> points, const DocumentOptions& options);

// The number of a coordinate as the document prints it.
std::string coordinateText(std::int64_t mm, const DocumentOptions& options);
// The area line's value: "10000 м²", or why there is none.
std::string areaText(const survey::Catalogue& c);

// Writes a text document (not the workbook) to `out` (not closed), every line ended
// with CR LF.
void writeDocument(Document d, const survey::Catalogue& c, const DocumentOptions& options, TextWriter& out);

// The three text documents on their own.
void writeCatalogueText(const survey::Catalogue& c, const DocumentOptions& options, TextWriter& out);
void writeCatalogueCsv(const survey::Catalogue& c, const DocumentOptions& options, TextWriter& out);
void writeScheme(const survey::Catalogue& c, const DocumentOptions& options, TextWriter& out);

}  // namespace koordel
