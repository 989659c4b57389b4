#include "batch/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "batch/platform.h"

namespace koordel::batch {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Work shorter than this shows nothing; after it the line is redrawn at most this often.
constexpr auto kDelay = milliseconds(700);
constexpr auto kRedraw = milliseconds(100);
// Before this much of the run, an estimate of the time left would be a guess.
constexpr auto kFirstEstimate = seconds(2);
// The estimates of the work fall short now and then: the line stays below 100% until
// the work is done.
constexpr double kMostShown = 0.99;

class StandardError : public Terminal {
 public:
  void put(std::string_view s) override {
    for (std::size_t at = 0; at < s.size();) {
      // Windows' write takes an unsigned count; a progress line is far shorter.
      const auto chunk = static_cast<unsigned>(std::min<std::size_t>(s.size() - at, 1u << 20));
      const auto n = ::write(2, s.data() + at, chunk);
      if (n <= 0) return;  // a progress line is not worth a failure
      at += static_cast<std::size_t>(n);
    }
  }
  unsigned columns() override { return columnsOf(2); }
  Clock::time_point now() override { return Clock::now(); }
};

bool startsCodePoint(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// The columns that UTF-8 text takes, one a code point.
std::size_t widthOf(std::string_view s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), startsCodePoint));
}

// The first `n` code points of `s`, or the last.
std::string_view headOf(std::string_view s, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < s.size(); ++at)
    if (startsCodePoint(s[at]) && seen++ == n) break;
  return s.substr(0, at);
}
std::string_view tailOf(std::string_view s, std::size_t n) {
  const std::size_t w = widthOf(s);
  return s.substr(headOf(s, w > n ? w - n : 0).size());
}

std::string megabytes(std::uint64_t bytes) { return grouped((bytes + (1u << 20) - 1) >> 20) + " MB"; }

}  // namespace

