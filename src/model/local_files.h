#pragma once
// The file system as the window sees it: names relative to the current directory,
// scratch files in a private folder of the running program.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/files.h"
#include "files/lock.h"
#include "model/interfaces.h"

namespace koordel::model {

// The largest file a pane takes: the window holds a file in its pane several times over
// (the bytes, the text the widget lays out), so more would exhaust its memory.
// koordel-batch orders and converts larger catalogues.
inline constexpr std::uint64_t kLargestPaneFile = std::uint64_t{1} << 30;

// The lock file that one window at a time holds on its current directory, whose
// working lists it writes, reads and removes.
inline constexpr const char* kWorkingListsLock = ".Lorvek_vsp.lock";

// How the road writes `name` while it works on `catalogue`: a new file whose name is the
// catalogue's with something appended (its backup copy, its outputs) gets no more
// access than the catalogue has.
ReplaceOptions outputOptions(const std::string& name, const std::string& catalogue);

class LocalFiles : public Files {
 public:
  Text readForPane(const std::string& name) override;
  void save(const std::string& name, const Text& bytes) override;
  TextReader open(const std::string& name) override;
  TextWriter create(const std::string& name) override;
  void copy(const std::string& from, const std::string& to) override;
  bool exists(const std::string& name) override;
  void erase(const std::string& name) override;
  Text bytesOf(const std::string& name) override;
  std::string pathOf(const std::string& name) override { return name; }
  // The path of the scratch file `name` in the private folder.
  std::string scratch(std::string_view name);
  std::optional<FileStamp> stamp(const std::string& name) override { return stampOf(name); }
  std::optional<Digest> digestOf(const std::string& name) override;
  void saveMadeFrom(const std::string& name, const Text& bytes, const std::string& from,
                    const std::function<void(const Saved&)>& noted) override;

  // The private folder, removed with everything in it when the object goes.
  const ScratchDir& scratchFolder() const { return scratch_; }

 private:
  bool isOwn(const std::string& name) const;
  ReplaceOptions optionsFor(const std::string& name) const;
  // The catalogue and its backup copy, whose digests the window may ask for.
  bool mayBeAskedOf(const std::string& name) const;
  // The digest of the bytes just read or written as `name`, for as long as its stamp stays.
  void remember(const std::string& name, Digest digest, const std::optional<FileStamp>& stamp);

  ScratchDir scratch_;
  // The catalogue, the last file read into a pane that is not one of the window's own:
  // a new working list, and a new file whose name is the catalogue's with something
  // appended (its backup copy, its outputs), gets no more access than it has.
  std::string catalogue_;
  std::set<std::string> swept_;  // the folders cleared of leftovers of ended runs
  struct Known {
    FileStamp stamp;
    Digest digest;
  };
  std::map<std::string, Known> digests_;
};

// What a window finds as it starts: the lock on the working lists of the current
// directory, held for as long as this lives, or why it must not start.
struct WindowStart {
  AdvisoryLock lock;
  // Empty when the window may start; else the message to show before it ends without
  // having touched a file.
  std::string refusal;
  // Messages to show, one box each, before the window opens: files whose writing an
  // ended run broke off, put back from their backups or not.
  std::vector<std::string> notices;
};

// Takes the working lists of the current directory for this window; another window
// holding them refuses the start. A window that starts gets its temporaries removed on
// SIGINT, SIGTERM and SIGHUP, has what ended runs left here removed, and has the files
// that an ended run left half-written put back from their backups. Where the folder
// cannot be taken at all (no locks, no lock file), `warn` is given the message that says
// so before the window touches a file, and the window starts.
WindowStart startWindow(const std::function<void(const std::string&)>& warn = {});

}  // namespace koordel::model
