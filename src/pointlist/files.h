#pragma once
// File operations of the actions: existence, erasing, byte copy, whole-file reading and
// writing for the text panes, and the private folder for scratch files.
#include <string>
#include <string_view>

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
// Creates or replaces `path` with `bytes`; "Unable to create file" when it cannot be
// created.
void writeWholeFile(const std::string& path, std::string_view bytes);

// The bytes that a file has after passing through a text pane: valid UTF-8 (every byte
// that is not part of a valid sequence becomes U+FFFD) with every line end (CR LF, LF,
// lone CR) written as CR LF.
std::string throughPane(std::string_view bytes);

// A folder of this process's own, for scratch files, removed with everything in it when
// the object goes. User files in the current directory are never touched through it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

}  // namespace koordel
