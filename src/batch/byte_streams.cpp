#include "batch/byte_streams.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "batch/platform.h"
#include "batch/problems.h"
#include "files/cleanup.h"
#include "files/descriptor.h"
#include "files/failure.h"
#include "formats/layout.h"

namespace koordel::batch {

namespace {

// The folders that scratch files have been handed out in, for nameInMessages. They stay
// known after the folder has gone: a failure is worded once the work that made it has
// unwound, its scratch folder with it.
std::mutex foldersMutex;
std::vector<std::string> scratchFolders;

void rememberFolder(const std::string& folder) {
  const std::lock_guard<std::mutex> lock(foldersMutex);
  if (std::find(scratchFolders.begin(), scratchFolders.end(), folder) == scratchFolders.end())
    scratchFolders.push_back(folder);
}

}  // namespace

std::string nameInMessages(const std::string& path) {
  const std::lock_guard<std::mutex> lock(foldersMutex);
  for (const std::string& folder : scratchFolders)
    if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/')
      return "the scratch file " + path;
  return path;
}

Scratch::Scratch() {
  try {
    dir_ = std::make_unique<ScratchDir>();
  } catch (const Failure& f) {
    throw Problem("koordel-batch: cannot make a scratch folder: " + failureWords(f));
  }
  rememberFolder(dir_->path());
}

std::string Scratch::file(const std::string& stem) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::string path = dir_->file(std::to_string(serial_++) + "-" + stem);
  // The folder may be a new one, the old one having been removed.
  rememberFolder(dir_->path());
  return path;
}

Input::Input(Fd owned, int fd, std::string shown) : owned_(std::move(owned)), fd_(fd), shown_(std::move(shown)) {}

void guardTemporaries(const std::vector<std::string>& files) {
  removeTemporariesOnSignals();
  std::vector<std::string> folders;
  for (const std::string& f : files)
    if (f != "-") folders.push_back(folderOf(f));
  removeLeftoversOfEndedRuns(folders);
}

namespace {

// Throws a Problem for what is no list and could be read for ever; `opened` tells
// whether `seen` is of the open descriptor or of a name not opened yet.
void refuseDevices(const FileSeen& seen, bool opened, const std::string& shown) {
  if (seen.kind == FileKind::Device)
    throw Problem("koordel-batch: cannot read " + shown + ": it is a device, not a list of points");
  if (seen.kind == FileKind::Socket && !opened)
    throw Problem("koordel-batch: cannot read " + shown + ": it is a socket, not a list of points");
}

}  // namespace

Input Input::open(const std::string& arg) {
  const bool standard = arg == "-";
  Fd owned;
  if (!standard) {
    // Windows would call such a name invalid, which says nothing of the pattern.
    if (isUnmatchedPattern(arg)) throw Problem("koordel-batch: cannot open " + arg + ": no file matches the pattern");
    // Looked at before it is opened: opening a device may itself do something.
    const std::optional<FileSeen> named = seenAt(arg);
    if (named) refuseDevices(*named, false, arg);
    owned = openForReading(arg);
    if (!owned) {
      // Windows opens no folder for reading, and tells it as a denial.
      const int err = named && named->kind == FileKind::Folder ? EISDIR : errno;
      throw systemFailure(err, arg, FileOp::Open);
    }
  }
  // A closed standard input has the null device in its place: it would pass for an
  // empty list.
  if (standard && wasClosed(0))
    throw Problem(std::string("koordel-batch: cannot read ") + kStandardInput + ": it is closed");
  const int fd = standard ? 0 : owned.get();
  Input input(std::move(owned), fd, standard ? kStandardInput : arg);
  const std::optional<FileSeen> seen = seenOn(fd);
  if (!seen) {
    const int err = errno;
    throw systemFailure(err, input.shown_, FileOp::Open);
  }
  if (seen->kind == FileKind::Folder) throw systemFailure(EISDIR, input.shown_, FileOp::Open);
  refuseDevices(*seen, true, input.shown_);
  if (seen->kind == FileKind::Regular) {
    // Standard input may have been read in part before; the list is what is left.
    const off_t at = standard ? ::lseek(fd, 0, SEEK_CUR) : 0;
    if (at >= 0) {
      input.start_ = at;
      const auto from = static_cast<std::uint64_t>(at);
      input.size_ = seen->size > from ? seen->size - from : 0;
    }
  }
  return input;
}

Input Input::copied(const std::string& copy) {
  Input input = open(copy);
  input.shown_ = kStandardInput;
  return input;
}

std::unique_ptr<ByteSource> Input::range(off_t begin, off_t end) const {
  // Bytes appended meanwhile are not read: the list is the file as it was opened.
  const off_t known = start_.value_or(0) + static_cast<off_t>(size_);
  end = std::min(end, known);
  return std::make_unique<KnownRange>(fd_, shown_, std::min(begin, end), end);
}

