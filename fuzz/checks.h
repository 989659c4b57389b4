#pragma once
// What the fuzz targets hold the core to besides not crashing: failures on text in
// memory are invalid input with a reason that fits their token, written text is CR LF
// lines, and a broken property stops the run at once with a message and the offending
// bytes as a C string, ready to become a regression test.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "files/failure.h"
#include "formats/numbers.h"

namespace koordel::fuzz {

// `bytes` as a C string literal. Octal escapes, so that no following digit or letter
// can be taken into the escape.
inline std::string cString(std::string_view bytes) {
  std::string out = "\"";
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 32 || c >= 127) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\%03o", c);
      out += esc;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// The input of the run in progress, shown with every violation.
inline std::string_view& currentInput() {
  static std::string_view input;
  return input;
}

[[noreturn]] inline void violated(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "\n==== property violated: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) std::fprintf(stderr, "     detail: %s\n", cString(detail).c_str());
  std::fprintf(stderr, "     input:  %s\n", cString(currentInput()).c_str());
  std::fflush(stderr);
  std::abort();
}

inline void expectEqual(std::string_view what, std::string_view got, std::string_view want) {
  if (got == want) return;
  std::fprintf(stderr, "\n     got:    %s\n     wanted: %s\n", cString(got).c_str(), cString(want).c_str());
  violated(what);
}

// Text in memory has no file to miss or to lack rights on: a token that does not read is
// the one way to fail, and it says why and where reading stopped in a way that reading
// the token alone says again.
inline void requireInMemoryFailure(const Failure& f) {
  if (f.kind() != FailureKind::InvalidInput)
    violated("a failure on text in memory other than invalid input", f.what());
  if (!f.path().empty() || f.systemError() != 0) violated("invalid input with a file or a system error", f.what());
  const auto* e = dynamic_cast<const InvalidInput*>(&f);
  if (!e) violated("invalid input that is no InvalidInput", f.what());
  if (e->why() == NumberError::None) violated("invalid input that says nothing was wrong", f.what());
  if (e->stoppedAt() > e->token().size()) violated("invalid input that stopped past its token", f.what());
  if (e->why() == NumberError::NothingLeft) {
    if (!e->token().empty()) violated("nothing left to read, yet a token", e->token());
    return;
  }
  const NumberRead asNumber = readNumberToken(e->token());
  const WholeNumberRead asWhole = readWholeNumberToken(e->token());
  const bool number = asNumber.error == e->why() && asNumber.stoppedAt == e->stoppedAt();
  const bool whole = asWhole.error == e->why() && asWhole.stoppedAt == e->stoppedAt();
  if (!number && !whole) violated("invalid input whose reason is not what reading its token gives", f.what());
}

// Runs `action`; false when it fails with an allowed failure. Anything else thrown is a
// violation.
template <class Action>
bool succeeds(Action&& action) {
  try {
    action();
    return true;
  } catch (const Failure& f) {
    requireInMemoryFailure(f);
    return false;
  } catch (const std::exception& e) {
    violated("an exception that is no Failure", e.what());
  }
}

// The lines of written text; every line, the last included, must end with CR LF and no
// CR or LF may stand alone.
inline std::vector<std::string_view> crlfLines(std::string_view text, std::string_view what) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos || text.substr(end, 2) != "\r\n")
      violated(std::string(what) + ": a line that does not end with CR LF", text.substr(at));
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace koordel::fuzz
