#pragma once
// The change that passing through a text pane makes to a file's bytes.
#include <memory>
#include <string>
#include <string_view>

#include "files/bytes.h"

namespace koordel {

// Every byte as it is, but every line end (CR LF, LF, lone CR) written as CR LF: a pane
// keeps the bytes of names in any code page (Windows-1251 mostly), only its lines end
// one way. Works on a stream of chunks.
class PaneFilter {
 public:
  // Appends the filtered form of `chunk` to `out`; a sequence cut at the end of the
  // chunk waits for the next one.
  void feed(std::string_view chunk, std::string& out);
  // Appends what is still held back.
  void finish(std::string& out);

 private:
  bool held_ = false;  // a CR at the end of the last chunk, whose LF may follow
};

std::string throughPane(std::string_view bytes);

// True when a pane changes nothing of `bytes`: every line end is CR LF already. A quick
// look, so that a text that is pane text already (what the writers write) need not be
// copied through the filter.
bool isPaneText(std::string_view bytes);

// A sink that passes its bytes through a PaneFilter to `next`.
std::unique_ptr<ByteSink> throughPaneInto(std::unique_ptr<ByteSink> next);

}  // namespace koordel
