#pragma once
// The progress line on standard error. It appears only on a terminal and only once a
// file has taken a while, so that short runs and redirected runs stay silent.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace koordel::batch {

class Progress {
 public:
  // `enabled` when standard error is a terminal.
  explicit Progress(bool enabled);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // A new file (or standard input); the delay before the line appears starts again.
  void begin(std::string item);
  // A new step of the current file: `what`, reading `total` bytes (0 when unknown).
  void step(std::string what, std::uint64_t total);
  // `bytes` more of the current step were read. Any thread may count; only the thread
  // that made the object draws, so a waiting caller passes 0 now and then.
  void advance(std::uint64_t bytes);
  // Removes the line, so that a message can take its place.
  void clear();

 private:
  void draw();

  using Clock = std::chrono::steady_clock;
  bool enabled_;
  std::string item_;
  std::string what_;
  std::uint64_t total_ = 0;
  std::atomic<std::uint64_t> done_{0};
  std::thread::id owner_;
  Clock::time_point begun_{};
  Clock::time_point drawn_{};
  bool shown_ = false;
};

}  // namespace koordel::batch
