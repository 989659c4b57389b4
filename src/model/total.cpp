/*
 * Builds the lines under an ordered list from the count and the ordering's report, leaving out
 * each note that has nothing to tell. A small builder recodes the message texts into the list's
 * coding.
 */
#include "model/total.h"

#include "formats/code_page.h"
#include "model/messages.h"

namespace koordel::model {

namespace {

// The window's texts are UTF-8; in a Windows-1251 list they are written in its letters.
class Line {
 public:
  explicit Line(TextCoding coding) : coding_(coding) {}
  Line& text(std::string_view utf8) {
    if (coding_ == TextCoding::Utf8)
      line_ += utf8;
    else
      appendWindows1251(utf8, line_);
    return *this;
  }
  // A name goes as the list has it.
  Line& name(std::string_view bytes) {
    // Already in the list's coding, so recoding it as UTF-8 would garble a Windows-1251 name.
    line_ += bytes;
    return *this;
  }
  // Moves the text out, so this call comes last on a Line.
  std::string done() { return std::move(line_); }

 private:
  TextCoding coding_;
  std::string line_;
};

}  // namespace

std::vector<std::string> totalLines(std::int32_t count, const OrderingReport& report) {
  const auto line = [&report] { return Line(report.coding); };
  std::vector<std::string> lines = {"", line().text(msg::kTotal).text(std::to_string(count)).done()};
  if (report.firstLineIsPoint) lines.push_back(line().text(msg::kFirstLineIsPoint).done());
  if (report.cut > 0) lines.push_back(line().text(msg::kNamesCut).text(std::to_string(report.cut)).done());
  if (report.nowEqual > 0) {
    Line equal = line();
    equal.text(msg::kNamesNowEqual).text(std::to_string(report.nowEqual)).text(" (");
    for (std::size_t i = 0; i < report.equalNames.size(); ++i) {
      if (i > 0) equal.text(", ");
      equal.name(report.equalNames[i]);
    }
    // With names A and B and moreEqual set, the bracket reads "(A, B, …)".
    if (report.moreEqual) equal.text(", …");
    lines.push_back(equal.text(")").done());
  }
  return lines;
}

}  // namespace koordel::model
