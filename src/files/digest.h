#pragma once
// The digest that tells a file's bytes apart from any other bytes it may come to hold:
// 64 bits of XXH3, fast enough to be taken as the bytes pass on their way to or from
// the disk. It tells accidents apart (an edit, a half-written file), not an attacker.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/bytes.h"

namespace koordel {

using Digest = std::uint64_t;

Digest digestOf(std::string_view bytes);

// The digest of the file's bytes, read from its start; none when it cannot be read.
std::optional<Digest> digestOfFile(const std::string& path);

// Takes the digest of every byte written through it, on its way to `next` (none: the
// bytes go nowhere else). Closing is left to the owner of `next`, which may close it
// in steps of its own (a replacement: ready, then commit).
class DigestSink : public ByteSink {
 public:
  explicit DigestSink(ByteSink* next = nullptr);
  ~DigestSink() override;
  DigestSink(const DigestSink&) = delete;
  DigestSink& operator=(const DigestSink&) = delete;
  void write(const char* data, std::size_t n) override;
  // Of the bytes so far.
  Digest digest() const;
  std::uint64_t size() const { return size_; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  ByteSink* next_;
  std::uint64_t size_ = 0;
};

}  // namespace koordel
