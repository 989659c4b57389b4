#include "pointlist/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "pointlist/failure.h"
#include "pointlist/scan.h"

namespace koordel {

namespace {

// Closes the descriptor when the scope ends, also on a failure.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether that worked.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, data, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

ssize_t readSome(int fd, char* buf, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd, buf, n);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

bool fileExists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void eraseFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) throw Failure(errnoMessage(errno, path));
}

void eraseIfExists(const std::string& path) {
  if (fileExists(path)) eraseFile(path);
}

void copyFile(const std::string& from, const std::string& to) {
  int in = -1;
  for (int attempt = 0; attempt < 3 && in < 0; ++attempt) {
    in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (in < 0) throw Failure(unableToOpen(from));
  Fd source(in);
  // Copying a file onto itself would empty it before it is read.
  struct stat from_st{}, to_st{};
  if (::fstat(source.get(), &from_st) == 0 && ::stat(to.c_str(), &to_st) == 0 && from_st.st_dev == to_st.st_dev &&
      from_st.st_ino == to_st.st_ino)
    return;
  Fd target(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (target.get() < 0) throw Failure(unableToCreate(to));
  char buf[64 * 1024];
  for (;;) {
    const ssize_t got = readSome(source.get(), buf, sizeof buf);
    if (got < 0) throw Failure(errnoMessage(errno, from));
    if (got == 0) break;
    if (!writeAll(target.get(), buf, static_cast<std::size_t>(got))) throw Failure(unableToWrite(to));
  }
  if (!target.close()) throw Failure(unableToWrite(to));
}

std::string readWholeFile(const std::string& path) {
  Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) throw Failure(unableToOpen(path));
  std::string bytes;
  char buf[64 * 1024];
  for (;;) {
    const ssize_t got = readSome(in.get(), buf, sizeof buf);
    if (got < 0) throw Failure(errnoMessage(errno, path));
    if (got == 0) break;
    bytes.append(buf, static_cast<std::size_t>(got));
  }
  return bytes;
}

namespace {

class FdSink : public ByteSink {
 public:
  FdSink(int fd, std::string shownName) : fd_(fd), shownName_(std::move(shownName)) {}
  ~FdSink() override {
    if (fd_.get() >= 0) fd_.close();
  }
  void write(const char* data, std::size_t n) override {
    if (!writeAll(fd_.get(), data, n)) throw Failure(errnoMessage(errno, shownName_));
  }
  void close() override {
    if (!fd_.close()) throw Failure(errnoMessage(errno, shownName_));
  }

 private:
  Fd fd_;
  std::string shownName_;
};

// Writes a new file beside the target and renames it over the target on close.
class ReplacementSink : public ByteSink {
 public:
  ReplacementSink(int fd, std::string temp, std::string target, std::string shownName)
      : fd_(fd), temp_(std::move(temp)), target_(std::move(target)), shownName_(std::move(shownName)) {}
  ~ReplacementSink() override {
    if (!done_) {
      if (fd_.get() >= 0) fd_.close();
      ::unlink(temp_.c_str());
    }
  }
  void write(const char* data, std::size_t n) override {
    if (!writeAll(fd_.get(), data, n)) throw Failure(errnoMessage(errno, shownName_));
  }
  void close() override {
    // Synced before the rename, so that after a crash the name holds the old file or
    // the whole new one.
    if (::fdatasync(fd_.get()) != 0 && errno != EINVAL) throw Failure(errnoMessage(errno, shownName_));
    if (!fd_.close()) throw Failure(errnoMessage(errno, shownName_));
    // The name itself is refused here at the latest (too long, say): the file could
    // not be created under it.
    if (::rename(temp_.c_str(), target_.c_str()) != 0) throw Failure(unableToCreate(shownName_));
    done_ = true;
  }

 private:
  Fd fd_;
  std::string temp_;
  std::string target_;
  std::string shownName_;
  bool done_ = false;
};

// The file that writing to `path` really changes: a symbolic link's target.
std::string resolvedTarget(const std::string& path) {
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st{};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) return target;
    link.resize(static_cast<std::size_t>(n));
    const auto slash = target.find_last_of('/');
    target = (link.front() == '/' || slash == std::string::npos) ? link : target.substr(0, slash + 1) + link;
  }
  return target;
}

}  // namespace

std::unique_ptr<ByteSink> replaceFile(const std::string& path) {
  const std::string target = resolvedTarget(path);
  struct stat st{};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (!exists || S_ISREG(st.st_mode)) {
    const auto slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = folder + "." + base.substr(0, 200) + ".koordel-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd >= 0) {
      if (exists) {
        // The replacement keeps what the old file had: its mode and, where allowed, owner.
        ::fchmod(fd, st.st_mode & 07777);
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) ::fchmod(fd, st.st_mode & 0777);
      } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
      }
      return std::make_unique<ReplacementSink>(fd, temp, target, path);
    }
  }
  // A device, or a folder that takes no new file but whose file may be writable.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw Failure(unableToCreate(path));
  return std::make_unique<FdSink>(fd, path);
}

void writeWholeFile(const std::string& path, std::string_view bytes) {
  auto sink = replaceFile(path);
  sink->write(bytes.data(), bytes.size());
  sink->close();
}

