#include "batch/problems.h"

#include "formats/code_page.h"
#include "files/descriptor.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "formats/layout.h"
#include "formats/numbers.h"
#include "formats/pane_filter.h"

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
#ifdef EDQUOT
    case EDQUOT:
#endif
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
  if (const auto* refused = dynamic_cast<const RefusedFile*>(&f);
      refused && refused->why() == RefusedFile::Why::NotAFile && f.kind() == FailureKind::UnableToCreate)
    return "it is not a regular file";
  if (const auto* tooLong = dynamic_cast<const NameTooLong*>(&f)) return nameTooLongWords(*tooLong);
  switch (f.kind()) {
    case FailureKind::FileNotFound:
      return "no such file";
    case FailureKind::InvalidFilename:
      return "no such folder";
    case FailureKind::AccessDenied:
      return "permission denied";
    case FailureKind::TooManyOpenFiles:
      return "too many open files";
    case FailureKind::DiskFull:
      return "no space left on the device";
    case FailureKind::InvalidInput:
      return "Invalid input";
    case FailureKind::UnableToOpen:
      return "it cannot be opened";
    case FailureKind::UnableToCreate:
      return "it cannot be created";
    case FailureKind::UnableToWrite:
      return "it cannot be written";
    case FailureKind::ChangedWhileRead:
      return "changed while it was read";
    case FailureKind::Unknown:
      break;
  }
  return f.systemError() != 0 ? systemWords(f.systemError()) : std::string("it failed for a reason not known");
}

std::string nameTooLongWords(const NameTooLong& e) {
#ifdef _WIN32
  // Windows counts UTF-16 characters, and its limit is on the full path.
  const std::string unit = " characters", whole = "the full path", system = "Windows";
#else
  const std::string unit = " bytes", whole = "the path", system = "the system";
#endif
  const std::string size = "(" + std::to_string(e.length()) + unit + "; ";
  if (e.part().empty())
    return whole + " is too long " + size + system + " takes at most " + std::to_string(e.limit()) + ")";
  const std::string& path = e.path();
  const bool last = path.size() >= e.part().size() && path.compare(path.size() - e.part().size(), std::string::npos, e.part()) == 0;
  const std::string what = last ? "the name" : "the folder name \"" + e.part() + "\"";
  return what + " is too long " + size + "the file system takes at most " + std::to_string(e.limit()) + ")";
}

namespace {

// A token as a message quotes it: long ones cut, so that one bad line stays one line,
// and bytes that are not UTF-8 shown as the window's pane shows them.
std::string quoted(const std::string& token) {
  constexpr std::size_t kShown = 40;
  const std::string shown = readableUtf8(token.size() <= kShown ? token : token.substr(0, kShown) + "...");
  return "\"" + shown + "\"";
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The token up to where reading stopped: what read as the start of a number.
std::string_view readPart(const InvalidInput& e) {
  return std::string_view(e.token()).substr(0, std::min(e.stoppedAt(), e.token().size()));
}

// The byte where reading stopped, 0 when the token ended first.
char stopByte(const InvalidInput& e) { return e.stoppedAt() < e.token().size() ? e.token()[e.stoppedAt()] : '\0'; }

// Only a sign and digits read so far: the place where a decimal point may stand.
bool onlyWholeDigitsBefore(std::string_view part) {
  if (!part.empty() && (part.front() == '+' || part.front() == '-')) part.remove_prefix(1);
  return std::all_of(part.begin(), part.end(), isDigit);
}

// Reading stopped at a comma where a point would have been taken, next to a digit.
bool commaForPoint(const InvalidInput& e) {
  if (stopByte(e) != ',') return false;
  const std::string_view part = readPart(e);
  const bool digitBefore = !part.empty() && isDigit(part.back());
  const bool digitAfter = e.stoppedAt() + 1 < e.token().size() && isDigit(e.token()[e.stoppedAt() + 1]);
  return onlyWholeDigitsBefore(part) && (digitBefore || digitAfter);
}

// The count is the one token read as a whole number: a token that does not read there,
// yet reads as a number, can only be the count.
bool countNotWhole(const InvalidInput& e) { return readNumberToken(e.token()).error == NumberError::None; }

// A number written wider than its column runs into the one before it: reading stops at
// the second point, or at the sign of the second number, after a number with a point.
bool runTogether(const InvalidInput& e) {
  const char c = stopByte(e);
  return e.why() == NumberError::BadCharacter && (c == '.' || c == '-' || c == '+') &&
         readPart(e).find('.') != std::string_view::npos;
}

}  // namespace

std::string whatWasWrong(const InvalidInput& e, ListKind kind) {
  const std::string& t = e.token();
  const std::string layout = kind == ListKind::Raw
                                ? "the last three words of a point line are the numbers X Y Z"
                                : "a point line is the name field in columns 1-" + std::to_string(kNameField) +
                                      ", then the numbers X Y Z";
  const std::string_view part = readPart(e);
  std::string reason;
  if (e.why() == NumberError::NothingLeft) {
    reason = "nothing left to read where a number should be (" + layout + ")";
  } else if (commaForPoint(e)) {
    reason = "invalid number " + quoted(t) + " (the decimal separator is a point)";
  } else if (countNotWhole(e)) {
    reason = "invalid count " + quoted(t) + " (the first line holds the number of points, a whole number)";
  } else if (std::any_of(part.begin(), part.end(), isDigit)) {
    // It began like a number.
    reason = "invalid number " + quoted(t) +
             (kind != ListKind::Raw && runTogether(e) ? " (numbers too wide for their columns run together)"
                                                      : std::string());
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
    if (std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) <= kLastBlank; })) continue;
    last = at;
    if (++seen == k) break;
  }
  return last;
}

}  // namespace koordel::batch
