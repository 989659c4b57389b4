#pragma once
// The batch's files for the window's road: the user's files are read from disk, and
// everything the road writes is held aside, so that a list's files are placed together
// at the end, all or none of them, and the working lists never touch the current
// directory. A file saved under a user's name is written beside its target at once, on
// a thread of its own, as soon as its text is made; it replaces the target only when
// the whole road went through. A large file is not read into memory: it is read where
// its bytes are written, and what the road makes of it is written straight into the
// files that replace their targets, and read back from there.
#include <cstdint>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/staging.h"
#include "files/replace.h"
#include "model/interfaces.h"

namespace koordel::batch {

class StagedFiles : public model::Files, public engine::Staging {
 public:
  // Files from this size on are read where their bytes are written, not into memory.
  static constexpr std::uint64_t kReadInPlace = std::uint64_t{1} << 20;

  // For the road of `catalogue`: what is made of it gets no more access than it has.
  explicit StagedFiles(std::string catalogue = {}, std::uint64_t readInPlace = kReadInPlace)
      : catalogue_(std::move(catalogue)), readInPlace_(readInPlace) {}
  ~StagedFiles() override;
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  model::Text readForPane(const std::string& name) override;
  void save(const std::string& name, const model::Text& bytes) override;
  TextReader open(const std::string& name) override;
  TextWriter create(const std::string& name) override;
  void copy(const std::string& from, const std::string& to) override;
  bool exists(const std::string& name) override;
  void erase(const std::string& name) override;

  std::optional<FileStamp> stamp(const std::string& name) override;
  // Of a file saved here, as it was written; else of the file on disk.
  std::optional<Digest> digestOf(const std::string& name) override;
  // The noting waits until the list is put in place with the others.
  void saveMadeFrom(const std::string& name, const model::Text& bytes, const std::string& from,
                    const std::function<void(const Saved&)>& noted) override;

  // The bytes of a file as the road left it: held aside, or else on disk.
  model::Text bytesOf(const std::string& name) override;
  void keep(const std::string& name, model::Text bytes, bool paneText) override {
    hold(name, {std::move(bytes), paneText});
  }
  std::optional<model::Text> makeForCatalogue(const std::string& name,
                                              const std::function<bool(ByteSink&)>& make) override;

  // Waits until every file saved under a user's name is written beside its target,
  // then puts them in place, one after the other, `list` last; a file that could not
  // be written leaves every file as it was. A failure names the file: "cannot write
  // X: …".
  void place(const std::string& list);
  // The files saved under a user's name, which place() puts in place.
  std::size_t saving() const { return writing_.size(); }

 private:
  struct Held {
    model::Text bytes;
    bool paneText;  // as a pane holds text already, so a pane takes it unchanged
  };
  // The size and digest of what went into a file, once it is written.
  struct Written {
    std::uint64_t size = 0;
    Digest digest = 0;
  };
  // A file on its way to a user's name.
  struct Writing {
    std::string name;
    std::unique_ptr<Replacement> file;  // none when it could not be made
    std::exception_ptr failure;          // why not
    std::future<void> done;
    model::Text bytes;                    // what it is written with
    std::shared_ptr<std::optional<Written>> written = std::make_shared<std::optional<Written>>();
    // For a list made from another file (saveMadeFrom): that file, and who is told.
    std::string from = {};
    std::function<void(const Saved&)> noted = nullptr;
  };
  const Held* held(const std::string& name) const;
  void hold(const std::string& name, Held h);
  void write(const std::string& name, const model::Text& bytes);
  // Puts the file in its target's place, telling of it where it was asked for.
  void commit(Writing& w);

  // Reads a user's file from disk, noting how it was when first read.
  std::string readFromDisk(const std::string& name);
  // The same as a text (as a pane takes it: `asPane`), one that is read where it is
  // written on when the file is large.
  model::Text fromDisk(const std::string& name, bool asPane);

  std::string catalogue_;
  std::map<std::string, Held> held_;
  std::map<std::string, std::optional<FileStamp>> firstRead_;
  // Digests of files on disk, each with the stamp it was taken at.
  std::map<std::string, std::pair<FileStamp, Digest>> digests_;
  std::uint64_t readInPlace_;
  std::list<Writing> writing_;   // in the order the names were first saved
  std::list<Writing> prepared_;  // made for the catalogue, not saved under its name yet
  // Saved over by another text: kept, unplaced, since a text made of them may still be
  // read back from them.
  std::list<Writing> superseded_;
};

}  // namespace koordel::batch
