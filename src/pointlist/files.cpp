#include "pointlist/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "pointlist/failure.h"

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

void writeWholeFile(const std::string& path, std::string_view bytes) {
  Fd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (out.get() < 0) throw Failure(unableToCreate(path));
  if (!writeAll(out.get(), bytes.data(), bytes.size())) throw Failure(errnoMessage(errno, path));
  if (!out.close()) throw Failure(errnoMessage(errno, path));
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

}  // namespace

std::string throughPane(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 32);
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '\r') {
      out += "\r\n";
      i += (i + 1 < s.size() && s[i + 1] == '\n') ? 2u : 1u;
    } else if (c == '\n') {
      out += "\r\n";
      ++i;
    } else if (const std::size_t n = utf8SequenceAt(s, i)) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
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

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/koordel-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw Failure(errnoMessage(errno, pattern));
  path_ = pattern;
}

ScratchDir::~ScratchDir() { removeTree(path_); }

}  // namespace koordel
