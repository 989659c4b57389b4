// Replacing a file on Linux: the new file made beside the target with the old one's
// access, links followed with care, and the writing in place where no new file can be
// made. The sinks both systems share are in replace.cpp; Windows: replace_win.cpp.
#ifndef _WIN32

#include "files/replace.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "files/cleanup.h"
#include "files/descriptor.h"
#include "files/failure.h"
#include "files/lock.h"
#include "files/records.h"
#include "files/replace_parts.h"
#include "files/scratch.h"

namespace koordel {

namespace replacing {

bool syncToDisk(int fd) {
  // A file system that has nothing to sync (EINVAL) holds the bytes already.
  return ::fdatasync(fd) == 0 || errno == EINVAL;
}

bool putInPlace(const std::string& temp, const std::string& target) {
  // The name itself is refused here at the latest (too long, say): the file could not
  // be created under it.
  return ::rename(temp.c_str(), target.c_str()) == 0;
}

void eraseNew(const std::string& temp) noexcept { ::unlink(temp.c_str()); }

}  // namespace replacing

namespace {

// Writes a regular file in its own place, where no new file can be made beside it.
// Truncating first and writing after would leave a short file when the disk fills up
// half-way: the bytes wait aside until the room for all of them is made, and only then
// is the file changed. They wait in a private scratch file, read back from there as a
// new file beside the target would be, so that a list of any size takes little memory;
// in memory only where no scratch file can be made. A run that ends while the bytes go
// in leaves a file of old and new bytes: the write is noted in the user's state folder
// first, so that the next start finds it, and puts the file back from its backup copy
// where there is one.
class InPlace : public Replacement {
 public:
  InPlace(Fd fd, const std::string& shownName, std::function<void()> beforeCommit)
      : fd_(std::move(fd)), shownName_(shownName), beforeCommit_(std::move(beforeCommit)) {
    try {
      scratch_ = std::make_unique<ScratchDir>();
      aside_ = scratch_->file("in-place");
      asideFd_ = Fd(::open(aside_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    } catch (const Failure&) {
      asideFd_ = Fd();
    }
    if (!asideFd_) {
      scratch_.reset();
      aside_.clear();
    }
  }
  void write(const char* data, std::size_t n) override {
    digest_.write(data, n);
    if (!asideFd_) {
      bytes_.append(data, n);
      return;
    }
    if (!writeAll(asideFd_.get(), data, n)) {
      const int err = errno;
      throw systemFailure(err, nameOfAside(), FileOp::Write);
    }
  }
  std::string writtenAt() const override { return aside_; }
  void restorableFrom(const std::string& backup, Digest digest) override { from_ = RestoreSource{backup, digest}; }
  void ready() override {
    // A disk that has not the room fails now, before any file of a set is replaced. The
    // room itself is taken in commit(): taking it changes the file's times, and a check
    // that the file is still as it was read may come between the two steps.
    struct statvfs fs{};
    if (::fstatvfs(fd_.get(), &fs) == 0 && static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < size())
      throw systemFailure(ENOSPC, shownName_, FileOp::Write);
  }
  void commit() override {
    // Another program writing the same file waits until this one is through. Taken
    // here, not when the bytes are ready: a text saved over before it was placed may
    // keep its bytes aside to be read back, and must not keep the file from the next.
    lock_ = AdvisoryLock::lockDescriptor(fd_.get(), kReplacementPatience);
    if (lock_.state() == AdvisoryLock::State::Busy)
      throw Failure(FailureKind::AccessDenied, shownName_, EBUSY, FileOp::Create);
    if (beforeCommit_) beforeCommit_();
    const std::uint64_t size = this->size();
    // The blocks are taken beyond the old end without moving it, so the file's bytes
    // stay as they were if there is no room for all of them. A file system that cannot
    // promise the room (no fallocate) is not written at all.
    if (size > 0 && ::fallocate(fd_.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) {
      const int err = errno;
      if (err == ENOSPC || err == EDQUOT) throw systemFailure(err, shownName_, FileOp::Write);
      throw Failure(FailureKind::UnableToCreate, shownName_, err, FileOp::Create);
    }
    // The backup on the disk, its name too, before the file that it stands for changes.
    if (from_) syncWithFolder(from_->path);
    // What it holds until now, read once more: a run ended before the first byte changed
    // leaves nothing to tell.
    WriteInProgress note =
        WriteInProgress::begin(shownName_, fd_.get(), size, digest_.digest(), from_, digestOfFile(shownName_));
    // New bytes over the old ones first, then the old end cut: at no moment is the file
    // shorter than the shorter of the two.
    if (asideFd_) {
      std::string buffer(kCopyBlock, '\0');
      for (std::uint64_t at = 0; at < size;) {
        const ssize_t got = readSome(asideFd_.get(), buffer.data(),
                                     static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBlock, size - at)),
                                     static_cast<off_t>(at));
        if (got <= 0) {
          const int err = got < 0 ? errno : EIO;
          throw systemFailure(err, nameOfAside(), FileOp::Read);
        }
        putAt(buffer.data(), static_cast<std::size_t>(got), at);
        at += static_cast<std::uint64_t>(got);
      }
    } else {
      putAt(bytes_.data(), bytes_.size(), 0);
    }
    if (::ftruncate(fd_.get(), static_cast<off_t>(size)) != 0) fail(FileOp::Write);
    if (::fdatasync(fd_.get()) != 0 && errno != EINVAL) fail(FileOp::Write);
    note.end();
    lock_ = AdvisoryLock();
    if (const int err = fd_.close()) throw systemFailure(err, shownName_, FileOp::Close);
  }

 private:
  static constexpr std::size_t kCopyBlock = std::size_t{1} << 20;

  std::uint64_t size() const { return digest_.size(); }
  std::string nameOfAside() const { return "the scratch file " + aside_; }

  // `n` bytes of `data` over the target's, from `offset` on.
  void putAt(const char* data, std::size_t n, std::uint64_t offset) {
    for (std::size_t at = 0; at < n;) {
      const ssize_t put = ::pwrite(fd_.get(), data + at, n - at, static_cast<off_t>(offset + at));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) fail(FileOp::Write);
      at += static_cast<std::size_t>(put);
    }
  }

