/*
 * Writes out texts that lie in a file or are made on demand, without gathering them in memory
 * here. A FileText copies its file, through the pane filter if asked. A MadeText runs make_ until
 * a landing has put its bytes into a file, and copies that file from then on. Its state is shared
 * between threads under lock_: whoever gets true from setOut() must go on to land(), because
 * file(), failure() and all that call them wait until then.
 */
#include "batch/streams.h"

#include <sys/types.h>

#include <cerrno>
#include <memory>
#include <string>

#include "batch/byte_streams.h"
#include "files/descriptor.h"
#include "files/failure.h"
#include "formats/pane_filter.h"
#include "files/stamp.h"

namespace koordel::batch {

namespace {

Fd opened(const std::string& path) {
  Fd fd = openForReading(path);
  if (!fd) {
    // Taken at once, before another call can change errno.
    const int err = errno;
    throw systemFailure(err, path, FileOp::Open);
  }
  return fd;
}

// Copies the file `path` to `out`; with `asRead`, a file that is not as it was then,
// before the copy or after it, is a failure.
void copyFile(const std::string& path, ByteSink& out, const std::optional<FileStamp>& asRead = std::nullopt) {
  DescriptorSource from(opened(path), path, 0);
  std::string buf(std::size_t{1} << 20, '\0');
  std::uint64_t copied = 0;
  while (const std::size_t got = from.read(buf.data(), buf.size())) {
    out.write(buf.data(), got);
    copied += got;
  }
  // Checked only after the copy, so `out` may already hold bytes when this throws, and they must
  // not be used.
  if (asRead && (copied != static_cast<std::uint64_t>(asRead->size) || stampOf(path) != *asRead))
    throw Failure(FailureKind::ChangedWhileRead, path);
}

// Reads just the tail: for 10 bytes and a suffix of 2, bytes 8 and 9. A missing file, or one
// shorter than the suffix, gives no answer instead of false.
std::optional<bool> fileEndsWith(const std::string& path, std::string_view suffix) {
  const std::optional<FileStamp> seen = stampOf(path);
  if (!seen || seen->size < static_cast<std::int64_t>(suffix.size())) return std::nullopt;
  const auto end = static_cast<off_t>(seen->size);
  DescriptorSource last(opened(path), path, end - static_cast<off_t>(suffix.size()), end);
  std::string bytes(suffix.size(), '\0');
  std::size_t got = 0;
  // A read may bring fewer bytes than asked for; none at all means the file has shrunk since its
  // stamp was taken.
  while (got < bytes.size())
    if (const std::size_t n = last.read(bytes.data() + got, bytes.size() - got)) got += n;
    else return std::nullopt;
  return bytes == suffix;
}

}  // namespace

void FileText::writeTo(ByteSink& out) const {
  if (!throughPane_) return copyFile(path_, out, asRead_);
  const std::unique_ptr<ByteSink> pane = throughPaneInto(std::make_unique<BorrowedSink>(out));
  copyFile(path_, *pane, asRead_);
  pane->close();
}

std::optional<bool> FileText::endsWith(std::string_view suffix) const {
  // The filter may change the ending, so the file's own last bytes prove nothing.
  if (throughPane_) return std::nullopt;
  return fileEndsWith(path_, suffix);
}

void MadeText::writeTo(ByteSink& out) const {
  const std::string at = file();
  if (!at.empty()) return copyFile(at, out);
  make_(out);
}

// Waits while the text is out. make_ must therefore not ask for this same text's file during
// land(): it would wait for itself.
std::string MadeText::file() const {
  std::unique_lock<std::mutex> hold(lock_);
  landed_.wait(hold, [this] { return way_ != Way::Out; });
  return path_;
}

std::optional<bool> MadeText::endsWith(std::string_view suffix) const {
  const std::string at = file();
  if (at.empty()) return std::nullopt;
  return fileEndsWith(at, suffix);
}

// Only one caller can claim the text. A landed text cannot be claimed again, but one whose landing
// failed is back Home and can be.
bool MadeText::setOut() const {
  const std::lock_guard<std::mutex> hold(lock_);
  if (way_ != Way::Home) return false;
  way_ = Way::Out;
  return true;
}

// make_ runs without the lock; success and failure both end in arrive(), or the waiting threads
// would never wake. After a failure the path is empty, so writeTo() makes the text anew.
void MadeText::land(ByteSink& out, const std::string& path) const {
  const auto arrive = [this](std::string at, std::exception_ptr failure) {
    const std::lock_guard<std::mutex> hold(lock_);
    way_ = at.empty() ? Way::Home : Way::Landed;
    path_ = std::move(at);
    failure_ = std::move(failure);
    landed_.notify_all();
  };
  try {
    make_(out);
  } catch (...) {
    arrive({}, std::current_exception());
    throw;
  }
  arrive(path, nullptr);
}

// Tells of the latest landing: one that goes through clears an earlier failure.
std::exception_ptr MadeText::failure() const {
  std::unique_lock<std::mutex> hold(lock_);
  landed_.wait(hold, [this] { return way_ != Way::Out; });
  return failure_;
}

}  // namespace koordel::batch
