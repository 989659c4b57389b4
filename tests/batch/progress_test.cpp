// The progress line and the summary of a road, on a terminal of the test's own whose
// clock the test moves: what they say, when they appear, and that they fit.
#include "batch/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using koordel::batch::Progress;
using koordel::batch::Terminal;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// What the terminal was sent, its width and its time, held by the test.
struct Screen {
  std::string sent;
  unsigned columns = 0;
  Terminal::Clock::time_point now{};

  // The line as it stands: the text after the last carriage return, without the erasure.
  std::string line() const {
    const std::size_t cr = sent.rfind('\r');
    std::string last = cr == std::string::npos ? sent : sent.substr(cr + 1);
    if (last.ends_with("\x1b[K")) last.resize(last.size() - 3);
    return last;
  }
};

class FakeTerminal : public Terminal {
 public:
  explicit FakeTerminal(Screen& screen) : screen_(screen) {}
  void put(std::string_view text) override { screen_.sent += text; }
  unsigned columns() override { return screen_.columns; }
  Clock::time_point now() override { return screen_.now; }

 private:
  Screen& screen_;
};

class ProgressLine : public testing::Test {
 protected:
  // Moves the clock to `at` after the start, then counts `bytes`.
  void at(milliseconds when, std::uint64_t bytes) {
    screen_.now = Terminal::Clock::time_point{} + when;
    progress_.advance(bytes);
  }
  Screen screen_;
  Progress progress_{std::make_unique<FakeTerminal>(screen_)};
};

TEST_F(ProgressLine, ShowsTheShareOfAllTheFilesAndTheTimeLeft) {
  progress_.plan(300 * kMiB, 3);
  progress_.begin("a.txt");
  progress_.expect(100 * kMiB, 2);
  progress_.step("ordering");
  // Short work shows nothing.
  at(milliseconds(500), 50 * kMiB);
  EXPECT_EQ(screen_.sent, "");
  // A quarter of the first file's work: a twelfth of the whole.
  at(milliseconds(1000), 0);
  EXPECT_EQ(screen_.line(), "koordel-batch: a.txt (1 of 3): ordering; 8% of 300 MB done");
  // Not redrawn more often than a few times a second.
  const std::string before = screen_.sent;
  at(milliseconds(1050), 50 * kMiB);
  EXPECT_EQ(screen_.sent, before);
  // Half the first file after 20 s: a sixth of the whole, 100 s to go.
  at(seconds(20), 0);
  EXPECT_EQ(screen_.line(), "koordel-batch: a.txt (1 of 3): ordering; 16% of 300 MB done, about 2 min left");
  // A new step shows at once.
  progress_.step("converting");
  EXPECT_EQ(screen_.line(), "koordel-batch: a.txt (1 of 3): converting; 16% of 300 MB done, about 2 min left");

  // The second file starts where the first one ends, whatever its work came to.
  screen_.now = Terminal::Clock::time_point{} + seconds(40);
  progress_.begin("b.txt");
  EXPECT_EQ(screen_.line(), "");  // taken away for the next file
  progress_.expect(100 * kMiB, 2);
  progress_.step("ordering");
  at(seconds(40) + milliseconds(300), 100 * kMiB);
  EXPECT_EQ(screen_.line(), "");  // the delay starts again
  at(seconds(60), 0);
  // (100 + 50) of 300 MB in 60 s.
  EXPECT_EQ(screen_.line(), "koordel-batch: b.txt (2 of 3): ordering; 50% of 300 MB done, about 1 min left");
}

TEST_F(ProgressLine, StaysBelowTheWholeAndNeverGoesBack) {
  progress_.begin("a.txt");
  progress_.expect(10 * kMiB, 2);
  progress_.step("ordering");
  // The work reads more than it was thought to.
  at(seconds(1), 30 * kMiB);
  EXPECT_EQ(screen_.line(), "koordel-batch: a.txt: ordering; 99% of 10 MB done");
  at(milliseconds(1500), 10 * kMiB);
  EXPECT_EQ(screen_.line(), "koordel-batch: a.txt: ordering; 99% of 10 MB done");
  // Without a plan of the whole run, each file is a whole of its own.
  progress_.begin("b.txt");
  progress_.expect(10 * kMiB, 2);
  // A quarter of it in 5 s since it began.
  at(milliseconds(6500), 5 * kMiB);
  EXPECT_EQ(screen_.line(), "koordel-batch: b.txt: 25% of 10 MB done, about 15 s left");
}

