#pragma once
// Replacing a file so that a failure half-way leaves the old one whole.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "files/bytes.h"
#include "files/failure.h"
#include "files/digest.h"

namespace koordel {

// A sink that replaces `path` only when it is closed: the bytes go to a new file in the
// same folder, which is synced and renamed over the old one, so that a failure while
// writing leaves the old file whole, and a file that has other names (hard links) keeps
// its bytes under them. UnableToCreate when the file cannot be created or may not be
// written: a file without the right to write it (another user's) is not replaced,
// though the folder would allow it. A file that its owner marked read-only (no write
// bit at all in its mode) is not replaced by root either, as Windows keeps its
// read-only files from every user; root's powers stay for the rest.
//
// The new file keeps what the old one had: its permissions, owner and group, its ACL
// and extended attributes. Where this user cannot give the new file the old one's owner
// and group (a file of a group the user is not in), the file is written in place, as in
// a folder that takes no new file, so that those who share it keep their access; a file
// with other names, which is never written in place, is replaced, and a group that
// cannot be kept then gets no access.
//
// A symbolic link is followed only where the system's protected_symlinks rule would
// follow it: the link is this user's, or its folder is not sticky and world-writable,
// or the link belongs to the folder's owner. Elsewhere the link may be planted by
// another user in a shared folder: AccessDenied, and nothing is written.
//
// Where the folder takes no new file but the file itself may be written, the file is
// written in place, and still never left short: its bytes wait aside in a private
// scratch file (in memory where none can be made), which writtenAt() names, ready()
// fails at once when the disk has not the room for them, and commit() makes room for
// all of them before a byte of the file changes (a failure there leaves it as it was),
// then copies them over. A file with other names is not written in place. A character
// device (the null device, a terminal) is written as the bytes come; anything else that
// is no regular file (a FIFO, a socket, a disk) is refused before a byte is written,
// RefusedFile::asOutput: it keeps no file, and a FIFO that no one reads would wait.
//
// close() does both steps at once; files that should be replaced together take them one
// at a time: ready() for all of them, then commit() for each.
class Replacement : public ByteSink {
 public:
  // Every byte on disk and the new file closed (for a file written in place: the room
  // for them seen to be there); the target is not touched yet.
  virtual void ready() = 0;
  // Puts the new file in the target's place.
  virtual void commit() = 0;
  // Where the bytes written so far may be read back before commit(): the new file
  // beside the target, or the scratch file of a file written in place; empty where
  // there is none (a FIFO, a device, bytes held in memory).
  virtual std::string writtenAt() const { return {}; }
  // Before commit(): what the target holds now is kept in the backup copy `backup`,
  // whose bytes have `digest`. A write in place notes so before the first byte changes,
  // and a run that ends half-way has the target put back from the backup at the next
  // start (see recoverInterruptedWrites). A new file that is renamed over the target
  // never leaves it half-written, and needs no note.
  virtual void restorableFrom(const std::string& /*backup*/, Digest /*digest*/) {}
  void close() override {
    ready();
    commit();
  }
};

struct ReplaceOptions {
  // For a file that does not exist yet, the file it is made from (the catalogue of a
  // backup copy or an output): its group and others get no more access than they have
  // to that one (its permission bits under the umask, its group, its ACL); its owner
  // reads and writes it. Empty, or missing: the usual access of a new file. A file that
  // is replaced keeps its own.
  std::string accessFrom;
  // Run at the last moment before the new file takes the target's place, while other
  // replacements of the same file (by this program, in this process or another) wait:
  // for a check that the target is still as it was read. A Failure thrown here leaves
  // the target as it is.
  std::function<void()> beforeCommit;
};

// A name under which no file can be made: a part of it, or the whole path, longer than
// the system takes. UnableToCreate, ENAMETOOLONG. Lengths are in bytes on Linux, in
// UTF-16 characters on Windows, whose limit is on the full path.
class NameTooLong : public Failure {
 public:
  NameTooLong(std::string path, std::string part, std::size_t length, std::size_t limit);
  // The part of the path that is too long; empty when it is the path as a whole.
  const std::string& part() const { return part_; }
  std::size_t length() const { return length_; }
  std::size_t limit() const { return limit_; }

 private:
  std::string part_;
  std::size_t length_;
  std::size_t limit_;
};

// Whether replaceFile can make `path`, before anything is written: every part of it
// within the file system's limit on a name, the whole within the system's limit on a
// path, the new file beside it included. NameTooLong when not.
void checkNameFits(const std::string& path);

std::unique_ptr<Replacement> replaceFile(const std::string& path, ReplaceOptions options = {});
// Creates or replaces `path` with `bytes` in the same way.
void writeWholeFile(const std::string& path, std::string_view bytes, ReplaceOptions options = {});

}  // namespace koordel
