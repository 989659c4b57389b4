#include "formats/ordering.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "formats/code_page.h"
#include "files/failure.h"
#include "formats/layout.h"
#include "formats/list_reader.h"
#include "formats/numbers.h"
#include "formats/scan.h"

namespace koordel {

namespace {

bool isSeparator(char c) { return static_cast<unsigned char>(c) <= kLastBlank; }

// Splits `line` into words, as views of the line or, for a quoted word with doubled
// quotes inside, of `unquoted`, where such words are written with single quotes.
// `unquoted` never needs more room than the line, so it is reserved once and its views
// stay valid.
void splitWords(std::string_view line, std::vector<std::string_view>& words, std::string& unquoted) {
  words.clear();
  unquoted.clear();
  unquoted.reserve(line.size());
  std::size_t i = 0;
  while (i < line.size()) {
    if (isSeparator(line[i])) {
      ++i;
    } else if (line[i] == '"') {
      const std::size_t start = ++i;
      std::size_t from = std::string::npos;  // where the word starts in `unquoted`
      for (; i < line.size(); ++i) {
        if (line[i] != '"') {
          if (from != std::string::npos) unquoted += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
          if (from == std::string::npos) {
            from = unquoted.size();
            unquoted.append(line.substr(start, i - start));
          }
          unquoted += '"';
          ++i;
        } else {
          break;  // the closing quote; the next word may start right after it
        }
      }
      if (from == std::string::npos)
        words.push_back(line.substr(start, std::min(i, line.size()) - start));
      else
        words.push_back(std::string_view(unquoted).substr(from));
      if (i < line.size()) ++i;
    } else {
      const std::size_t start = i;
      while (i < line.size() && !isSeparator(line[i])) ++i;
      words.push_back(line.substr(start, i - start));
    }
  }
}

void appendWord(std::string& out, std::string_view word) {
  const bool quoted = std::any_of(word.begin(), word.end(), [](char c) { return isSeparator(c) || c == '"'; });
  if (!quoted) {
    out += word;
    return;
  }
  out += '"';
  for (char c : word) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

struct WordBuffers {
  std::vector<std::string_view> words;
  std::string unquoted;
};

void appendReversed(std::string& out, std::string_view line, WordBuffers& b) {
  splitWords(line, b.words, b.unquoted);
  for (std::size_t i = b.words.size(); i-- > 0;) {
    appendWord(out, b.words[i]);
    if (i) out += ' ';
  }
}

bool isBlankLine(std::string_view line) {
  return std::all_of(line.begin(), line.end(), isSeparator);
}

// Reads bytes that a scratch store in memory holds, without a copy.
class SharedSource : public ByteSource {
 public:
  explicit SharedSource(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(char* buf, std::size_t n) override {
    const std::size_t take = std::min(n, bytes_->size() - at_);
    std::memcpy(buf, bytes_->data() + at_, take);
    at_ += take;
    return take;
  }

 private:
  std::shared_ptr<const std::string> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::string reverseWords(std::string_view line) {
  WordBuffers buffers;
  std::string out;
  appendReversed(out, line, buffers);
  return out;
}

bool readsAsPoint(std::string_view line) {
  WordBuffers b;
  splitWords(line, b.words, b.unquoted);
  if (b.words.size() < 3) return false;
  // The reversal writes a word with a blank or a quote in quotes, which is no number.
  for (std::size_t k = b.words.size() - 3; k < b.words.size(); ++k) {
    const std::string_view w = b.words[k];
    if (std::any_of(w.begin(), w.end(), [](char c) { return isSeparator(c) || c == '"'; }) || !parseNumber(w))
      return false;
  }
  return true;
}

bool orderingReadsAlone(std::string_view line) {
  // Unquoted words reverse into as many words, and a token never reaches past the next
  // blank, so three words give the three numbers.
  return detail::isOneLine(line) && line.find('"') == std::string_view::npos && detail::wordsIn(line) >= 3;
}

OrderingScratch::OrderingScratch(std::function<TextWriter()> create, std::function<TextReader()> open)
    : create_(std::move(create)), open_(std::move(open)) {}

OrderingScratch OrderingScratch::inMemory() {
  auto bytes = std::make_shared<std::string>();
  return OrderingScratch([bytes] { return TextWriter::toString(*bytes); },
                         [bytes] { return TextReader(std::make_unique<SharedSource>(bytes)); });
}

OrderingScratch OrderingScratch::inFile(const std::string& path) {
  return OrderingScratch([path] { return TextWriter::createFile(path); },
                         [path] { return TextReader::openFile(path); });
}

ListOrdering::ListOrdering(TextReader& raw, OrderingScratch scratch) : scratch_(std::move(scratch)) {
  TextWriter reversed = scratch_.create_();
  count_ = reverseLines(raw, reversed, &notes_);
  reversed.close();
}

void ListOrdering::write(TextWriter& out, bool wholeLetters) {
  TextReader reversed = scratch_.open_();
  notes_.cuts = NameCuts();
  writeOrderedLines(reversed, out, count_, wholeLetters, &notes_.cuts);
  reversed.close();
}

bool orderingLeavesUnchanged(std::string_view list) {
  // An ordered list begins with its indented count line: a raw list, which mostly does
  // not, needs no ordering to tell.
  if (list.substr(0, kCountIndent.size()) != kCountIndent) return false;
  try {
    TextReader raw = TextReader::fromString(list);
    ListOrdering ordering(raw, OrderingScratch::inMemory());
    std::string ordered;
    ordered.reserve(list.size());
    TextWriter out = TextWriter::toString(ordered);
    ordering.write(out);
    out.close();
    return ordered == list;
  } catch (const Failure&) {
    return false;  // a list that does not order is not an ordered one
  }
}

void copyLines(TextReader& in, TextWriter& out) {
  std::string line;
  while (!in.atEnd()) {
    in.readLine(line);
    out.text(line).endLine();
    in.skipLine();
  }
}

std::int32_t reverseLines(TextReader& in, TextWriter& out, OrderingNotes* notes) {
  // The first line is the count line: kept, never parsed.
  std::string line = in.readLine();
  out.text(kCountIndent).text(line).endLine();
  in.skipLine();
  // A line end is never inside a UTF-8 sequence, so the lines are UTF-8 one by one
  // just where the list is as a whole.
  bool utf8 = isUtf8(line);
  if (notes) notes->firstLineIsPoint = readsAsPoint(line);
  std::int32_t count = 0;
  std::string reversed;
  WordBuffers buffers;
  while (!in.atEnd()) {
    in.readLine(line);
    in.skipLine();
    if (utf8) utf8 = isUtf8(line);
    if (isBlankLine(line)) continue;
    reversed.clear();
    appendReversed(reversed, line, buffers);
    out.text(reversed).endLine();
    ++count;
  }
  if (notes) notes->utf8 = utf8;
  return count;
}

void writeOrderedLines(TextReader& reversed, TextWriter& out, std::int32_t count, bool wholeLetters,
                       NameCuts* cuts) {
  reversed.readLine();
  reversed.skipLine();
  out.text(orderedCountLine(count));
  std::string line, rest;
  while (!reversed.atEnd()) {
    const double z = reversed.readNumber();
    const double y = reversed.readNumber();
    const double x = reversed.readNumber();
    reversed.readLine(rest);
    const std::string name = trimmedName(rest);
    reversed.skipLine();
    line.clear();
    const bool cut =
        appendOrderedLine(line, name, Fixed3(x).text(), Fixed3(y).text(), Fixed3(z).text(), wholeLetters);
    if (cut && cuts) cuts->add(std::string_view(line).substr(0, kNameField));
    out.text(line);
  }
}

}  // namespace koordel
