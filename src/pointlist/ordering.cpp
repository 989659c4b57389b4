#include "pointlist/ordering.h"

#include <algorithm>
#include <vector>

#include "pointlist/list_reader.h"
#include "pointlist/numbers.h"

namespace koordel {

namespace {

bool isSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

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

}  // namespace

std::string reverseWords(std::string_view line) {
  WordBuffers buffers;
  std::string out;
  appendReversed(out, line, buffers);
  return out;
}

void copyLines(TextReader& in, TextWriter& out) {
  std::string line;
  while (!in.atEnd()) {
    in.readLine(line);
    out.text(line).endLine();
    in.skipLine();
  }
}

std::int32_t reverseLines(TextReader& in, TextWriter& out) {
  // The first line is the count line: kept, never parsed.
  out.text("     ").text(in.readLine()).endLine();
  in.skipLine();
  std::int32_t count = 0;
  std::string line, reversed;
  WordBuffers buffers;
  while (!in.atEnd()) {
    in.readLine(line);
    in.skipLine();
    if (isBlankLine(line)) continue;
    reversed.clear();
    appendReversed(reversed, line, buffers);
    out.text(reversed).endLine();
    ++count;
  }
  return count;
}

void appendOrderedPoint(std::string& out, std::string_view name, double x, double y, double z) {
  appendText(out, name.substr(0, std::min<std::size_t>(name.size(), 8)), 8);
  appendFixed(out, x, 11);
  appendFixed(out, y, 12);
  appendFixed(out, z, 8);
}

void writeOrderedLines(TextReader& reversed, TextWriter& out, std::int32_t count) {
  reversed.readLine();
  reversed.skipLine();
  out.text("     ").whole(count).endLine();
  std::string line, rest;
  while (!reversed.atEnd()) {
    const double z = reversed.readNumber();
    const double y = reversed.readNumber();
    const double x = reversed.readNumber();
    reversed.readLine(rest);
    const std::string name = trimmedName(rest);
    reversed.skipLine();
    line.clear();
    appendOrderedPoint(line, name, x, y, z);
    out.text(line).endLine();
  }
}

}  // namespace koordel
