#pragma once
// What this program notes about the files it writes, in the folder "koordel" of the
// user's state folder ($XDG_STATE_HOME when it is an absolute path, else ~/.local/state;
// %LOCALAPPDATA% on Windows), so that a later run (of the window or the batch) knows
// it: which ordered lists it wrote from a backup copy, and which writes in place are
// under way. Every note is written as a new file, synced and renamed into place, so
// that a crash leaves the old note or the new one. Without a state folder (none can be
// made, none may be written) nothing is noted and nothing is found: callers then do
// what they would do for a file they know nothing of.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/digest.h"
#include "files/lock.h"
#include "files/stamp.h"

namespace koordel {

// ---- The ordered lists written from a backup copy.

// What is known of one backup copy (the key: its file's device and inode): the digest
// of its bytes, and the lists written from it over its catalogue, the latest last.
struct ListRecord {
  struct List {
    // Known by its file once it is in place; a list about to take the catalogue's place
    // is known by its bytes alone, so that a crash in between loses nothing.
    std::optional<FileStamp> file;
    std::uint64_t size = 0;
    Digest digest = 0;
  };
  std::uint64_t backupSize = 0;
  Digest backup = 0;
  std::vector<List> lists;

  // True when `file` holds one of the lists: its file and size tell first, and only then
  // is its digest asked for.
  bool wrote(const FileStamp& file, const std::function<std::optional<Digest>()>& digest) const;
  // Notes a list, about to take its place (no file) or in its place; the same list about
  // to be placed is then known by its file instead. A few of the latest are kept.
  void note(std::uint64_t size, Digest digest, const std::optional<FileStamp>& file);
};

std::optional<ListRecord> readListRecord(const FileStamp& backup);
// False when it could not be noted (no state folder, a full disk).
bool writeListRecord(const FileStamp& backup, const ListRecord& record);

// ---- Writes in place.

// The backup copy that holds what a file written in place held before, to put it back
// from should the write break off.
struct RestoreSource {
  std::string path;
  Digest digest = 0;
};

// The note, synced, that a file is being written in place, taken before its first byte
// changes and dropped once the write went through. The note stays when the write fails
// or the program ends half-way: the next start then finds the file (see
// recoverInterruptedWrites). While this lives, no other process takes the note for one
// of an ended run.
class WriteInProgress {
 public:
  WriteInProgress() = default;
  // The file `fd`, named `path`, about to be written with `size` bytes of `digest`; its
  // bytes until now have the digest `before` (where it could be taken), so that a file
  // that a run ended before its first byte changed is not told of. An empty note
  // (nothing noted) where there is no state folder.
  static WriteInProgress begin(const std::string& path, int fd, std::uint64_t size, Digest digest,
                               const std::optional<RestoreSource>& from, std::optional<Digest> before = std::nullopt);
  // The write went through.
  void end();

 private:
  std::string note_;
  FileStamp noteFile_;
  AdvisoryLock lock_;  // on the note's file
};

// A file whose write in place an ended run broke off, as the next start finds it.
struct InterruptedWrite {
  std::string path;
  // The backup copy it was put back from; empty when it could not be: it may be
  // incomplete.
  std::string restoredFrom;
};

// Puts back every file that a run broke off while it wrote it in place from its backup
// copy, where the backup still holds the bytes noted, and says which files were found;
// each is told once. A file that another program has replaced since, whose write had
// gone through, or that still holds its old bytes, is left alone and not told. Also drops the oldest list records beyond a
// few hundred.
std::vector<InterruptedWrite> recoverInterruptedWrites();

}  // namespace koordel