std::string_view Input::bytes(std::uint64_t from, std::uint64_t to, std::string& buffer) const {
  const std::unique_ptr<ByteSource> source = range(begin() + static_cast<off_t>(from), begin() + static_cast<off_t>(to));
  return engine::readRange(*source, static_cast<std::size_t>(to - from), buffer);
}

std::unique_ptr<ByteSource> Input::source() {
  // A file is read from where the list starts, by offset: whatever read it before (the
  // check of an export) may have left its position anywhere.
  if (start_) return range(*start_, DescriptorSource::kToTheEnd);
  return std::make_unique<DescriptorSource>(fd_, shown_);
}

TextReader Input::reread() const {
  if (start_) return TextReader(range(*start_, DescriptorSource::kToTheEnd));
  return TextReader(std::make_unique<DescriptorSource>(fd_, shown_));
}

CountingSource::CountingSource(std::unique_ptr<ByteSource> inner, Progress& progress)
    : inner_(std::move(inner)), progress_(progress) {}

std::size_t CountingSource::read(char* buf, std::size_t n) {
  const std::size_t got = inner_->read(buf, n);
  if (got > 0 && !cut_) {
    if (const void* z = std::memchr(buf, kCtrlZ, got)) {
      cut_ = true;
      const auto before = static_cast<std::size_t>(static_cast<const char*>(z) - buf);
      if (before > 0) last_ = buf[before - 1];
    } else {
      last_ = buf[got - 1];
    }
  }
  progress_.advance(got);
  return got;
}

PaneSource::PaneSource(std::unique_ptr<ByteSource> inner) : inner_(std::move(inner)), chunk_(kChunk, '\0') {}

std::size_t PaneSource::read(char* buf, std::size_t n) {
  while (at_ == out_.size() && !ended_) {
    out_.clear();
    at_ = 0;
    const std::size_t got = inner_->read(chunk_.data(), chunk_.size());
    if (got == 0) {
      filter_.finish(out_);
      ended_ = true;
    } else {
      filter_.feed(std::string_view(chunk_.data(), got), out_);
    }
  }
  const std::size_t take = std::min(n, out_.size() - at_);
  std::memcpy(buf, out_.data() + at_, take);
  at_ += take;
  return take;
}

PrefixSource::PrefixSource(std::string prefix, std::unique_ptr<ByteSource> inner)
    : prefix_(std::move(prefix)), inner_(std::move(inner)) {}

std::size_t PrefixSource::read(char* buf, std::size_t n) {
  if (at_ < prefix_.size()) {
    const std::size_t take = std::min(n, prefix_.size() - at_);
    std::memcpy(buf, prefix_.data() + at_, take);
    at_ += take;
    return take;
  }
  return inner_->read(buf, n);
}

std::unique_ptr<ByteSink> scratchSink(const std::string& path) {
  // No one else has any business reading the user's points.
  return fileSink(path, 0600);
}

std::unique_ptr<ByteSource> scratchSource(const std::string& path, Progress& progress) {
  return std::make_unique<CountingSource>(fileSource(path), progress);
}

TextReader countedReader(const std::string& path, Progress& progress) {
  return TextReader(scratchSource(path, progress));
}

void needStandardOutput() {
  if (wasClosed(1)) throw Problem(std::string("koordel-batch: cannot write ") + kStandardOutput + ": it is closed");
}

std::unique_ptr<ByteSink> standardOutput() {
  needStandardOutput();
  return std::make_unique<DescriptorSink>(1, kStandardOutput);
}

DropFirstLine::DropFirstLine(std::unique_ptr<ByteSink> next) : next_(std::move(next)) {}

void DropFirstLine::write(const char* data, std::size_t n) {
  if (dropping_) {
    const void* end = std::memchr(data, '\n', n);
    if (!end) return;
    dropping_ = false;
    const auto skip = static_cast<std::size_t>(static_cast<const char*>(end) - data) + 1;
    data += skip;
    n -= skip;
  }
  if (n > 0) next_->write(data, n);
}

void DropFirstLine::close() { next_->close(); }

DropFirstBytes::DropFirstBytes(std::uint64_t n, std::unique_ptr<ByteSink> next) : left_(n), next_(std::move(next)) {}

void DropFirstBytes::write(const char* data, std::size_t n) {
  const auto skip = static_cast<std::size_t>(std::min<std::uint64_t>(left_, n));
  left_ -= skip;
  if (n > skip) next_->write(data + skip, n - skip);
}

void DropFirstBytes::close() { next_->close(); }

void pour(ByteSource& from, ByteSink& to) {
  std::string buf(kChunk, '\0');
  while (const std::size_t got = from.read(buf.data(), buf.size())) to.write(buf.data(), got);
}

}  // namespace koordel::batch
