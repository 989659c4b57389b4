#pragma once
// The change that passing through a text pane makes to a file's bytes.
#include <memory>
#include <string>
#include <string_view>

#include "pointlist/bytes.h"

namespace koordel {

// Valid UTF-8 (every byte that is not part of a valid sequence becomes U+FFFD) with
// every line end (CR LF, LF, lone CR) written as CR LF. Works on a stream of chunks.
class PaneFilter {
 public:
  // Appends the filtered form of `chunk` to `out`; a sequence cut at the end of the
  // chunk waits for the next one.
  void feed(std::string_view chunk, std::string& out);
  // Appends what is still held back.
  void finish(std::string& out);

 private:
  std::string held_;
};

std::string throughPane(std::string_view bytes);

// True when a pane changes nothing of `bytes`: every line end is CR LF already and no
// byte is above 127. A quick look, so that a text that is pane text already (what the
// writers write, mostly) need not be copied through the filter. False says only that
// the filter has to look.
bool isPaneText(std::string_view bytes);

// A sink that passes its bytes through a PaneFilter to `next`.
std::unique_ptr<ByteSink> throughPaneInto(std::unique_ptr<ByteSink> next);

}  // namespace koordel
