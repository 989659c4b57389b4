#include "batch/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace koordel::batch {

namespace {

// Work shorter than this shows nothing; after it the line is redrawn at most this often.
constexpr auto kDelay = std::chrono::milliseconds(700);
constexpr auto kRedraw = std::chrono::milliseconds(100);

void put(const std::string& s) {
  for (std::size_t at = 0; at < s.size();) {
    // Windows' write takes an unsigned count; a progress line is far shorter.
    const auto chunk = static_cast<unsigned>(std::min<std::size_t>(s.size() - at, 1u << 20));
    const auto n = ::write(2, s.data() + at, chunk);
    if (n <= 0) return;  // a progress line is not worth a failure
    at += static_cast<std::size_t>(n);
  }
}

}  // namespace

Progress::Progress(bool enabled) : enabled_(enabled), owner_(std::this_thread::get_id()) {}

Progress::~Progress() { clear(); }

void Progress::begin(std::string item) {
  clear();
  item_ = std::move(item);
  begun_ = Clock::now();
}

void Progress::step(std::string what, std::uint64_t total) {
  what_ = std::move(what);
  total_ = total;
  done_ = 0;
  if (shown_) draw();
}

void Progress::advance(std::uint64_t bytes) {
  done_ += bytes;
  if (!enabled_ || std::this_thread::get_id() != owner_) return;
  const auto now = Clock::now();
  if (now - begun_ < kDelay || now - drawn_ < kRedraw) return;
  drawn_ = now;
  draw();
}

void Progress::draw() {
  if (!enabled_) return;
  char amount[48];
  const std::uint64_t done = done_;
  if (total_ > 0) {
    // Estimates of the work may fall short: the line stays below 100 until it is done.
    const std::uint64_t percent = done >= total_ ? 99 : done * 100 / total_;
    std::snprintf(amount, sizeof amount, "%3llu%%", static_cast<unsigned long long>(percent));
  } else {
    std::snprintf(amount, sizeof amount, "%llu MB", static_cast<unsigned long long>(done >> 20));
  }
  // Back to the start of the line, the text, and the rest of the old line erased.
  put("\rkoordel-batch: " + item_ + ": " + what_ + " " + amount + "\x1b[K");
  shown_ = true;
}

void Progress::clear() {
  if (!shown_) return;
  put("\r\x1b[K");
  shown_ = false;
}

}  // namespace koordel::batch
