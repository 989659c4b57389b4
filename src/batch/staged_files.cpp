#include "batch/staged_files.h"

#include <algorithm>
#include <future>
#include <optional>
#include <memory>
#include <system_error>

#include "batch/problems.h"
#include "pointlist/failure.h"
#include "pointlist/files.h"
#include "pointlist/replace.h"
#include "road/local_files.h"
#include "road/outputs.h"

namespace koordel::batch {

namespace {

bool isOwnName(const std::string& name) {
  return name == road::kWorkingIn || name == road::kWorkingOut;
}

}  // namespace

const StagedFiles::Held* StagedFiles::held(const std::string& name) const {
  const auto it = held_.find(name);
  return it == held_.end() ? nullptr : &it->second;
}

void StagedFiles::hold(const std::string& name, Held h) { held_.insert_or_assign(name, std::move(h)); }

void StagedFiles::write(const std::string& name, const road::Text& bytes) {
  auto same = std::find_if(writing_.begin(), writing_.end(), [&](const Writing& w) { return w.name == name; });
  if (same == writing_.end()) {
    same = writing_.insert(writing_.end(), Writing{name, nullptr, nullptr, {}});
  } else {
    // Saved again: the earlier bytes go; the file keeps its place in the order.
    if (same->done.valid()) same->done.wait();
    same->file.reset();
    same->failure = nullptr;
  }
  Writing& w = *same;
  try {
    w.file = replaceFile(name, road::outputOptions(name, catalogue_));
  } catch (const Failure&) {
    w.failure = std::current_exception();
    return;
  }
  auto work = [file = w.file.get(), bytes] {
    file->write(bytes->data(), bytes->size());
    file->ready();
  };
  try {
    w.done = std::async(std::launch::async, work);
  } catch (const std::system_error&) {
    w.done = std::async(std::launch::deferred, work);
  }
}

road::Text StagedFiles::readForPane(const std::string& name) {
  if (const Held* h = held(name)) {
    if (h->paneText) return h->bytes;
    if (h->bytes.made() && isPaneText(*h->bytes)) return h->bytes;
    // The bytes may be in the making still: so is their pane copy.
    return road::Text::later([bytes = h->bytes] { return isPaneText(*bytes) ? bytes : road::Text(throughPane(*bytes)); });
  }
  std::string bytes = readFromDisk(name);
  return isPaneText(bytes) ? road::Text(std::move(bytes)) : road::Text(throughPane(bytes));
}

void StagedFiles::save(const std::string& name, const road::Text& bytes) {
  hold(name, {bytes, true});
  if (!isOwnName(name)) write(name, bytes);
}

TextReader StagedFiles::open(const std::string& name) {
  if (const Held* h = held(name)) return TextReader(std::make_unique<road::TextSource>(h->bytes));
  return TextReader::openFile(name);
}

TextWriter StagedFiles::create(const std::string& name) {
  return TextWriter(std::make_unique<CollectingSink>([this, name](std::string bytes) {
    hold(name, {road::Text(std::move(bytes)), false});
  }));
}

void StagedFiles::copy(const std::string& from, const std::string& to) {
  if (from == to) return;
  if (const Held* h = held(from)) {
    const Held copy = *h;
    hold(to, copy);
    return;
  }
  hold(to, {road::Text(readFromDisk(from)), false});
}

bool StagedFiles::exists(const std::string& name) {
  if (held(name)) return true;
  return !isOwnName(name) && fileExists(name);
}

void StagedFiles::erase(const std::string& name) { held_.erase(name); }


road::Text StagedFiles::bytesOf(const std::string& name) {
  if (const Held* h = held(name)) return h->bytes;
  return road::Text(readFromDisk(name));
}

std::string StagedFiles::readFromDisk(const std::string& name) {
  const std::optional<FileStamp> before = stampOf(name);
  std::string bytes = readWholeFile(name);
  // A file that changed while it was read was read half old, half new.
  if (stampOf(name) != before) throw Failure(FailureKind::ChangedWhileRead, name);
  firstRead_.try_emplace(name, before);
  return bytes;
}

std::optional<FileStamp> StagedFiles::stamp(const std::string& name) {
  if (isOwnName(name)) return std::nullopt;  // held aside, never on disk
  return stampOf(name);
}


void StagedFiles::place(const std::string& list) {
  std::vector<Writing*> files;
  for (Writing& w : writing_) files.push_back(&w);
  // The list itself is the last to be touched.
  std::stable_partition(files.begin(), files.end(), [&list](const Writing* w) { return w->name != list; });
  std::exception_ptr first;
  const Writing* failed = nullptr;
  for (Writing* w : files) {
    if (w->done.valid()) {
      try {
        w->done.get();
      } catch (...) {
        w->failure = std::current_exception();
      }
    }
    if (w->failure && !first) {
      first = w->failure;
      failed = w;
    }
  }
  try {
    if (first) std::rethrow_exception(first);
    // The list itself, changed by another program since the road read it, is left as
    // that program made it, and so is every file made of the old one.
    const auto read = firstRead_.find(list);
    if (read != firstRead_.end() && stampOf(list) != read->second) throw Failure(FailureKind::ChangedWhileRead, list);
    for (Writing* w : files) {
      failed = w;
      w->file->commit();
    }
  } catch (const Failure& f) {
    if (f.kind() == FailureKind::ChangedWhileRead) throw;
    // Every file was written beside its target before the first replaced its target, so
    // only a rename itself can fail here, rarely; the message then says which files are
    // new already.
    std::string replaced;
    if (!first)
      for (const Writing* w : files) {
        if (w == failed) break;
        replaced += (replaced.empty() ? "" : ", ") + w->name;
      }
    const std::string why = f.systemError() != 0 ? systemWords(f.systemError()) : failureWords(f);
    throw Problem("koordel-batch: cannot write " + failed->name + ": " + why +
                  (replaced.empty() ? std::string() : "; already replaced: " + replaced));
  }
}

}  // namespace koordel::batch
