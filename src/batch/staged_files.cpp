#include "batch/staged_files.h"

#include <algorithm>
#include <future>
#include <optional>
#include <memory>
#include <system_error>

#include "batch/problems.h"
#include "engine/texts.h"
#include "files/failure.h"
#include "files/files.h"
#include "files/replace.h"
#include "model/local_files.h"
#include "model/outputs.h"
#include "formats/pane_filter.h"

namespace koordel::batch {

namespace {

bool isOwnName(const std::string& name) {
  return name == model::kWorkingIn || name == model::kWorkingOut;
}

}  // namespace

const StagedFiles::Held* StagedFiles::held(const std::string& name) const {
  const auto it = held_.find(name);
  return it == held_.end() ? nullptr : &it->second;
}

void StagedFiles::hold(const std::string& name, Held h) { held_.insert_or_assign(name, std::move(h)); }

StagedFiles::~StagedFiles() {
  // Texts being written may read back from any of these files: all are done first.
  for (std::list<Writing>* files : {&writing_, &prepared_, &superseded_})
    for (Writing& w : *files)
      if (w.done.valid()) w.done.wait();
}

namespace {

// Starts `work`, on a thread of its own where one is to be had.
std::future<void> started(std::function<void()> work) {
  try {
    return std::async(std::launch::async, work);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::move(work));
  }
}

}  // namespace

void StagedFiles::write(const std::string& name, const model::Text& bytes) {
  auto same = std::find_if(writing_.begin(), writing_.end(), [&](const Writing& w) { return w.name == name; });
  // Made for the catalogue already, straight into its file.
  const auto made = std::find_if(prepared_.begin(), prepared_.end(),
                                 [&](const Writing& w) { return w.name == name && w.bytes.sameAs(bytes); });
  if (same != writing_.end()) {
    if (same->bytes.sameAs(bytes) && same->file) return;  // saved again as it is
    // Saved again: the earlier bytes go; the file keeps its place in the order.
    if (same->done.valid()) same->done.wait();
    if (made != prepared_.end()) {
      writing_.splice(same, prepared_, made);
      superseded_.splice(superseded_.end(), writing_, same);
      return;
    }
    // A text may still be read back from the earlier file: it stays until the files are
    // placed.
    if (same->file && !same->file->writtenAt().empty() && engine::fileOf(same->bytes) == same->file->writtenAt())
      superseded_.push_back(Writing{name, std::move(same->file), nullptr, {}, same->bytes});
    same->file.reset();
    same->failure = nullptr;
    same->written = std::make_shared<std::optional<Written>>();
    same->from.clear();
    same->noted = nullptr;
  } else if (made != prepared_.end()) {
    writing_.splice(writing_.end(), prepared_, made);
    return;
  } else {
    same = writing_.insert(writing_.end(), Writing{name, nullptr, nullptr, {}, {}});
  }
  Writing& w = *same;
  w.bytes = bytes;
  try {
    w.file = replaceFile(name, model::outputOptions(name, catalogue_));
  } catch (const Failure&) {
    w.failure = std::current_exception();
    return;
  }
  // A text made as it is written goes into this file, and is read back from there.
  const model::Text::Stream* making = bytes.stream();
  const bool landing = making && making->takeWayOut();
  // Only the catalogue's digest and its backup's are asked for (the record of what was
  // written from the backup): the outputs, the drawings above all, go as they are.
  const bool digested = name == catalogue_ || name == model::backupOf(catalogue_);
  w.done = started([file = w.file.get(), bytes, making = landing ? making : nullptr, written = w.written, digested] {
    DigestSink digest(file);
    ByteSink& out = digested ? static_cast<ByteSink&>(digest) : *file;
    if (making) making->land(out, file->writtenAt());
    else bytes.writeTo(out);
    file->ready();
    if (digested) *written = Written{digest.size(), digest.digest()};
  });
}

std::optional<model::Text> StagedFiles::makeForCatalogue(const std::string& name,
                                                        const std::function<bool(ByteSink&)>& make) {
  if (catalogue_.empty()) return std::nullopt;
  std::unique_ptr<Replacement> file;
  try {
    file = replaceFile(catalogue_, model::outputOptions(catalogue_, catalogue_));
  } catch (const Failure&) {
    return std::nullopt;  // told when the list is saved
  }
  const std::string at = file->writtenAt();
  if (at.empty()) return std::nullopt;
  DigestSink digest(file.get());
  if (!make(digest)) return std::nullopt;
  const model::Text text = model::Text::streamed(std::make_shared<engine::FileText>(at));
  Writing& w = prepared_.emplace_back(Writing{catalogue_, std::move(file), nullptr, {}, text});
  *w.written = Written{digest.size(), digest.digest()};
  w.done = started([file = w.file.get()] { file->ready(); });
  hold(name, {text, true});
  return text;
}

model::Text StagedFiles::readForPane(const std::string& name) {
  if (const Held* h = held(name)) {
    if (h->paneText) return h->bytes;
    if (const model::Text::Stream* s = h->bytes.stream())
      if (std::string at = s->file(); !at.empty()) return model::Text::streamed(std::make_shared<engine::FileText>(at, true));
    if (h->bytes.made() && isPaneText(*h->bytes)) return h->bytes;
    // The bytes may be in the making still: so is their pane copy.
    return engine::later([bytes = h->bytes] { return isPaneText(*bytes) ? bytes : model::Text(throughPane(*bytes)); });
  }
  return fromDisk(name, true);
}

