// The text reader under a sequence of operations chosen by the input, run side by side
// on the reader over the whole text, on a reader fed in small pieces (so that refills
// fall everywhere) and on the model of the reading rules: every result, every failure
// and the line number must agree. Every number read goes through the number checks,
// and so do doubles taken as raw bits from the input.
//
// Input: operations, a NUL byte, then the text. Without a NUL the whole input is the
// text, and the reading patterns of the list reader, of ordering's last pass and of its
// line copy run over it.
//   E at end     L read line      F read name field    N read number
//   W read whole number           S skip line          D the next 8 bytes as a double
// Other bytes stand for one of E L F N W S.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "checks.h"
#include "model.h"
#include "files/failure.h"
#include "formats/numbers.h"
#include "formats/text_reader.h"

namespace koordel::fuzz {
namespace {

class PieceSource : public ByteSource {
 public:
  PieceSource(std::string_view bytes, std::string_view sizes) : bytes_(bytes), sizes_(sizes) {}
  std::size_t read(char* buf, std::size_t n) override {
    std::size_t piece = 1;
    if (!sizes_.empty()) piece += static_cast<unsigned char>(sizes_[next_++ % sizes_.size()]) % 7;
    const std::size_t take = std::min({n, piece, bytes_.size() - at_});
    std::memcpy(buf, bytes_.data() + at_, take);
    at_ += take;
    return take;
  }