TEST_F(ProgressLine, ALineOfUnknownLengthShowsWhatHasPassed) {
  progress_.begin("(standard input)");
  progress_.step("reading");
  at(seconds(1), 12 * kMiB + 5);
  EXPECT_EQ(screen_.line(), "koordel-batch: (standard input): reading 12 MB");
  // Once it is in the scratch folder, its length is known.
  progress_.expect(40 * kMiB, 2);
  progress_.step("ordering");
  EXPECT_EQ(screen_.line(), "koordel-batch: (standard input): ordering; 0% of 40 MB done");
  at(milliseconds(1900), 20 * kMiB);
  EXPECT_EQ(screen_.line(), "koordel-batch: (standard input): ordering; 25% of 40 MB done");
}

// A line that wraps could not be taken back: a long name loses its start, and what
// still does not fit, its end. Code points count, not bytes.
TEST_F(ProgressLine, FitsTheTerminal) {
  const struct {
    unsigned columns;
    std::string item;
    std::string line;
  } rows[] = {
      {80, "a.txt", "koordel-batch: a.txt: ordering; 50% of 10 MB done"},
      {50, "a.txt", "koordel-batch: a.txt: ordering; 50% of 10 MB done"},  // one column to spare
      {49, "a.txt", "koordel-batch: a.txt: ordering; 50% of 10 MB don"},
      {60, "/srv/survey/2024/summer/каталог.txt", "koordel-batch: .../каталог.txt: ordering; 50% of 10 MB done"},
      // A name too long to keep more than its last letters.
      {50, "data/2024/каталог.txt", "koordel-batch: ...алог.txt: ordering; 50% of 10 M"},
  };
  for (const auto& r : rows) {
    Screen screen;
    screen.columns = r.columns;
    Progress progress(std::make_unique<FakeTerminal>(screen));
    progress.begin(r.item);
    progress.expect(10 * kMiB, 1);
    progress.step("ordering");
    screen.now += seconds(1);
    progress.advance(5 * kMiB);
    EXPECT_EQ(screen.line(), r.line) << r.columns << " " << r.item;
  }
}

TEST_F(ProgressLine, AMessageTakesTheLinesPlace) {
  progress_.begin("a.txt");
  progress_.expect(10 * kMiB, 1);
  at(seconds(1), kMiB);
  ASSERT_NE(screen_.line(), "");
  progress_.clear();
  EXPECT_TRUE(screen_.sent.ends_with("\r\x1b[K"));
  const std::string before = screen_.sent;
  progress_.clear();  // nothing to take away
  EXPECT_EQ(screen_.sent, before);
}

TEST(ProgressQuiet, WithoutATerminalNothingIsDrawnOrSummed) {
  Progress progress;
  progress.begin("a.txt");
  progress.expect(10 * kMiB, 1);
  progress.advance(5 * kMiB);
  progress.wrote("a.txt", 8, 4);
  testing::internal::CaptureStderr();
  progress.summarize();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ProgressLine, TheRoadsSummaryIsALinePerFile) {
  progress_.begin("a.txt");
  progress_.expect(10 * kMiB, 1);
  at(seconds(1), kMiB);
  progress_.wrote("a.txt", 8, 1000000);
  progress_.wrote("b.txt", 7, 1);
  progress_.wrote("empty.txt", 8, 0);
  const std::size_t from = screen_.sent.size();
  progress_.summarize();
  // The line goes first.
  EXPECT_EQ(screen_.sent.substr(from),
            "\r\x1b[Ka.txt: 8 files, 1,000,000 points\nb.txt: 7 files, 1 point\nempty.txt: 8 files, 0 points\n");
}

TEST(ProgressTexts, TimeLeft) {
  const struct {
    long long seconds;
    const char* text;
  } rows[] = {
      {0, "a few seconds left"},       {9, "a few seconds left"},     {10, "about 10 s left"},
      {11, "about 15 s left"},         {57, "about 60 s left"},       {58, "about 1 min left"},
      {89, "about 1 min left"},        {90, "about 2 min left"},      {3569, "about 59 min left"},
      {3570, "about 1 h left"},        {3600 + 29 * 60, "about 1 h 29 min left"},
      {26 * 3600 + 60, "about 26 h 1 min left"},
  };
  for (const auto& r : rows) EXPECT_EQ(koordel::batch::timeLeft(seconds(r.seconds)), r.text) << r.seconds;
}

TEST(ProgressTexts, ThousandsAreGrouped) {
  const struct {
    std::uint64_t n;
    const char* text;
  } rows[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {548123, "548,123"}, {1000000, "1,000,000"},
              {18446744073709551615u, "18,446,744,073,709,551,615"}};
  for (const auto& r : rows) EXPECT_EQ(koordel::batch::grouped(r.n), r.text);
}

}  // namespace
