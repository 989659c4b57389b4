#pragma once
// A list worked on in blocks side by side. Ordering, conversion and the exports read a
// list line by line, so blocks cut between lines give, one after the other, the same
// lines as the whole list, provided that no point reads on into the next block: every
// cut follows a line that is read as one whole point by itself. Threads take the blocks
// in turn and the blocks go out in order, a few per thread in hand at most, so memory
// stays the same however long the list, in memory or in a file alike.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/input.h"
#include "files/bytes.h"

namespace koordel::engine {

// The list is worked on in blocks of about this many bytes. A block costs its share of
// finding cuts and handing over, so blocks are large; a drawing's, which come out five
// times larger than they go in, are half as large, so that its blocks in hand take no
// more memory than the others'.
inline constexpr std::uint64_t kBlock = 128 * 1024;
inline constexpr std::uint64_t kDrawingBlock = kBlock / 2;

// True for a line (without its line end) after which a list may be cut.
using LineTest = bool (*)(std::string_view line);
// True for a byte of the lines that a list's readers pass over wherever they are (blank
// lines): a run of nothing but them after a cut may be cut again anywhere after a line
// end.
using ByteTest = bool (*)(char c);

// The blocks of a list: block k runs from the cut at its place to the cut at the next
// block's, each cut after a line that `readsAlone`, the line that holds the place passed
// over. A cut is found by the first thread that reads a block next to it, and kept, so
// no pass over the list goes before the blocks.
class Blocks {
 public:
  // None when the list is too small to be worth blocks, or cannot be read again.
  static std::optional<Blocks> of(const ListBytes& list, LineTest readsAlone, std::uint64_t size = kBlock,
                                  ByteTest passedOver = nullptr);
  // The whole list as one block, however small; none when it is empty or cannot be read
  // again.
  static std::optional<Blocks> whole(const ListBytes& list, LineTest readsAlone);
  std::size_t count() const { return count_; }
  // Where block k begins in the list.
  std::uint64_t start(std::size_t k) const { return cut(k); }
  // The bytes of block k, in `buffer` where they have to be read; throws when a cut is not
  // within reach of its place.
  std::string_view bytes(std::size_t k, std::string& buffer) const;

 private:
  Blocks(const ListBytes& list, LineTest readsAlone, std::uint64_t size, ByteTest passedOver = nullptr);
  std::uint64_t cut(std::size_t k) const;
  // A cut in a run of passed-over lines that reaches back to cut k - 1.
  std::optional<std::uint64_t> cutInRun(std::size_t k) const;

  const ListBytes* list_;
  LineTest readsAlone_;
  ByteTest passedOver_;
  std::uint64_t size_;
  std::size_t count_;
  // The cuts found so far, kNotFound for the others.
  static constexpr std::uint64_t kNotFound = ~std::uint64_t{0};
  std::unique_ptr<std::atomic<std::uint64_t>[]> cuts_;
};

// Runs work(k) for k from 0 to n - 1 on up to `threads` threads, this one among them
// (alone when no other is to be had); false when a work(k) failed. Throws when one found
// the list changed (a Failure of kind ChangedWhileRead): no way gives that list.
bool forEach(std::size_t n, unsigned threads, const std::function<void(std::size_t)>& work);

// What a block comes to.
struct Made {
  std::string bytes;
  bool endsList = false;  // a Ctrl-Z in the block: the blocks after it are not in the list
};

// Makes the blocks side by side with make(k) on up to `threads` threads and writes them
// to `out` in order, `written` counting the bytes; a block that ends the list is the
// last. False when a block up to that one failed: the bytes before it are written. A
// block after it does not count, not being in the list. Throws when a block found the
// list changed. The waiting thread tells `tally` 0 now and then.
bool inBlocks(std::size_t blocks, unsigned threads, const std::function<Made(std::size_t)>& make, ByteSink& out,
              std::uint64_t& written, Tally& tally);

}  // namespace koordel::engine
