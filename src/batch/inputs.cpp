#include "batch/inputs.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <utility>

#include "batch/platform.h"
#include "batch/report.h"
#include "formats/layout.h"
#include "formats/scan.h"
#include "files/stamp.h"
#include "model/outputs.h"

namespace koordel::batch {

namespace {

// "./a.txt" and "a.txt" are one file to the shell that expanded `*.txt`, and so are
// they here.
std::string normal(const std::string& name) { return std::filesystem::path(name).lexically_normal().string(); }

// The catalogue that the FILE `name` is an output of, as the warning names it: a FILE
// of the same run whose road writes `name`, or else such a catalogue beside it; none
// when `name` is a catalogue itself, however it is named.
std::optional<std::string> outputOf(const std::string& name, const std::vector<std::string>& files) {
  const std::vector<std::string> catalogues = model::cataloguesOf(normal(name));
  for (const std::string& c : catalogues)
    for (const std::string& f : files)
      if (f != "-" && normal(f) == c) return f;
  for (const std::string& c : catalogues)
    if (const std::optional<FileSeen> seen = seenAt(c); seen && seen->kind == FileKind::Regular) return c;
  return std::nullopt;
}

// Whether a road of `catalogue`, in either direction, writes `name`; else only an
// export makes a file of that name.
bool roadWrites(const std::string& name, const std::string& catalogue) {
  for (const model::Direction& d : model::directions()) {
    const std::vector<std::string> written = model::roadFiles(normal(catalogue), d);
    if (std::find(written.begin(), written.end(), normal(name)) != written.end()) return true;
  }
  return false;
}

struct Columns {
  const char* list;  // which list promises them
  int x, y, z;
};

constexpr Columns kOrdered{"an ordered list", kOrderedXWidth, kOrderedYWidth, kOrderedZWidth};
constexpr Columns kConverted{"a converted list", kConvertedXWidth, kConvertedYWidth, kConvertedZWidth};

// No writer writes a line near this long (a number is written whole, 3 decimals, at most
// some 320 bytes), so a longer one is judged without holding the rest of it.
constexpr std::size_t kLongestLine = 4096;
// The bytes that end a line or the text (CR, LF, Ctrl-Z) are all below this one.
constexpr auto kAfterEnds = static_cast<unsigned char>(kCtrlZ + 1);

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}


// A point line as the writers lay it out: the name field, then each number right-aligned
// in its width with blanks, or whole where it is wider, which leaves it no blank before.
bool inColumns(std::string_view line, const Columns& c) {
  if (line.size() < kNameField) return false;
  std::size_t at = kNameField;
  for (const int width : {c.x, c.y, c.z}) {
    std::size_t begin = at;
    while (begin < line.size() && line[begin] == ' ') ++begin;
    std::size_t end = begin;
    while (end < line.size() && static_cast<unsigned char>(line[end]) > kLastBlank) ++end;
    const std::size_t fieldEnd = at + static_cast<std::size_t>(width);
    if (end == begin || !(end == fieldEnd || (begin == at && end > fieldEnd))) return false;
    at = end;
  }
  return at == line.size();
}

class ShapeCheck {
 public:
  // False once a line does not fit: the rest need not be read.
  bool line(std::string_view text) {
    ++line_;
    if (line_ == 1) return countLine(text);
    if (inColumns(text, *columns_)) return true;
    misfit_ = Misfit{line_, std::string("not in the fixed columns of ") + columns_->list + " (name " +
                                std::to_string(kNameField) + ", X " + std::to_string(columns_->x) + ", Y " +
                                std::to_string(columns_->y) + ", Z " + std::to_string(columns_->z) +
                                "): " + quotedLine(text)};
    return false;
  }
  void tooLong() {
    ++line_;
    misfit_ = Misfit{line_, "a line of more than " + std::to_string(kLongestLine) +
                                " bytes, which no ordered or converted list has"};
  }
  std::optional<Misfit> misfit() const { return misfit_; }

