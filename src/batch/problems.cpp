#include "batch/problems.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "pointlist/files.h"
#include "pointlist/numbers.h"

namespace koordel::batch {

std::string systemWords(int err) {
  switch (err) {
    case ENOENT:
      return "no such file";
    case ENOTDIR:
      return "a part of its path is not a folder";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EISDIR:
      return "it is a folder";
    case ENOSPC:
    case EDQUOT:
      return "no space left on the device";
    case EROFS:
      return "the file system is read-only";
    case EMFILE:
    case ENFILE:
      return "too many open files";
    case ENAMETOOLONG:
      return "the name is too long";
    case ELOOP:
      return "too many symbolic links";
    case EPIPE:
      return "the reading end of the pipe is closed";
    case EIO:
      return "input/output error";
    default: {
      std::string text = std::strerror(err);
      if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
      return text;
    }
  }
}

std::string failureWords(const Failure& f) {
  const std::string m = f.what();
  const auto startsWith = [&m](const char* s) { return m.rfind(s, 0) == 0; };
  if (m == msg::kFileNotFound) return "no such file";
  if (m == msg::kInvalidFilename) return "no such folder";
  if (m == msg::kAccessDenied) return "permission denied";
  if (m == msg::kTooManyOpenFiles) return "too many open files";
  if (m == msg::kDiskFull) return "no space left on the device";
  if (startsWith("Unable to open file")) return "it cannot be opened";
  if (startsWith("Unable to create file")) return "it cannot be created";
  if (startsWith("Unable to write to file")) return "it cannot be written";
  return m;
}

namespace {

// A token as a message quotes it: long ones cut, so that one bad line stays one line,
// and bytes that are not UTF-8 shown as the window's pane shows them.
std::string quoted(const std::string& token) {
  constexpr std::size_t kShown = 40;
  const std::string shown = throughPane(token.size() <= kShown ? token : token.substr(0, kShown) + "...");
  return "\"" + shown + "\"";
}

// A token that begins like a number: a digit, or a sign or point before one.
bool looksLikeANumber(const std::string& t) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (i < t.size() && t[i] == '.') ++i;
  return i < t.size() && digit(t[i]);
}

bool hasCommaForPoint(std::string t) {
  if (t.find(',') == std::string::npos) return false;
  std::replace(t.begin(), t.end(), ',', '.');
  return parseNumber(t).has_value();
}

}  // namespace

std::string whatWasWrong(const InvalidInput& e, ListKind kind) {
  const std::string& t = e.token();
  const char* layout = kind == ListKind::Raw
                           ? "the last three words of a point line are the numbers X Y Z"
                           : "a point line is the name field in columns 1-8, then the numbers X Y Z";
  std::string reason;
  if (t.empty()) {
    reason = std::string("nothing left to read where a number should be (") + layout + ")";
  } else if (hasCommaForPoint(t)) {
    reason = "invalid number " + quoted(t) + " (the decimal separator is a point)";
  } else if (parseNumber(t)) {
    // Only the count is read as a whole number; every other place takes this token.
    reason = "invalid count " + quoted(t) + " (the first line holds the number of points, a whole number)";
  } else if (looksLikeANumber(t)) {
    const bool runTogether = std::count(t.begin(), t.end(), '.') > 1 && kind != ListKind::Raw;
    reason = "invalid number " + quoted(t) +
             (runTogether ? " (numbers too wide for their columns run together)" : std::string());
  } else {
    reason = quoted(t) + " where a number should be (" + layout + ")";
  }
  switch (kind) {
    case ListKind::Ordered:
      return "in the ordered list made of it, " + reason;
    case ListKind::Converted:
      return "in the converted list made of it, " + reason;
    default:
      return reason;
  }
}

long rawLineOfPoint(TextReader& raw, long k) {
  // Read as ordering reads it, so that lone CRs, LFs and a Ctrl-Z count the same.
  raw.readLine();
  raw.skipLine();
  long last = 1;
  for (long seen = 0; !raw.atEnd();) {
    const long at = raw.line();
    const std::string line = raw.readLine();
    raw.skipLine();
    if (std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; })) continue;
    last = at;
    if (++seen == k) break;
  }
  return last;
}

}  // namespace koordel::batch