namespace {

// Length of the valid UTF-8 sequence at `s[i]`, or 0.
std::size_t utf8SequenceAt(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return 1;
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

// True when `tail`, cut short by the end of a chunk, could still begin a valid sequence:
// it is completed with the lowest continuation bytes that its lead byte allows.
bool utf8MayContinue(std::string_view tail) {
  const auto lead = static_cast<unsigned char>(tail[0]);
  const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (need <= tail.size()) return false;
  std::string filled(tail);
  for (std::size_t k = tail.size(); k < need; ++k) {
    if (k == 1 && lead == 0xE0) filled += '\xA0';
    else if (k == 1 && lead == 0xF0) filled += '\x90';
    else filled += '\x80';
  }
  return utf8SequenceAt(filled, 0) == need;
}

}  // namespace

void PaneFilter::feed(std::string_view chunk, std::string& out) {
  std::string joined;
  if (!held_.empty()) {
    joined = held_ + std::string(chunk);
    held_.clear();
    chunk = joined;
  }
  out.reserve(out.size() + chunk.size() + chunk.size() / 32);
  std::size_t i = 0;
  while (i < chunk.size()) {
    const char c = chunk[i];
    if (c == '\r') {
      if (i + 1 == chunk.size()) break;  // an LF may follow in the next chunk
      out += "\r\n";
      i += chunk[i + 1] == '\n' ? 2u : 1u;
    } else if (c == '\n') {
      out += "\r\n";
      ++i;
    } else if (static_cast<unsigned char>(c) < 0x80) {
      // Plain ASCII runs, CR LF included, go in one piece.
      std::size_t j = i + 1;
      for (;;) {
        j = static_cast<std::size_t>(detail::findBelow(chunk.data() + j, chunk.data() + chunk.size(), 14) - chunk.data());
        if (j == chunk.size() || chunk[j] == '\n') break;
        if (chunk[j] == '\r') {
          // CR LF stays as it is, so text that has it already passes in one piece.
          if (j + 1 < chunk.size() && chunk[j + 1] == '\n') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // Bytes of 128 and more were passed over; the run ends at the first of them.
      j = static_cast<std::size_t>(std::find_if(chunk.begin() + static_cast<std::ptrdiff_t>(i), chunk.begin() + static_cast<std::ptrdiff_t>(j),
                                                [](char b) { return static_cast<unsigned char>(b) >= 0x80; }) - chunk.begin());
      out.append(chunk.substr(i, j - i));
      i = j;
    } else if (const std::size_t n = utf8SequenceAt(chunk, i)) {
      out.append(chunk.substr(i, n));
      i += n;
    } else if (chunk.size() - i < 4 && utf8MayContinue(chunk.substr(i))) {
      break;  // a sequence cut by the end of the chunk
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  held_.assign(chunk.substr(i));
}

void PaneFilter::finish(std::string& out) {
  // Held back are a lone CR or the start of a sequence that never ended.
  const std::string rest = std::move(held_);
  held_.clear();
  for (std::size_t i = 0; i < rest.size();) {
    if (rest[i] == '\r') {
      out += "\r\n";
      ++i;
    } else if (const std::size_t n = utf8SequenceAt(rest, i)) {
      out.append(rest.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
}

std::string throughPane(std::string_view bytes) {
  PaneFilter filter;
  std::string out;
  filter.feed(bytes, out);
  filter.finish(out);
  return out;
}

namespace {

class PaneSink : public ByteSink {
 public:
  explicit PaneSink(std::unique_ptr<ByteSink> next) : next_(std::move(next)) {}
  void write(const char* data, std::size_t n) override {
    buf_.clear();
    filter_.feed(std::string_view(data, n), buf_);
    if (!buf_.empty()) next_->write(buf_.data(), buf_.size());
  }
  void close() override {
    buf_.clear();
    filter_.finish(buf_);
    if (!buf_.empty()) next_->write(buf_.data(), buf_.size());
    next_->close();
  }

 private:
  std::unique_ptr<ByteSink> next_;
  PaneFilter filter_;
  std::string buf_;
};

}  // namespace

std::unique_ptr<ByteSink> throughPaneInto(std::unique_ptr<ByteSink> next) {
  return std::make_unique<PaneSink>(std::move(next));
}

namespace {

void removeTree(const std::string& path) {
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = path + "/" + name;
      struct stat st{};
      if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        removeTree(child);
      else
        ::unlink(child.c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(path.c_str());
}

}  // namespace

namespace {

std::string newPrivateFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/koordel-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw Failure(errnoMessage(errno, pattern));
  return pattern;
}

}  // namespace

ScratchDir::ScratchDir() : path_(newPrivateFolder()) {}

std::string ScratchDir::file(std::string_view name) {
  struct stat st{};
  if (::lstat(path_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    // A new name rather than the old one: another user may have taken the old path.
    path_ = newPrivateFolder();
  }
  return path_ + "/" + std::string(name);
}

ScratchDir::~ScratchDir() { removeTree(path_); }

ScratchFiles::~ScratchFiles() {
  for (const std::string& p : paths_) ::unlink(p.c_str());
}

}  // namespace koordel
