#pragma once
// File operations of the actions: existence, erasing, byte copy, whole-file reading and
// writing for the text panes, and the private folder for scratch files.
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <initializer_list>

#include "pointlist/text_writer.h"

namespace koordel {

// True for an existing file that is not a directory.
bool fileExists(const std::string& path);
// Erases a file; a failure is reported with the system's message.
void eraseFile(const std::string& path);
// Erases the file if it exists.
void eraseIfExists(const std::string& path);

// Copies `from` byte for byte over `to`. Opening `from` is tried three times, 10 ms apart.
void copyFile(const std::string& from, const std::string& to);

// Whole-file reading for a text pane; "Unable to open file" when it cannot be opened.
std::string readWholeFile(const std::string& path);

// A sink that replaces `path` only when it is closed: the bytes go to a new file in the
// same folder, which is synced and renamed over the old one, so that a failure while
// writing leaves the old file whole. An existing file keeps its permissions; a symbolic
// link is followed. Where the folder takes no new file, or the target is no regular
// file (a device, say), the file is written in place. "Unable to create file" when the
// file cannot be created.
std::unique_ptr<ByteSink> replaceFile(const std::string& path);
// Creates or replaces `path` with `bytes` in the same way.
void writeWholeFile(const std::string& path, std::string_view bytes);

// The change that passing through a text pane makes to a file's bytes: valid UTF-8
// (every byte that is not part of a valid sequence becomes U+FFFD) with every line end
// (CR LF, LF, lone CR) written as CR LF. Works on a stream of chunks.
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

// A sink that passes its bytes through a PaneFilter to `next`.
std::unique_ptr<ByteSink> throughPaneInto(std::unique_ptr<ByteSink> next);

// A folder of this process's own, for scratch files, removed with everything in it when
// the object goes. User files in the current directory are never touched through it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // A scratch file's path; the folder is made again if something (a cleaner of
  // temporary files, say) has removed it.
  std::string file(std::string_view name);

 private:
  std::string path_;
};

// Removes the scratch files of an action when the action ends, also when it fails
// half-way; an action that ends normally has erased them itself by then.
class ScratchFiles {
 public:
  ScratchFiles(std::initializer_list<std::string> paths) : paths_(paths) {}
  ~ScratchFiles();
  ScratchFiles(const ScratchFiles&) = delete;
  ScratchFiles& operator=(const ScratchFiles&) = delete;

 private:
  std::vector<std::string> paths_;
};

}  // namespace koordel