 private:
  bool countLine(std::string_view text) {
    if (allDigits(text)) {
      columns_ = &kConverted;
      return true;
    }
    if (text.starts_with(kCountIndent) && allDigits(text.substr(kCountIndent.size()))) {
      columns_ = &kOrdered;
      return true;
    }
    misfit_ = Misfit{1, "the count line " + quotedLine(text) +
                            " is neither an ordered list's (five blanks, then the number) nor a converted list's "
                            "(the number alone)"};
    return false;
  }

  long line_ = 0;
  const Columns* columns_ = nullptr;
  std::optional<Misfit> misfit_;
};

}  // namespace

std::string quotedLine(std::string_view line) {
  constexpr std::size_t kShown = 60;
  std::string q = "\"";
  std::size_t n = 0;
  for (const char c : line) {
    if (n == kShown) {
      // Not in the middle of a UTF-8 sequence, which the message would garble.
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        q += "...";
        break;
      }
    } else {
      ++n;
    }
    const auto b = static_cast<unsigned char>(c);
    if (c == '\t') {
      q += "\\t";
    } else if (c == '"' || c == '\\') {
      q += '\\';
      q += c;
    } else if (b < 32 || b == 127) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      q += "\\x";
      q += kHex[b >> 4];
      q += kHex[b & 15];
    } else {
      q += c;
    }
  }
  return q + "\"";
}

std::vector<std::string> roadInputs(const std::vector<std::string>& files, bool skipOutputs, Progress& progress) {
  std::vector<std::string> kept;
  // The FILEs kept so far, by the file they lead to: one file under two names (a link,
  // or the same name twice) would be ordered twice, and its second backup would hold
  // the ordered list.
  std::vector<std::pair<FileStamp, const std::string*>> taken;
  for (const std::string& f : files) {
    if (f != "-") {
      if (const std::optional<std::string> catalogue = skipOutputs ? outputOf(f, files) : std::nullopt) {
        report(progress, "koordel-batch: skipping " + f + ": " + (roadWrites(f, *catalogue) ? "road writes it for " : "an export makes it of ") +
                             *catalogue + " (--no-skip takes it as a raw list)");
        continue;
      }
      if (const std::optional<FileStamp> stamp = stampOf(f)) {
        const auto same =
            std::find_if(taken.begin(), taken.end(), [&](const auto& t) { return t.first.sameFileAs(*stamp); });
        if (same != taken.end()) {
          report(progress, "koordel-batch: skipping " + f + ": the same file as " + *same->second);
          continue;
        }
        taken.emplace_back(*stamp, &f);
      }
    }
    kept.push_back(f);
  }
  return kept;
}

std::optional<Misfit> firstMisfit(ByteSource& list) {
  ShapeCheck check;
  std::string chunk(64 * 1024, '\0');
  std::string line;
  bool afterCR = false;  // an LF straight after a CR ends no second line
  for (;;) {
    const std::size_t got = list.read(chunk.data(), chunk.size());
    if (got == 0) break;
    const char* p = chunk.data();
    const char* const end = p + got;
    while (p != end) {
      // Line ends and Ctrl-Z are below 27; runs of other bytes go in one piece.
      const char* stop = detail::findBelow(p, end, kAfterEnds);
      while (stop != end && *stop != '\r' && *stop != '\n' && *stop != kCtrlZ)
        stop = detail::findBelow(stop + 1, end, kAfterEnds);
      if (stop != p) {
        afterCR = false;
        const auto n = static_cast<std::size_t>(stop - p);
        if (line.size() + n > kLongestLine) {
          check.tooLong();
          return check.misfit();
        }
        line.append(p, n);
        p = stop;
        continue;
      }
      const char c = *p++;
      if (c == kCtrlZ) {
        // The text ends here for every reader.
        if (!line.empty() && !check.line(line)) return check.misfit();
        return std::nullopt;
      }
      if (c == '\n' && afterCR) {
        afterCR = false;
        continue;
      }
      afterCR = c == '\r';
      if (!check.line(line)) return check.misfit();
      line.clear();
    }
  }
  // A last line without its line end is a line all the same.
  if (!line.empty() && !check.line(line)) return check.misfit();
  return std::nullopt;
}

}  // namespace koordel::batch
