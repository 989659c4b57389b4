#include "engine/blocks.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "files/failure.h"

namespace koordel::engine {

namespace {

// How far past its place a cut may be looked for, and the longest line it may follow.
constexpr std::uint64_t kFarthestCut = 1 << 20;
constexpr std::size_t kLongestCutLine = 4096;
// Blocks in hand at a time, per thread: made and waiting for their turn to go out.
constexpr std::size_t kBlocksPerThread = 2;

// The first offset after `from` that follows a line which `readsAlone`, the line holding
// `from` passed over; none within reach. A short look first, which mostly finds one in
// the next line or two.
std::optional<std::uint64_t> cutAfter(const ListBytes& list, std::uint64_t from, LineTest readsAlone,
                                      bool nearOnly = false, bool farOnly = false) {
  std::string buffer;
  for (const std::uint64_t reach : {std::uint64_t{kLongestCutLine}, kFarthestCut / 16, kFarthestCut}) {
    if ((nearOnly && reach != kLongestCutLine) || (farOnly && reach == kLongestCutLine)) continue;
    const std::uint64_t to = std::min(list.size(), from + reach);
    const std::string_view near = list.bytes(from, to, buffer);
    std::size_t start = near.find('\n');
    while (start != std::string_view::npos) {
      const std::size_t next = near.find('\n', start + 1);
      if (next == std::string_view::npos) break;
      std::string_view line = near.substr(start + 1, next - start - 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // the CR of a CR LF
      if (line.size() <= kLongestCutLine && readsAlone(line)) return from + next + 1;
      start = next;
    }
    if (to == list.size()) break;
  }
  return std::nullopt;
}

// A block that fails sends the list the whole way, which tells what and where; but a
// list that another program changed meanwhile is no list either way. Keeps the first
// such failure of the blocks in `changed`.
void noteChange(std::mutex& lock, std::exception_ptr& changed) {
  try {
    throw;
  } catch (const Failure& f) {
    const std::lock_guard<std::mutex> hold(lock);
    if (f.kind() == FailureKind::ChangedWhileRead && !changed) changed = std::current_exception();
  } catch (...) {
  }
}

}  // namespace

std::optional<Blocks> Blocks::of(const ListBytes& list, LineTest readsAlone, std::uint64_t size,
                                ByteTest passedOver) {
  if (!list.rereadable() || list.size() < 2 * size) return std::nullopt;
  return Blocks(list, readsAlone, size, passedOver);
}

std::optional<Blocks> Blocks::whole(const ListBytes& list, LineTest readsAlone) {
  if (!list.rereadable() || list.size() == 0) return std::nullopt;
  return Blocks(list, readsAlone, list.size());
}

Blocks::Blocks(const ListBytes& list, LineTest readsAlone, std::uint64_t size, ByteTest passedOver)
    : list_(&list),
      readsAlone_(readsAlone),
      passedOver_(passedOver),
      size_(size),
      count_(static_cast<std::size_t>((list.size() + size - 1) / size)),
      cuts_(std::make_unique<std::atomic<std::uint64_t>[]>(count_ + 1)) {
  for (std::size_t k = 0; k <= count_; ++k) cuts_[k] = kNotFound;
}

std::uint64_t Blocks::cut(std::size_t k) const {
  if (k == 0) return 0;
  if (k >= count_) return list_->size();
  std::uint64_t at = cuts_[k].load(std::memory_order_relaxed);
  if (at == kNotFound) {
    // Two threads may look for the same cut: both find the same.
    // In a run of blank lines a cut is found at once, before the far look for a line
    // that reads alone would read a megabyte of them for every block.
    const std::uint64_t from = static_cast<std::uint64_t>(k) * size_;
    std::optional<std::uint64_t> found = cutAfter(*list_, from, readsAlone_, passedOver_ != nullptr);
    if (!found && passedOver_) found = cutInRun(k);
    if (!found && passedOver_) found = cutAfter(*list_, from, readsAlone_, false, true);
    if (!found) throw std::runtime_error("no cut");
    at = *found;
    cuts_[k].store(at, std::memory_order_relaxed);
  }
  return at;
}

std::optional<std::uint64_t> Blocks::cutInRun(std::size_t k) const {
  // The first line end at or after the block's place, within reach.
  const std::uint64_t from = static_cast<std::uint64_t>(k) * size_;
  std::optional<std::uint64_t> at;
  for (const std::uint64_t reach : {std::uint64_t{kLongestCutLine}, kFarthestCut}) {
    std::string buffer;
    const std::string_view near = list_->bytes(from, std::min(list_->size(), from + reach), buffer);
    if (const std::size_t lf = near.find('\n'); lf != std::string_view::npos) {
      at = from + lf + 1;
      break;
    }
  }
  if (!at) return std::nullopt;
  // From the cut before (or from the end of the count line, the list's first line) up
  // to there, the last line that is not passed over reads alone, and nothing but
  // passed-over bytes follow it. The cut before is found first, in a long run one after
  // the other back to the run's beginning.
  std::uint64_t start = cut(k - 1);
  std::string buffer;
  if (k - 1 == 0) {
    const std::string_view head = list_->bytes(0, std::min(list_->size(), kFarthestCut), buffer);
    const std::size_t end = head.find_first_of("\r\n");
    if (end == std::string_view::npos) return std::nullopt;
    start = end + (head.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  if (start > *at) return std::nullopt;
  const std::string_view run = list_->bytes(start, *at, buffer);
  std::size_t last = run.size();
  while (last > 0 && passedOver_(run[last - 1])) --last;
  if (last == 0) return at;
  // The line of the last byte that is not passed over, up to its line end.
  const std::size_t begin = run.find_last_of("\r\n", last - 1);
  const std::size_t lineStart = begin == std::string_view::npos ? 0 : begin + 1;
  const std::size_t lineEnd = std::min(run.find_first_of("\r\n", last), run.size());
  if (!readsAlone_(run.substr(lineStart, lineEnd - lineStart))) return std::nullopt;
  return at;
}

std::string_view Blocks::bytes(std::size_t k, std::string& buffer) const {
  const std::uint64_t from = cut(k), to = cut(k + 1);
  return from < to ? list_->bytes(from, to, buffer) : std::string_view();
}

bool forEach(std::size_t n, unsigned threads, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex lock;
  std::exception_ptr changed;
  const auto run = [&] {
    try {
      for (std::size_t k; !failed && (k = next++) < n;) work(k);
    } catch (...) {
      noteChange(lock, changed);
      failed = true;
    }
  };
  std::vector<std::thread> helpers;
  try {
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(run);
  } catch (const std::system_error&) {
  }
  run();
  for (std::thread& t : helpers) t.join();
  if (changed) std::rethrow_exception(changed);
  return !failed;
}

bool inBlocks(std::size_t blocks, unsigned threads, const std::function<Made(std::size_t)>& make, ByteSink& out,
              std::uint64_t& written, Tally& tally) {
  // A block waits for its turn on the slot of its place in the window, so that a block
  // going out wakes just the one thread whose block comes into the window.
  const std::size_t ahead = kBlocksPerThread * threads;
  std::mutex lock;
  std::condition_variable outReady;
  std::vector<std::condition_variable> slots(ahead);
  std::vector<std::optional<Made>> made(blocks);
  std::size_t gone = 0;           // blocks out already
  std::size_t failedAt = blocks;  // the first block that failed; the blocks after it go unmade
  bool stopped = false;           // all is out, or writing failed
  std::atomic<std::size_t> next{0};
  std::mutex changedLock;
  std::exception_ptr changed;
  const auto wakeAll = [&] {
    outReady.notify_all();
    for (std::condition_variable& slot : slots) slot.notify_all();
  };
  const auto worker = [&] {
    for (;;) {
      // Blocks are taken in order, so every block before one that failed is in hand.
      const std::size_t k = next++;
      if (k >= blocks) return;
      {
        std::unique_lock<std::mutex> hold(lock);
        slots[k % ahead].wait(hold, [&] { return stopped || k >= failedAt || k < gone + ahead; });
        if (stopped || k >= failedAt) return;
      }
      Made result;
      try {
        result = make(k);
      } catch (...) {
        noteChange(changedLock, changed);
        // The whole list, read again in one piece, tells what and where.
        std::lock_guard<std::mutex> hold(lock);
        failedAt = std::min(failedAt, k);
        wakeAll();
        return;
      }
      std::lock_guard<std::mutex> hold(lock);
      made[k] = std::move(result);
      if (k == gone) outReady.notify_one();
    }
  };
  std::vector<std::thread> workers;
  try {
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back(worker);
  } catch (const std::system_error&) {
    if (workers.empty()) return false;
  }
  const auto finish = [&] {
    {
      std::lock_guard<std::mutex> hold(lock);
      stopped = true;
      wakeAll();
    }
    for (std::thread& t : workers) t.join();
  };
  bool ok = true;
  try {
    for (std::size_t k = 0; k < blocks; ++k) {
      Made block;
      {
        std::unique_lock<std::mutex> hold(lock);
        while (!made[k] && failedAt > k) {
          if (outReady.wait_for(hold, std::chrono::milliseconds(100)) == std::cv_status::timeout) {
            hold.unlock();
            tally.advance(0);
            hold.lock();
          }
        }
        if (!made[k]) {
          ok = false;
          break;
        }
        block = std::move(*made[k]);
        made[k].reset();
      }
      out.write(block.bytes.data(), block.bytes.size());
      written += block.bytes.size();
      if (block.endsList) break;
      std::lock_guard<std::mutex> hold(lock);
      ++gone;
      slots[k % ahead].notify_all();  // block k + ahead may go
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (changed) std::rethrow_exception(changed);
  return ok;
}

}  // namespace koordel::engine
