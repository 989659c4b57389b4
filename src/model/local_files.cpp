#include "model/local_files.h"

#include <filesystem>
#include <system_error>

#include "files/cleanup.h"
#include "files/records.h"
#include "formats/pane_filter.h"
#include "model/messages.h"
#include "model/outputs.h"

namespace koordel::model {

bool LocalFiles::isOwn(const std::string& name) const {
  return name == kWorkingIn || name == kWorkingOut || name.rfind(scratch_.path() + "/", 0) == 0;
}

ReplaceOptions outputOptions(const std::string& name, const std::string& catalogue) {
  ReplaceOptions options;
  // Output names append to the whole chosen name, so the name tells what a file is made of.
  if (!catalogue.empty() && name.size() > catalogue.size() && name.rfind(catalogue, 0) == 0)
    options.accessFrom = catalogue;
  return options;
}

ReplaceOptions LocalFiles::optionsFor(const std::string& name) const {
  // The working lists are copies of the catalogue and what is made of it.
  if (!catalogue_.empty() && (name == kWorkingIn || name == kWorkingOut))
    return ReplaceOptions{.accessFrom = catalogue_, .beforeCommit = {}};
  return outputOptions(name, catalogue_);
}

Text LocalFiles::readForPane(const std::string& name) {
  if (!isOwn(name)) {
    catalogue_ = name;
    // What an ended run left beside the catalogue goes before this one writes there.
    const std::string folder = folderOf(name);
    if (swept_.insert(folder).second) removeLeftoversOfEndedRuns({folder});
  }
  const std::optional<FileStamp> before = mayBeAskedOf(name) ? stampOf(name) : std::nullopt;
  std::string bytes = readWholeFile(name, kLargestPaneFile);
  // The bytes are here anyway: whether the window wrote them is told without reading
  // them again.
  if (before && stampOf(name) == before) remember(name, koordel::digestOf(bytes), before);
  return isPaneText(bytes) ? Text(std::move(bytes)) : Text(throughPane(bytes));
}

bool LocalFiles::mayBeAskedOf(const std::string& name) const {
  return !isOwn(name) && (name == catalogue_ || name == backupOf(catalogue_));
}

void LocalFiles::remember(const std::string& name, Digest digest, const std::optional<FileStamp>& stamp) {
  if (stamp) digests_.insert_or_assign(name, Known{*stamp, digest});
}

void LocalFiles::save(const std::string& name, const Text& bytes) {
  const std::unique_ptr<Replacement> file = replaceFile(name, optionsFor(name));
  if (!mayBeAskedOf(name)) {
    bytes.writeTo(*file);
    return file->close();
  }
  DigestSink digest(file.get());
  bytes.writeTo(digest);
  file->close();
  remember(name, digest.digest(), stampOf(name));
}

void LocalFiles::saveMadeFrom(const std::string& name, const Text& bytes, const std::string& from,
                              const std::function<void(const Saved&)>& noted) {
  const std::unique_ptr<Replacement> file = replaceFile(name, optionsFor(name));
  DigestSink digest(file.get());
  bytes.writeTo(digest);
  file->ready();
  Saved saved{digest.size(), digest.digest(), std::nullopt};
  noted(saved);
  if (const std::optional<Digest> backup = digestOf(from)) file->restorableFrom(from, *backup);
  file->commit();
  saved.stamp = stampOf(name);
  remember(name, saved.digest, saved.stamp);
  noted(saved);
}

std::optional<Digest> LocalFiles::digestOf(const std::string& name) {
  const std::optional<FileStamp> now = stampOf(name);
  if (!now) return std::nullopt;
  if (const auto known = digests_.find(name); known != digests_.end() && known->second.stamp == *now)
    return known->second.digest;
  const std::optional<Digest> digest = digestOfFile(name);
  if (digest && stampOf(name) == now) remember(name, *digest, now);
  return digest;
}

TextReader LocalFiles::open(const std::string& name) { return TextReader::openFile(name); }

// A working list is replaced, never written through: it may be another name (a hard
// link) of a file that the user keeps. A scratch file in the private folder has no
// other name and needs no sync before a rename.
TextWriter LocalFiles::create(const std::string& name) {
  if (name.rfind(scratch_.path() + "/", 0) == 0) return TextWriter::createFile(name);
  return TextWriter(replaceFile(name, optionsFor(name)));
}

void LocalFiles::copy(const std::string& from, const std::string& to) { copyFile(from, to); }

bool LocalFiles::exists(const std::string& name) { return fileExists(name); }

void LocalFiles::erase(const std::string& name) { eraseFile(name); }

std::string LocalFiles::scratch(std::string_view name) { return scratch_.file(name); }

Text LocalFiles::bytesOf(const std::string& name) {
  TextReader probe = open(name);  // a missing working list is "File not found", as for the reader
  probe.close();
  return Text(readWholeFile(name));
}

namespace {

// The folder the program runs in, in UTF-8 (the bytes as they are on Linux).
std::string currentFolder() {
  std::error_code error;
  const std::u8string folder = std::filesystem::current_path(error).u8string();
  if (error || folder.empty()) return ".";
  return std::string(folder.begin(), folder.end());
}

}  // namespace

WindowStart startWindow(const std::function<void(const std::string&)>& warn) {
  WindowStart start;
  start.lock = AdvisoryLock::tryLockFile(kWorkingListsLock);
  if (start.lock.state() == AdvisoryLock::State::Busy) {
    const std::string& host = start.lock.otherHost();
    start.refusal = host.empty() ? msg::folderInUse(currentFolder()) : msg::folderInUseOnHost(currentFolder(), host);
    return start;
  }
  // A lock that cannot be had at all keeps no window from its work. Where that is for
  // want of locks, a second window could start here unseen: the user learns so. Where
  // it is for want of a right to the folder (Windows locks no folder), no working list
  // can be written here either, and there is nothing to tell.
  if (start.lock.state() == AdvisoryLock::State::NotPossible && start.lock.withoutLocks() && warn)
    warn(msg::folderNotTaken(currentFolder()));
  removeTemporariesOnSignals();
  removeLeftoversOfEndedRuns({"."});
  for (const InterruptedWrite& w : recoverInterruptedWrites())
    start.notices.push_back(w.restoredFrom.empty() ? msg::writeBrokenOff(w.path)
                                                   : msg::writeBrokenOffAndRestored(w.path, w.restoredFrom));
  return start;
}

}  // namespace koordel::model
