#pragma once
// The progress line on standard error, and what a road wrote, told at its end. Both
// appear only on a terminal, the line only once a file has taken a while, so that short
// runs and redirected runs stay silent.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input.h"

namespace koordel::batch {

// Where the line goes, and the clock it is timed by: standard error on a terminal, or a
// test's own.
class Terminal {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~Terminal() = default;
  virtual void put(std::string_view text) = 0;
  // Its width in columns; 0 when it does not say.
  virtual unsigned columns() = 0;
  virtual Clock::time_point now() = 0;
};

// Standard error, when it is a terminal; none when it is not.
std::unique_ptr<Terminal> terminalOnStandardError();

class Progress : public engine::Tally {
 public:
  // Quiet without a terminal.
  explicit Progress(std::unique_ptr<Terminal> terminal = nullptr);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // The whole run: `bytes` in its `files` FILEs. Without it, the whole is the one file.
  void plan(std::uint64_t bytes, std::size_t files);
  // A new file (or standard input); the delay before the line appears starts again.
  void begin(std::string item);
  // The current file holds `size` bytes, and its work from here reads about `reads`
  // times as many; until it is told, the line shows the bytes read.
  void expect(std::uint64_t size, unsigned reads);
  // A new step of the current file.
  void step(std::string what);
  // `bytes` more of the current file were read. Any thread may count and draw; a
  // waiting caller passes 0 now and then.
  void advance(std::uint64_t bytes) override;
  // Removes the line, so that a message can take its place.
  void clear();
  // Writes `text` to `to` in the line's place, so that no thread draws the line into it.
  void print(std::string_view text, std::FILE* to = stderr);

  // The road wrote `files` files for `item`, of `points` points: a line at the end.
  void wrote(const std::string& item, std::size_t files, std::int64_t points);
  // The lines of wrote(), one per file, on the terminal.
  void summarize();

 private:
  // The two below with lock_ held.
  void draw(Terminal::Clock::time_point now);
  void clearLine();
  // The share of the whole that is done, below 1: estimates of the work fall short.
  double doneShare() const;

  using Clock = Terminal::Clock;
  std::unique_ptr<Terminal> terminal_;
  std::uint64_t whole_ = 0;  // planned bytes, 0 when not planned
  std::size_t files_ = 0;
  std::size_t file_ = 0;       // the current file's number, from 1
  std::uint64_t before_ = 0;   // bytes of the files before the current one
  std::uint64_t size_ = 0;     // of the current file
  std::uint64_t work_ = 0;     // bytes its work reads, 0 when not told
  std::string item_;
  std::string what_;
  std::atomic<std::uint64_t> done_{0};  // bytes read of the current file's work
  std::mutex lock_;  // over all but done_
  Clock::time_point started_{};  // of the run
  Clock::time_point begun_{};    // of the current file
  Clock::time_point drawn_{};
  bool running_ = false;  // a file has begun
  bool shown_ = false;
  int percentShown_ = 0;  // the line's share never goes back
  std::vector<std::string> summary_;
};

// The texts of the line, for what tests may ask of them: a number with thousands
// separated by commas, and the time left as the line says it.
std::string grouped(std::uint64_t n);
std::string timeLeft(std::chrono::seconds left);

}  // namespace koordel::batch
