#pragma once
// A file renamed into place is on the disk only once its folder's entries are: after a
// power cut the name may hold the old file again, or none. Each rename syncs its folder
// at once; where many files are placed together (a road, a run over many lists) the
// folders are synced once each, after the last rename, which costs one sync a folder
// however many files went into it.
#include <set>
#include <string>

namespace koordel {

// The folder's entries on the disk. Windows: FlushFileBuffers on the folder opened
// with FILE_FLAG_BACKUP_SEMANTICS. A folder that cannot be opened or synced so (a file
// system that keeps no such entries, a network share) is left as it is: the rename is
// done, and nothing more can be asked of the system.
void syncFolderEntries(const std::string& folder);

// While one lives, on any thread, renames into place note their folders here instead
// of syncing each; the folders are synced at finish(), or when the outermost one goes,
// each once.
class FolderSyncs {
 public:
  FolderSyncs();
  ~FolderSyncs();
  FolderSyncs(const FolderSyncs&) = delete;
  FolderSyncs& operator=(const FolderSyncs&) = delete;
  // Syncs the folders noted so far (under any FolderSyncs), once each.
  void finish();

 private:
  bool outermost_;
};

// Called by every rename into place: the folder of `path` is synced now, or once with
// the others when FolderSyncs lives.
void renamedInto(const std::string& path);

// For tests: what syncs a folder; the real one when `sync` is null. Gives the earlier.
using FolderSyncer = void (*)(const std::string& folder);
FolderSyncer setFolderSyncer(FolderSyncer sync);

}  // namespace koordel
