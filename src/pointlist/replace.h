#pragma once
// Replacing a file so that a failure half-way leaves the old one whole.
#include <memory>
#include <string>
#include <string_view>

#include "pointlist/bytes.h"

namespace koordel {

// A sink that replaces `path` only when it is closed: the bytes go to a new file in the
// same folder, which is synced and renamed over the old one, so that a failure while
// writing leaves the old file whole. An existing file keeps its permissions; a symbolic
// link is followed. Where the folder takes no new file, or the target is no regular
// file (a device, say), the file is written in place. UnableToCreate when the file
// cannot be created.
//
// close() does both steps at once; files that should be replaced together take them one
// at a time: ready() for all of them, then commit() for each.
class Replacement : public ByteSink {
 public:
  // Every byte on disk and the new file closed; the target is not touched yet.
  virtual void ready() = 0;
  // Puts the new file in the target's place.
  virtual void commit() = 0;
  void close() override {
    ready();
    commit();
  }
};
std::unique_ptr<Replacement> replaceFile(const std::string& path);
// Creates or replaces `path` with `bytes` in the same way.
void writeWholeFile(const std::string& path, std::string_view bytes);

}  // namespace koordel
