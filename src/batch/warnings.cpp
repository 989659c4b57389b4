/*
 * Turns what an ordering noted about a list into warning texts, then hands them one by one to the
 * progress report; a list with nothing to note gives no lines and no output.
 */
#include "batch/warnings.h"

#include "batch/report.h"
#include "formats/code_page.h"

namespace koordel::batch {

std::vector<std::string> orderingWarnings(const std::string& shown, const OrderingReport& report) {
  std::vector<std::string> lines;
  if (report.firstLineIsPoint) lines.push_back(shown + ":1: taken as the count of points, but it reads as a point");
  if (report.cut > 0) {
    std::string line = shown + ": " + std::to_string(report.cut) + (report.cut == 1 ? " name" : " names") +
                       " cut to 8 bytes";
    // Told only within the line on cut names: with `cut` 0, a `nowEqual` above 0 gives no warning.
    if (report.nowEqual > 0) {
      line += ", " + std::to_string(report.nowEqual) + " of them now equal to another point's name: ";
      for (std::size_t i = 0; i < report.equalNames.size(); ++i) {
        if (i > 0) line += ", ";
        // The terminal reads UTF-8; the names are in the list's code page.
        line += readableUtf8(report.equalNames[i], report.coding);
      }
      // The names listed may be fewer than `nowEqual` counts.
      if (report.moreEqual) line += ", …";
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void warn(Progress& progress, const std::string& shown, const OrderingReport& ordering) {
  for (const std::string& line : orderingWarnings(shown, ordering)) report(progress, line);
}

}  // namespace koordel::batch
