/*
 * Puts folder entries on the disk after renames, at once or gathered. renamedInto syncs the folder
 * itself while no FolderSyncs lives; otherwise it adds it to one process-wide set, which finish()
 * empties and works through. One mutex guards that set, the scope count and the syncer, and is let
 * go before a folder is synced.
 */
#include "files/folder_sync.h"

#include <mutex>
#include <set>

#include "files/cleanup.h"
#include "files/descriptor.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "files/wide.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace koordel {

void syncFolderEntries(const std::string& folder) {
#ifdef _WIN32
  std::wstring wide;
  if (!win::widen(folder, wide)) return;
  // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, and FlushFileBuffers takes
  // only a handle that may write.
  const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  ::FlushFileBuffers(h);
  ::CloseHandle(h);
#else
  const Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
#endif
}

namespace {

struct Pending {
  std::mutex lock;
  int scopes = 0;
  // Compared as text: one folder spelled in two ways is synced twice.
  std::set<std::string> folders;
  FolderSyncer sync = nullptr;
};

Pending& pending() {
  static Pending p;
  return p;
}

void syncNow(FolderSyncer sync, const std::string& folder) {
  if (sync) sync(folder);
  else syncFolderEntries(folder);
}

}  // namespace

FolderSyncs::FolderSyncs() {
  Pending& p = pending();
  const std::lock_guard<std::mutex> hold(p.lock);
  // The count before the increment decides: the first scope sees 0 and is outermost, one made
  // while it lives sees 1.
  outermost_ = p.scopes++ == 0;
}

FolderSyncs::~FolderSyncs() {
  if (outermost_) finish();
  Pending& p = pending();
  const std::lock_guard<std::mutex> hold(p.lock);
  --p.scopes;
}

void FolderSyncs::finish() {
  Pending& p = pending();
  std::set<std::string> folders;
  FolderSyncer sync;
  {
    const std::lock_guard<std::mutex> hold(p.lock);
    // Taken out whole under the lock, so other threads can note folders during the slow syncs, and
    // a second finish() does not repeat these.
    folders.swap(p.folders);
    sync = p.sync;
  }
  for (const std::string& folder : folders) syncNow(sync, folder);
}

void renamedInto(const std::string& path) {
  Pending& p = pending();
  std::unique_lock<std::mutex> hold(p.lock);
  const std::string folder = folderOf(path);
  if (p.scopes > 0) {
    p.folders.insert(folder);
    return;
  }
  const FolderSyncer sync = p.sync;
  // The mutex is not recursive: a syncer that called back into this file would deadlock if it were
  // still held.
  hold.unlock();
  syncNow(sync, folder);
}

FolderSyncer setFolderSyncer(FolderSyncer sync) {
  Pending& p = pending();
  const std::lock_guard<std::mutex> hold(p.lock);
  const FolderSyncer earlier = p.sync;
  p.sync = sync;
  return earlier;
}

}  // namespace koordel