  [[noreturn]] void fail(FileOp op) {
    const int err = errno != 0 ? errno : ENOSPC;
    throw systemFailure(err, shownName_, op);
  }

  static void syncWithFolder(const std::string& path) {
    for (const std::string& p : {path, folderOf(path)}) {
      const Fd fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
      if (fd) ::fsync(fd.get());
    }
  }

  Fd fd_;
  std::string shownName_;
  std::function<void()> beforeCommit_;
  DigestSink digest_;
  // Where the bytes wait: the scratch file, or else memory.
  std::unique_ptr<ScratchDir> scratch_;
  std::string aside_;
  Fd asideFd_;
  std::string bytes_;
  AdvisoryLock lock_;
  std::optional<RestoreSource> from_;
};

// The kernel's protected_symlinks rule, which this program applies itself: it follows
// links by name and then renames over the target, out of the kernel's sight, and the
// rule may be off.
bool mayFollow(const std::string& link, const struct stat& linkSt) {
  if (linkSt.st_uid == ::geteuid()) return true;
  struct stat folder{};
  if (::stat(folderOf(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || folder.st_uid == linkSt.st_uid;
}

// The file that writing to `path` really changes: a symbolic link's target.
std::string resolvedTarget(const std::string& path) {
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st{};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    if (!mayFollow(target, st)) throw Failure(FailureKind::AccessDenied, path, EACCES, FileOp::Create);
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n <= 0) return target;
    link.resize(static_cast<std::size_t>(n));
    const auto slash = target.find_last_of('/');
    target = (link.front() == '/' || slash == std::string::npos) ? link : target.substr(0, slash + 1) + link;
  }
  throw Failure(FailureKind::UnableToCreate, path, ELOOP, FileOp::Create);
}

// The longest name that the folder `folder` takes; Linux's usual one where it does not say
// (a folder that is not there yet).
std::size_t nameLimitIn(const std::string& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : std::size_t{NAME_MAX};
}

// The longest path that the system takes, without its ending 0.
constexpr std::size_t kLongestPath = PATH_MAX - 1;

// The new file's name beside `target` up to its random part: ".NAME.koordel-PID-", NAME
// the target's name cut so that the new file's name and path fit where the target's do;
// empty when not even a name without any of it fits.
std::string newFileStem(const std::string& target) {
  const auto slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::size_t overhead = replacing::newNameOverhead();
  const std::size_t nameRoom = nameLimitIn(folder.empty() ? "." : folder);
  const std::size_t pathRoom = kLongestPath > folder.size() ? kLongestPath - folder.size() : 0;
  const std::size_t room = std::min(nameRoom, pathRoom);
  if (room < overhead) return {};
  const std::size_t kept = std::min({base.size(), replacing::kKeptName, room - overhead});
  return folder + "." + base.substr(0, kept) + replacing::newNameTail();
}

// A new file beside the target, named ".NAME.koordel-PID-XXXXXX", created with `mode`
// under the umask; no descriptor, errno set, when the folder takes none.
Fd makeNewFile(const std::string& target, mode_t mode, std::string& name, Temporary& mark) {
  const std::string stem = newFileStem(target);
  if (stem.empty()) {
    errno = ENAMETOOLONG;
    return Fd();
  }
  Fd fd;
  mark = makeTemporary(stem, false, [&](const std::string& path) {
    fd = Fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    return static_cast<bool>(fd);
  }, name);
  return fd;
}

// Gives the owner's entry of `acl` the right to read and write.
void letOwnerWrite(acl_t acl) {
  acl_entry_t entry;
  for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
    acl_tag_t tag;
    acl_permset_t perms;
    if (::acl_get_tag_type(entry, &tag) != 0 || tag != ACL_USER_OBJ || ::acl_get_permset(entry, &perms) != 0) continue;
    ::acl_add_perm(perms, ACL_READ | ACL_WRITE);
    ::acl_set_permset(entry, perms);
  }
}

// Copies the access ACL of `from` onto `fd` where it holds more than the permission
// bits, the owner's entry with the right to write when `ownerWrites`; false when one
// could not be set.
bool copyAcl(const std::string& from, int fd, bool ownerWrites) {
  acl_t acl = ::acl_get_file(from.c_str(), ACL_TYPE_ACCESS);
  if (!acl) return true;  // no ACLs on this file system
  if (ownerWrites) letOwnerWrite(acl);
  const bool ok = ::acl_equiv_mode(acl, nullptr) != 1 || ::acl_set_fd(fd, acl) == 0;
  ::acl_free(acl);
  return ok;
}

// Copies the extended attributes of `from` onto `fd`, those that may be set; the ACL
// goes with copyAcl.
void copyAttributes(const std::string& from, int fd) {
  const ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::string names(static_cast<std::size_t>(size), '\0');
  const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
  if (got <= 0) return;
  names.resize(static_cast<std::size_t>(got));
  for (std::size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    if (name.empty() || name.rfind("system.posix_acl_", 0) == 0) continue;
    const ssize_t length = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
    if (length < 0) continue;
    std::string value(static_cast<std::size_t>(length), '\0');
    const ssize_t read = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
    if (read < 0) continue;
    // A namespace this user may not set (security.*, trusted.*) is left as the new file has it.
    ::fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(read), 0);
  }
}

// The new file `fd` gets the owner and the group of the old file `st`; false when this
// user cannot give them.
bool takesOwnerAndGroup(int fd, const struct stat& st) {
  struct stat mine{};
  if (::fstat(fd, &mine) == 0 && mine.st_uid == st.st_uid && mine.st_gid == st.st_gid) return true;
  return ::fchown(fd, st.st_uid, st.st_gid) == 0;
}

// The new file `fd` takes the place of `old`: it gets the old file's permission bits,
// ACL and extended attributes, as far as this user may give them, and the old group
// where it could not get both owner and group (`ownerAndGroup`). Set-user-ID and
// set-group-ID bits are dropped: a list is no program.
void keepAccessOf(int fd, const std::string& old, const struct stat& st, bool ownerAndGroup) {
  const bool groupKept = ownerAndGroup || ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
  // What the old group could read, another group may not.
  mode_t mode = st.st_mode & (groupKept ? 0777 : 0707);
  ::fchmod(fd, mode);
  if (groupKept && !copyAcl(old, fd, false)) ::fchmod(fd, mode & 0700);
  copyAttributes(old, fd);
}

// The access of a new file made from a file of mode `model`: what its group and others
// may do is at most what they may do with the model; its owner reads and writes it, as
// any new file, whatever the model allows the owner (a backup copy of a read-only
// catalogue must not refuse the next backup).
mode_t accessLike(mode_t model) { return 0600 | (model & 0066); }

// The new file `fd`, made from `model`, gets no more access than `model` has: its
// permission bits were limited at creation; here its group and its ACL.
void limitAccessTo(int fd, const std::string& model, const struct stat& st) {
  struct stat mine{};
  if (::fstat(fd, &mine) != 0) return;
  if (mine.st_gid != st.st_gid && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    ::fchmod(fd, mine.st_mode & 0707);
    return;
  }
  if (!copyAcl(model, fd, true)) ::fchmod(fd, mine.st_mode & 0700);
}

// `target`, opened to be written as it is, when it is still of the kind that `kind`
// takes (a regular file, a character device): not waiting, should a FIFO that no one
// reads have taken the name since it was looked at.
Fd openAsItIs(const std::string& target, const std::string& path, bool (*kind)(mode_t)) {
  Fd fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat now{};
  if (fd && ::fstat(fd.get(), &now) == 0 && !kind(now.st_mode)) throw RefusedFile::asOutput(path);
  const int flags = fd ? ::fcntl(fd.get(), F_GETFL) : -1;
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int err = errno;
    throw Failure(FailureKind::UnableToCreate, path, err, FileOp::Create);
  }
  return fd;
}

