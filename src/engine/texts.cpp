#include "engine/texts.h"

#include <sys/types.h>

#include <cerrno>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "files/descriptor.h"
#include "files/failure.h"
#include "files/private_copy.h"
#include "formats/pane_filter.h"

namespace koordel::engine {

namespace {

// The bytes of a text kept in a file.
class InPrivateCopy : public model::Text::Held {
 public:
  explicit InPrivateCopy(std::unique_ptr<const PrivateCopy> copy) : copy_(std::move(copy)) {}
  std::string_view bytes() const override { return copy_->bytes(); }
  void mayLeaveMemory() const override { copy_->mayLeaveMemory(); }

 private:
  std::unique_ptr<const PrivateCopy> copy_;
};

// keptIn(), given up (the text itself) as soon as `wanted` turns false.
model::Text keptIn(const model::Text& text, const std::string& path, const std::function<bool()>& wanted) {
  if (text.kept()) return text;
  std::unique_ptr<const PrivateCopy> copy = PrivateCopy::of(text.view(), path, wanted);
  if (!copy) return text;
  return model::Text::held(std::make_shared<const InPrivateCopy>(std::move(copy)), text);
}

}  // namespace

model::Text later(std::function<model::Text()> make) {
  std::shared_future<model::Text> making;
  try {
    making = std::async(std::launch::async, make).share();
  } catch (const std::system_error&) {
    // No thread to be had: the text is made where it is first looked at.
    making = std::async(std::launch::deferred, std::move(make)).share();
  }
  return model::Text::pending(std::make_shared<const std::shared_future<model::Text>>(std::move(making)));
}

model::Text keptIn(const model::Text& text, const std::string& path) {
  return keptIn(text, path, [] { return true; });
}

model::Text keptLater(model::Text text, std::string path) {
  std::promise<model::Text> kept;
  auto making = std::make_shared<const std::shared_future<model::Text>>(kept.get_future().share());
  // Once no one holds the text any more, the file is left unwritten.
  std::weak_ptr<const std::shared_future<model::Text>> wanted = making;
  try {
    // Not a task of std::async: its future, once given up, would wait for the thread.
    std::thread([kept = std::move(kept), text, path = std::move(path), wanted = std::move(wanted)]() mutable {
      try {
        kept.set_value(keptIn(text, path, [&wanted] { return !wanted.expired(); }));
      } catch (...) {
        kept.set_value(text);  // no memory to keep it with: it stays in memory
      }
      text = model::Text();
    }).detach();
  } catch (const std::system_error&) {
    return text;  // no thread to be had: it stays in memory
  }
  return model::Text::pending(std::move(making));
}

namespace {

Fd opened(const std::string& path) {
  Fd fd = openForReading(path);
  if (!fd) {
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
  if (asRead && (copied != static_cast<std::uint64_t>(asRead->size) || stampOf(path) != *asRead))
    throw Failure(FailureKind::ChangedWhileRead, path);
}

std::optional<bool> fileEndsWith(const std::string& path, std::string_view suffix) {
  const std::optional<FileStamp> seen = stampOf(path);
  if (!seen || seen->size < static_cast<std::int64_t>(suffix.size())) return std::nullopt;
  const auto end = static_cast<off_t>(seen->size);
  DescriptorSource last(opened(path), path, end - static_cast<off_t>(suffix.size()), end);
  std::string bytes(suffix.size(), '\0');
  std::size_t got = 0;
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
  if (throughPane_) return std::nullopt;
  return fileEndsWith(path_, suffix);
}

void MadeText::writeTo(ByteSink& out) const {
  const std::string at = file();
  if (!at.empty()) return copyFile(at, out);
  make_(out);
}

std::string MadeText::file() const {
  std::unique_lock<std::mutex> hold(lock_);
  arrived_.wait(hold, [this] { return where_ != Where::OnTheirWay; });
  return path_;
}

std::optional<bool> MadeText::endsWith(std::string_view suffix) const {
  const std::string at = file();
  if (at.empty()) return std::nullopt;
  return fileEndsWith(at, suffix);
}

bool MadeText::takeWayOut() const {
  const std::lock_guard<std::mutex> hold(lock_);
  if (where_ != Where::Anew) return false;
  where_ = Where::OnTheirWay;
  return true;
}

void MadeText::land(ByteSink& out, const std::string& path) const {
  const auto arrive = [this](std::string at, std::exception_ptr failure) {
    const std::lock_guard<std::mutex> hold(lock_);
    where_ = at.empty() ? Where::Anew : Where::InTheirFile;
    path_ = std::move(at);
    failure_ = std::move(failure);
    arrived_.notify_all();
  };
  try {
    make_(out);
  } catch (...) {
    arrive({}, std::current_exception());
    throw;
  }
  arrive(path, nullptr);
}

std::exception_ptr MadeText::failure() const {
  std::unique_lock<std::mutex> hold(lock_);
  arrived_.wait(hold, [this] { return where_ != Where::OnTheirWay; });
  return failure_;
}

}  // namespace koordel::engine
