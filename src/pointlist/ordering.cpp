#include "pointlist/ordering.h"

#include <algorithm>
#include <vector>

#include "pointlist/list_reader.h"
#include "pointlist/numbers.h"

namespace koordel {

namespace {

bool isSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

std::vector<std::string> splitWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (isSeparator(line[i])) {
      ++i;
    } else if (line[i] == '"') {
      std::string word;
      for (++i; i < line.size(); ++i) {
        if (line[i] != '"') {
          word += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
          word += '"';
          ++i;
        } else {
          ++i;  // the closing quote; the next word may start right here
          break;
        }
      }
      words.push_back(std::move(word));
    } else {
      const std::size_t start = i;
      while (i < line.size() && !isSeparator(line[i])) ++i;
      words.emplace_back(line.substr(start, i - start));
    }
  }
  return words;
}

void appendWord(std::string& out, const std::string& word) {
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

bool isBlankLine(std::string_view line) {
  return std::all_of(line.begin(), line.end(), isSeparator);
}

}  // namespace

std::string reverseWords(std::string_view line) {
  std::vector<std::string> words = splitWords(line);
  std::reverse(words.begin(), words.end());
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) out += ' ';
    appendWord(out, words[i]);
  }
  return out;
}

void copyLines(TextReader& in, TextWriter& out) {
  while (!in.atEnd()) {
    out.text(in.readLine()).endLine();
    in.skipLine();
  }
}

std::int32_t reverseLines(TextReader& in, TextWriter& out) {
  // The first line is the count line: kept, never parsed.
  out.text("     ").text(in.readLine()).endLine();
  in.skipLine();
  std::int32_t count = 0;
  while (!in.atEnd()) {
    const std::string line = in.readLine();
    in.skipLine();
    if (isBlankLine(line)) continue;
    out.text(reverseWords(line)).endLine();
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
  std::string line;
  while (!reversed.atEnd()) {
    const double z = reversed.readNumber();
    const double y = reversed.readNumber();
    const double x = reversed.readNumber();
    const std::string name = trimmedName(reversed.readLine());
    reversed.skipLine();
    line.clear();
    appendOrderedPoint(line, name, x, y, z);
    out.text(line).endLine();
  }
}

}  // namespace koordel
