#include "pointlist/replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <utility>

#include "pointlist/descriptor.h"
#include "pointlist/failure.h"

namespace koordel {

namespace {

// Writes a new file beside the target and renames it over the target on close.
class ReplacementSink : public Replacement {
 public:
  ReplacementSink(Fd fd, std::string temp, std::string target, const std::string& shownName)
      : out_(std::move(fd), shownName), temp_(std::move(temp)), target_(std::move(target)), shownName_(shownName) {}
  ~ReplacementSink() override {
    // Dropped unclosed: the new file goes, the old one stays as it was.
    if (!done_) ::unlink(temp_.c_str());
  }
  void write(const char* data, std::size_t n) override { out_.write(data, n); }
  void ready() override {
    // Synced before the rename, so that after a crash the name holds the old file or
    // the whole new one.
    if (::fdatasync(out_.descriptor()) != 0 && errno != EINVAL) {
      const int err = errno;
      throw systemFailure(err, shownName_, FileOp::Write);
    }
    out_.close();
  }
  void commit() override {
    // The name itself is refused here at the latest (too long, say): the file could
    // not be created under it.
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
      const int err = errno;
      throw Failure(FailureKind::UnableToCreate, shownName_, err, FileOp::Create);
    }
    done_ = true;
  }

 private:
  DescriptorSink out_;
  std::string temp_;
  std::string target_;
  std::string shownName_;
  bool done_ = false;
};

// Writes the file itself, where no new file can be made beside it.
class InPlace : public Replacement {
 public:
  InPlace(Fd fd, const std::string& shownName) : out_(std::move(fd), shownName) {}
  void write(const char* data, std::size_t n) override { out_.write(data, n); }
  void ready() override { out_.close(); }
  void commit() override {}

 private:
  DescriptorSink out_;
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

std::unique_ptr<Replacement> replaceFile(const std::string& path) {
  const std::string target = resolvedTarget(path);
  struct stat st{};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (!exists || S_ISREG(st.st_mode)) {
    const auto slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = folder + "." + base.substr(0, 200) + ".koordel-XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd) {
      if (exists) {
        // The replacement keeps what the old file had: its mode and, where allowed, owner.
        ::fchmod(fd.get(), st.st_mode & 07777);
        if (::fchown(fd.get(), st.st_uid, st.st_gid) != 0) ::fchmod(fd.get(), st.st_mode & 0777);
      } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd.get(), 0666 & ~mask);
      }
      return std::make_unique<ReplacementSink>(std::move(fd), temp, target, path);
    }
  }
  // A device, or a folder that takes no new file but whose file may be writable.
  Fd fd = createForWriting(path);
  if (!fd) {
    const int err = errno;
    throw Failure(FailureKind::UnableToCreate, path, err, FileOp::Create);
  }
  return std::make_unique<InPlace>(std::move(fd), path);
}

void writeWholeFile(const std::string& path, std::string_view bytes) {
  auto sink = replaceFile(path);
  sink->write(bytes.data(), bytes.size());
  sink->close();
}

}  // namespace koordel