 private:
  std::string bytes_;
  std::string sizes_;
  std::size_t at_ = 0;
  std::size_t next_ = 0;
};

// The outcome of one read on one side.
struct Outcome {
  bool ok = true;
  std::string text;  // a line or a name field, or the number's bits
  long line = 0;     // failures: the line of the token
  std::string token;
};

template <class Read>
Outcome onReader(Read&& read) {
  Outcome o;
  try {
    o.text = read();
  } catch (const InvalidInput& e) {
    requireInMemoryFailure(e);
    o = Outcome{false, "", e.line(), e.token()};
  } catch (const Failure& e) {
    requireInMemoryFailure(e);
    violated("invalid input that is no InvalidInput", e.what());
  }
  return o;
}

template <class Read>
Outcome onModel(Read&& read) {
  Outcome o;
  try {
    o.text = read();
  } catch (const ModelInvalid& e) {
    o = Outcome{false, "", e.line, e.token};
  }
  return o;
}

void expectSame(char op, const Outcome& got, const Outcome& want, const char* reader) {
  const std::string what = std::string("op ") + op + " on the " + reader + " reader";
  if (got.ok != want.ok) violated(what + (got.ok ? ": reads where the rules fail" : ": fails where the rules read"), want.token);
  if (!got.ok) {
    expectEqual(what + ": token of the failure", got.token, want.token);
    if (got.line != want.line) violated(what + ": line of the failure", want.token);
  } else {
    expectEqual(what + ": result", got.text, want.text);
  }
}

std::string bitsOf(double v) {
  std::string s(sizeof v, '\0');
  std::memcpy(s.data(), &v, sizeof v);
  return s;
}

std::string wholeText(std::int32_t n) { return std::to_string(n); }

// The exact expansion behind checkFixed3 is slow, and the reading patterns meet the same
// numbers over and over: each value is checked once per input.
using Checked = std::unordered_set<std::uint64_t>;

void checkFixed3Once(Checked& checked, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  if (checked.insert(bits).second) checkFixed3(v);
}

void run(Checked& checked, std::string_view text, std::string_view prefix, std::string_view loop, std::string_view sizes) {
  TextReader whole = TextReader::fromString(text);
  TextReader pieces(std::make_unique<PieceSource>(text, sizes));
  ModelReader model(text);
  const std::size_t maxSteps = std::min<std::size_t>(20000, 4 * text.size() + 256);

  std::size_t steps = 0;
  auto step = [&](std::string_view program, std::size_t& i) {
    const auto b = static_cast<unsigned char>(program[i++]);
    static constexpr char kOps[] = "ELFNWS";
    const char op = std::strchr("ELFNWSD", b) && b ? static_cast<char>(b) : kOps[b % 6];
    Outcome want;
    switch (op) {
      case 'E': {
        want.text = model.atEnd() ? "1" : "0";
        expectSame(op, Outcome{true, whole.atEnd() ? "1" : "0", 0, ""}, want, "whole");
        expectSame(op, Outcome{true, pieces.atEnd() ? "1" : "0", 0, ""}, want, "pieced");
        break;
      }
      case 'L': {
        want = onModel([&] { return model.readLine(); });
        expectSame(op, onReader([&] { return whole.readLine(); }), want, "whole");
        expectSame(op, onReader([&] { return pieces.readLine(); }), want, "pieced");
        // A line is a number text with blanks in front too, as the parser sees it.
        checkParsedNumber(want.text, parseNumber(want.text));
        checkWholeNumber(want.text);
        break;
      }
      case 'F': {
        want = onModel([&] { return model.readNameField(); });
        expectSame(op, onReader([&] { return whole.readNameField(); }), want, "whole");
        expectSame(op, onReader([&] { return pieces.readNameField(); }), want, "pieced");
        break;
      }
      case 'N': {
        want = onModel([&] { return bitsOf(model.readNumber()); });
        expectSame(op, onReader([&] { return bitsOf(whole.readNumber()); }), want, "whole");
        expectSame(op, onReader([&] { return bitsOf(pieces.readNumber()); }), want, "pieced");
        if (want.ok) {
          double v;
          std::memcpy(&v, want.text.data(), sizeof v);
          if (!model.lastToken().empty()) checkParsedNumber(model.lastToken(), v);
          checkFixed3Once(checked, v);
        } else {
          checkParsedNumber(want.token, parseNumber(want.token));
        }
        break;
      }
      case 'W': {
        want = onModel([&] { return wholeText(model.readWholeNumber()); });
        expectSame(op, onReader([&] { return wholeText(whole.readWholeNumber()); }), want, "whole");
        expectSame(op, onReader([&] { return wholeText(pieces.readWholeNumber()); }), want, "pieced");
        if (!want.ok) checkWholeNumber(want.token);
        break;
      }
      case 'S': {
        model.skipLine();
        whole.skipLine();
        pieces.skipLine();
        break;
      }
      case 'D': {
        char bytes[sizeof(double)] = {};
        for (std::size_t k = 0; k < sizeof bytes && i < program.size(); ++k) bytes[k] = program[i++];
        double v;
        std::memcpy(&v, bytes, sizeof v);
        checkFixed3Once(checked, v);
        break;
      }
    }
    if (whole.line() != model.line() || pieces.line() != model.line())
      violated(std::string("line number after op ") + op + ": " + std::to_string(whole.line()) + " and " +
               std::to_string(pieces.line()) + ", the rules give " + std::to_string(model.line()));
    ++steps;
  };

  for (std::size_t i = 0; i < prefix.size() && steps < maxSteps;) step(prefix, i);
  if (loop.empty()) return;
  for (bool first = true; steps < maxSteps && (first || !model.atEnd()); first = false)
    for (std::size_t i = 0; i < loop.size() && steps < maxSteps;) step(loop, i);
}

}  // namespace
}  // namespace koordel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace koordel::fuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  currentInput() = input;
  Checked checked;
  const std::size_t nul = input.find('\0');
  if (nul != std::string_view::npos) {
    const std::string_view ops = input.substr(0, nul);
    run(checked, input.substr(nul + 1), "", ops, ops);
  } else {
    run(checked, input, "WS", "FNNNS", input);  // the list reader
    run(checked, input, "LS", "NNNLS", input);  // ordering's fixed-column pass
    run(checked, input, "", "LS", input);       // ordering's line copy
  }
  return 0;
}