bool isRegular(mode_t mode) { return S_ISREG(mode); }
bool isCharacterDevice(mode_t mode) { return S_ISCHR(mode); }

}  // namespace

void checkNameFits(const std::string& path) {
  if (path.size() > kLongestPath) throw NameTooLong(path, {}, path.size(), kLongestPath);
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) {
      const std::string folder = at == 0 ? std::string(".") : path.substr(0, at);
      const std::size_t limit = nameLimitIn(folder);
      if (end - at > limit) throw NameTooLong(path, path.substr(at, end - at), end - at, limit);
    }
    at = end + 1;
  }
  // The new file beside it, whose name puts a tail to what it keeps of this one's, must
  // fit as well: in a folder whose own path leaves no room for the tail, this path may
  // only be as long as the new file's would be.
  if (newFileStem(path).empty()) {
    const auto slash = path.find_last_of('/');
    const std::size_t folder = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t newPath = folder + replacing::newNameOverhead();
    const std::size_t limit = newPath > kLongestPath ? path.size() - std::min(path.size(), newPath - kLongestPath) : 0;
    throw NameTooLong(path, {}, path.size(), limit);
  }
}

std::unique_ptr<Replacement> replaceFile(const std::string& path, ReplaceOptions options) {
  const std::string target = resolvedTarget(path);
  struct stat st{};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) throw Failure(FailureKind::UnableToCreate, path, EISDIR, FileOp::Create);
  if (exists && !S_ISREG(st.st_mode)) {
    // The null device or a terminal takes the bytes as they come. A FIFO, a socket or a
    // disk keeps no file that a failure could leave whole, and a FIFO that no one reads
    // would keep the writer waiting.
    if (!S_ISCHR(st.st_mode)) throw RefusedFile::asOutput(path);
    return replacing::streamed(openAsItIs(target, path, isCharacterDevice), path);
  }
  // Marked read-only by its owner: kept for root too, whom the right to write never stops.
  if (exists && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    throw Failure(FailureKind::UnableToCreate, path, EACCES, FileOp::Create);
  // The folder's right to rename is not the file's right to be written.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    const int err = errno;
    throw Failure(FailureKind::UnableToCreate, path, err, FileOp::Create);
  }
  if (!exists) checkNameFits(target);
  struct stat model{};
  const bool hasModel = !exists && !options.accessFrom.empty() && ::stat(options.accessFrom.c_str(), &model) == 0 &&
                        S_ISREG(model.st_mode);
  // A replacement is private until it has the old file's access; a new file is made
  // with its own at once, under the umask.
  const mode_t mode = exists ? 0600 : hasModel ? accessLike(model.st_mode) : 0666;
  std::string temp;
  Temporary mark;
  Fd fd = makeNewFile(target, mode, temp, mark);
  if (fd && !exists) {
    if (hasModel) limitAccessTo(fd.get(), options.accessFrom, model);
    return replacing::newFileBeside(std::move(fd), temp, std::move(mark), target, path,
                                    std::move(options.beforeCommit));
  }
  if (fd) {
    // A new file of another owner or group would take the file from those who share it
    // (a colleague's group in a shared folder): the file itself is written instead. A
    // file with other names is replaced all the same, with no access for a group it
    // could not keep.
    const bool ownerAndGroup = takesOwnerAndGroup(fd.get(), st);
    if (ownerAndGroup || st.st_nlink > 1) {
      keepAccessOf(fd.get(), target, st, ownerAndGroup);
      return replacing::newFileBeside(std::move(fd), temp, std::move(mark), target, path,
                                      std::move(options.beforeCommit));
    }
    fd.close();
    replacing::eraseNew(temp);
    mark.forget();
  } else {
    const int err = errno;
    if (!exists) throw Failure(FailureKind::UnableToCreate, path, err, FileOp::Create);
  }
  // In place, then: the folder takes no new file, or the new file could not be the old
  // one's. A file with other names would change under them too.
  if (st.st_nlink > 1) throw Failure(FailureKind::UnableToCreate, path, EMLINK, FileOp::Create);
  return std::make_unique<InPlace>(openAsItIs(target, path, isRegular), path, std::move(options.beforeCommit));
}

}  // namespace koordel

#endif  // !_WIN32