void StagedFiles::save(const std::string& name, const model::Text& bytes) {
  hold(name, {bytes, true});
  if (!isOwnName(name)) write(name, bytes);
}

TextReader StagedFiles::open(const std::string& name) {
  if (const Held* h = held(name)) {
    if (const model::Text::Stream* s = h->bytes.stream())
      if (std::string at = s->file(); !at.empty()) return TextReader::openFile(at);
    return TextReader(std::make_unique<model::TextSource>(h->bytes));
  }
  return TextReader::openFile(name);
}

TextWriter StagedFiles::create(const std::string& name) {
  return TextWriter(std::make_unique<CollectingSink>([this, name](std::string bytes) {
    hold(name, {model::Text(std::move(bytes)), false});
  }));
}

void StagedFiles::copy(const std::string& from, const std::string& to) {
  if (from == to) return;
  if (const Held* h = held(from)) {
    const Held copy = *h;
    hold(to, copy);
    return;
  }
  hold(to, {fromDisk(from, false), false});
}

bool StagedFiles::exists(const std::string& name) {
  if (held(name)) return true;
  return !isOwnName(name) && fileExists(name);
}

void StagedFiles::erase(const std::string& name) { held_.erase(name); }


model::Text StagedFiles::bytesOf(const std::string& name) {
  if (const Held* h = held(name)) return h->bytes;
  return fromDisk(name, false);
}

model::Text StagedFiles::fromDisk(const std::string& name, bool asPane) {
  const std::optional<FileStamp> before = stampOf(name);
  if (before && static_cast<std::uint64_t>(before->size) >= readInPlace_) {
    // Read where it is written on; a change meanwhile is seen when the files are placed.
    firstRead_.try_emplace(name, before);
    return model::Text::streamed(std::make_shared<engine::FileText>(name, asPane, before));
  }
  std::string bytes = readFromDisk(name);
  if (!asPane) return model::Text(std::move(bytes));
  return isPaneText(bytes) ? model::Text(std::move(bytes)) : model::Text(throughPane(bytes));
}

std::string StagedFiles::readFromDisk(const std::string& name) {
  const std::optional<FileStamp> before = stampOf(name);
  std::string bytes = readWholeFile(name);
  // A file that changed while it was read was read half old, half new.
  if (stampOf(name) != before) throw Failure(FailureKind::ChangedWhileRead, name);
  firstRead_.try_emplace(name, before);
  return bytes;
}

void StagedFiles::saveMadeFrom(const std::string& name, const model::Text& bytes, const std::string& from,
                               const std::function<void(const Saved&)>& noted) {
  save(name, bytes);
  for (Writing& w : writing_)
    if (w.name == name) {
      w.from = from;
      w.noted = noted;
    }
}

std::optional<Digest> StagedFiles::digestOf(const std::string& name) {
  for (Writing& w : writing_) {
    if (w.name != name) continue;
    if (w.done.valid()) w.done.wait();
    if (*w.written) return (*w.written)->digest;
  }
  const std::optional<FileStamp> now = stampOf(name);
  if (!now) return std::nullopt;
  if (const auto known = digests_.find(name); known != digests_.end() && known->second.first == *now)
    return known->second.second;
  const std::optional<Digest> digest = digestOfFile(name);
  if (digest && stampOf(name) == now) digests_.insert_or_assign(name, std::pair(*now, *digest));
  return digest;
}

std::optional<FileStamp> StagedFiles::stamp(const std::string& name) {
  if (isOwnName(name)) return std::nullopt;  // held aside, never on disk
  return stampOf(name);
}


void StagedFiles::commit(Writing& w) {
  if (!w.noted || !*w.written) return w.file->commit();
  // Told before the file changes, so that a run ended right after the change still
  // leaves the list known.
  Saved saved{(*w.written)->size, (*w.written)->digest, std::nullopt};
  w.noted(saved);
  if (const std::optional<Digest> from = digestOf(w.from)) w.file->restorableFrom(w.from, *from);
  w.file->commit();
  saved.stamp = stampOf(w.name);
  w.noted(saved);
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
  // Nothing reads back from the files that were saved over or never saved: they go.
  for (std::list<Writing>* gone : {&prepared_, &superseded_}) {
    for (Writing& w : *gone)
      if (w.done.valid()) w.done.wait();
    gone->clear();
  }
  try {
    if (first) std::rethrow_exception(first);
    // The list itself, changed by another program since the road read it, is left as
    // that program made it, and so is every file made of the old one.
    const auto read = firstRead_.find(list);
    if (read != firstRead_.end() && stampOf(list) != read->second) throw Failure(FailureKind::ChangedWhileRead, list);
    for (Writing* w : files) {
      failed = w;
      commit(*w);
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
    const bool worded = f.systemError() == 0 || dynamic_cast<const NameTooLong*>(&f) != nullptr;
    const std::string why = worded ? failureWords(f) : systemWords(f.systemError());
    throw Problem("koordel-batch: cannot write " + failed->name + ": " + why +
                  (replaced.empty() ? std::string() : "; already replaced: " + replaced));
  }
}

}  // namespace koordel::batch
