#include "files/digest.h"

// Compiled into this file alone: no library to link, on Linux or Windows.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include "files/descriptor.h"

namespace koordel {

struct DigestSink::State {
  XXH3_state_t xxh;
};

Digest digestOf(std::string_view bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

std::optional<Digest> digestOfFile(const std::string& path) {
  try {
    const std::unique_ptr<ByteSource> in = fileSource(path);
    DigestSink digest;
    std::string buf(kChunk * 4, '\0');
    for (std::size_t n; (n = in->read(buf.data(), buf.size())) > 0;) digest.write(buf.data(), n);
    return digest.digest();
  } catch (const Failure&) {
    return std::nullopt;
  }
}

DigestSink::DigestSink(ByteSink* next) : state_(std::make_unique<State>()), next_(next) {
  XXH3_64bits_reset(&state_->xxh);
}

DigestSink::~DigestSink() = default;

void DigestSink::write(const char* data, std::size_t n) {
  // The digest counts only what went on: a failed write throws before it is taken.
  if (next_) next_->write(data, n);
  XXH3_64bits_update(&state_->xxh, data, n);
  size_ += n;
}

Digest DigestSink::digest() const { return XXH3_64bits_digest(&state_->xxh); }

}  // namespace koordel
