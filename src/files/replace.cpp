// Replacing a file, the part that is the same on Linux and Windows: the sinks that write
// the new file and put it in the target's place. How the new file is made and put there
// is in replace_posix.cpp and replace_win.cpp.
#include "files/replace.h"

#include <cerrno>
#include <utility>

#include "files/failure.h"
#include "files/folder_sync.h"
#include "files/lock.h"
#include "files/replace_parts.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace koordel {

NameTooLong::NameTooLong(std::string path, std::string part, std::size_t length, std::size_t limit)
    : Failure(FailureKind::UnableToCreate, std::move(path), ENAMETOOLONG, FileOp::Create),
      part_(std::move(part)),
      length_(length),
      limit_(limit) {}

namespace replacing {

std::string newNameTail() {
#ifdef _WIN32
  const unsigned long id = ::GetCurrentProcessId();
#else
  const long id = static_cast<long>(::getpid());
#endif
  return std::string(".") + kTemporaryTag + std::to_string(id) + "-";
}

namespace {

// Writes a new file beside the target and puts it in the target's place on commit.
class ReplacementSink : public Replacement {
 public:
  ReplacementSink(Fd fd, std::string temp, Temporary mark, std::string target, const std::string& shownName,
                  std::function<void()> beforeCommit)
      : fd_(std::move(fd)),
        temp_(std::move(temp)),
        mark_(std::move(mark)),
        target_(std::move(target)),
        shownName_(shownName),
        beforeCommit_(std::move(beforeCommit)) {}
  ~ReplacementSink() override {
    // Dropped unclosed: the new file goes (closed first: Windows erases no open file),
    // the old one stays as it was.
    if (!done_) {
      fd_.close();
      eraseNew(temp_);
    }
  }
  void write(const char* data, std::size_t n) override {
    if (!writeAll(fd_.get(), data, n)) {
      const int err = errno;
      throw systemFailure(err, shownName_, FileOp::Write);
    }
  }
  void ready() override {
    // On the disk before the new file takes the old one's place, so that after a crash
    // the name holds the old file or the whole new one.
    if (!syncToDisk(fd_.get())) {
      const int err = errno;
      throw systemFailure(err, shownName_, FileOp::Write);
    }
    if (const int err = fd_.close()) throw systemFailure(err, shownName_, FileOp::Close);
  }
  std::string writtenAt() const override { return temp_; }
  void commit() override {
    // Two programs that replace the same file take turns, so that a check before the
    // replacement still holds when it is made.
    const AdvisoryLock turn = AdvisoryLock::lockFile(target_, kReplacementPatience);
    if (turn.state() == AdvisoryLock::State::Busy)
      throw Failure(FailureKind::AccessDenied, shownName_, EBUSY, FileOp::Create);
    if (beforeCommit_) beforeCommit_();
    if (!putInPlace(temp_, target_)) {
      const int err = errno;
      throw Failure(FailureKind::UnableToCreate, shownName_, err, FileOp::Create);
    }
    done_ = true;
    mark_.forget();
    renamedInto(target_);
  }

 private:
  Fd fd_;
  std::string temp_;
  Temporary mark_;
  std::string target_;
  std::string shownName_;
  std::function<void()> beforeCommit_;
  bool done_ = false;
};

class Streamed : public Replacement {
 public:
  Streamed(Fd fd, const std::string& shownName) : out_(std::move(fd), shownName) {}
  void write(const char* data, std::size_t n) override { out_.write(data, n); }
  void ready() override { out_.close(); }
  void commit() override {}

 private:
  DescriptorSink out_;
};

}  // namespace

std::unique_ptr<Replacement> newFileBeside(Fd fd, std::string temp, Temporary mark, std::string target,
                                           const std::string& shownName, std::function<void()> beforeCommit) {
  return std::make_unique<ReplacementSink>(std::move(fd), std::move(temp), std::move(mark), std::move(target),
                                           shownName, std::move(beforeCommit));
}

std::unique_ptr<Replacement> streamed(Fd fd, const std::string& shownName) {
  return std::make_unique<Streamed>(std::move(fd), shownName);
}

}  // namespace replacing

void writeWholeFile(const std::string& path, std::string_view bytes, ReplaceOptions options) {
  auto sink = replaceFile(path, std::move(options));
  sink->write(bytes.data(), bytes.size());
  sink->close();
}

}  // namespace koordel