std::string grouped(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string timeLeft(seconds left) {
  const long long s = left.count();
  if (s < 10) return "a few seconds left";
  // Finer than the estimate is good for would only flicker.
  if (s < 58) return "about " + std::to_string((s + 4) / 5 * 5) + " s left";
  const long long minutes = (s + 30) / 60;
  if (minutes < 60) return "about " + std::to_string(minutes) + " min left";
  const std::string hours = "about " + std::to_string(minutes / 60) + " h";
  return minutes % 60 == 0 ? hours + " left" : hours + " " + std::to_string(minutes % 60) + " min left";
}

std::unique_ptr<Terminal> terminalOnStandardError() {
  if (!isTerminal(2)) return nullptr;
  return std::make_unique<StandardError>();
}

Progress::Progress(std::unique_ptr<Terminal> terminal) : terminal_(std::move(terminal)) {}

Progress::~Progress() { clear(); }

void Progress::plan(std::uint64_t bytes, std::size_t files) {
  const std::lock_guard<std::mutex> hold(lock_);
  whole_ = bytes;
  files_ = files;
}

void Progress::begin(std::string item) {
  const std::lock_guard<std::mutex> hold(lock_);
  clearLine();
  const Clock::time_point now = terminal_ ? terminal_->now() : Clock::time_point{};
  if (!running_) started_ = now;
  running_ = true;
  before_ += size_;
  size_ = 0;
  work_ = 0;
  done_ = 0;
  ++file_;
  item_ = std::move(item);
  what_.clear();
  begun_ = now;
  if (whole_ == 0) percentShown_ = 0;  // each file is a whole of its own
}

void Progress::expect(std::uint64_t size, unsigned reads) {
  const std::lock_guard<std::mutex> hold(lock_);
  size_ = size;
  work_ = std::max<std::uint64_t>(1, size * reads);
  done_ = 0;
}

void Progress::step(std::string what) {
  const std::lock_guard<std::mutex> hold(lock_);
  what_ = std::move(what);
  if (shown_) draw(terminal_->now());
}

void Progress::advance(std::uint64_t bytes) {
  done_ += bytes;
  if (!terminal_) return;
  // One thread draws at a time; the others go on with their work.
  const std::unique_lock<std::mutex> hold(lock_, std::try_to_lock);
  if (!hold) return;
  const Clock::time_point now = terminal_->now();
  if (!running_ || now - begun_ < kDelay || (shown_ && now - drawn_ < kRedraw)) return;
  drawn_ = now;
  draw(now);
}

double Progress::doneShare() const {
  if (work_ == 0 || (whole_ == 0 && size_ == 0)) return -1;
  const double file = std::min(static_cast<double>(done_) / static_cast<double>(work_), kMostShown);
  if (whole_ == 0) return file;
  return std::min((static_cast<double>(before_) + static_cast<double>(size_) * file) / static_cast<double>(whole_),
                  kMostShown);
}

void Progress::draw(Clock::time_point now) {
  if (!terminal_) return;
  std::string amount;
  if (const double share = doneShare(); share < 0) {
    // Neither the whole nor the file's size is known (a pipe): what has passed.
    amount = " " + grouped(done_ >> 20) + " MB";
  } else {
    percentShown_ = std::max(percentShown_, static_cast<int>(share * 100));
    amount = std::string(what_.empty() ? "" : ";") + " " + std::to_string(percentShown_) + "% of " +
             megabytes(whole_ > 0 ? whole_ : size_) + " done";
    // Without a plan, the share is the file's own.
    const auto elapsed = std::chrono::duration<double>(now - (whole_ > 0 ? started_ : begun_));
    if (elapsed >= kFirstEstimate && share > 0)
      amount += ", " + timeLeft(seconds(std::llround(elapsed.count() * (1 - share) / share)));
  }
  const std::string of = files_ > 1 ? " (" + std::to_string(file_) + " of " + std::to_string(files_) + ")" : "";
  const auto lineWith = [&](std::string_view item) {
    return "koordel-batch: " + std::string(item) + of + (what_.empty() ? ":" : ": " + what_) + amount;
  };
  std::string text = lineWith(item_);
  // A line wider than the terminal would wrap, and the next one could not take its
  // place: the start of a long name goes, down to its last few letters, then the end of
  // what still does not fit.
  if (const std::size_t columns = terminal_->columns(); columns > 1 && widthOf(text) >= columns) {
    constexpr std::size_t kKept = 8;
    const std::size_t over = widthOf(text) - (columns - 1);
    const std::size_t item = widthOf(item_);
    const std::size_t kept = std::max(kKept, item > over + 3 ? item - over - 3 : 0);
    if (item > kept + 3) text = lineWith("..." + std::string(tailOf(item_, kept)));
    text = std::string(headOf(text, columns - 1));
  }
  // Back to the start of the line, the text, and the rest of the old line erased.
  terminal_->put("\r" + text + "\x1b[K");
  shown_ = true;
}

void Progress::clear() {
  const std::lock_guard<std::mutex> hold(lock_);
  clearLine();
}

void Progress::clearLine() {
  if (!shown_) return;
  terminal_->put("\r\x1b[K");
  shown_ = false;
}

void Progress::print(std::string_view text, std::FILE* to) {
  const std::lock_guard<std::mutex> hold(lock_);
  clearLine();
  std::fwrite(text.data(), 1, text.size(), to);
  std::fflush(to);
}

void Progress::wrote(const std::string& item, std::size_t files, std::int64_t points) {
  const std::lock_guard<std::mutex> hold(lock_);
  const auto n = static_cast<std::uint64_t>(std::max<std::int64_t>(points, 0));
  summary_.push_back(item + ": " + grouped(files) + (files == 1 ? " file, " : " files, ") + grouped(n) +
                     (n == 1 ? " point" : " points"));
}

void Progress::summarize() {
  const std::lock_guard<std::mutex> hold(lock_);
  if (terminal_) {
    clearLine();
    for (const std::string& line : summary_) terminal_->put(line + "\n");
  }
  summary_.clear();
}

}  // namespace koordel::batch
