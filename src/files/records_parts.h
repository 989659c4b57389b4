#pragma once
// What the notes of records.cpp take from each system (records_posix.cpp,
// records_win.cpp). Only for those files.
#include <string>

#include "files/descriptor.h"

namespace koordel::records {

// The user's state folder, without this program's own folder in it; empty when none.
std::string stateHome();
// A new file, readable by this user alone; no descriptor, errno set, when it cannot be
// made (EEXIST when the name is taken).
Fd createNew(const std::string& path);
// The folder's entries on the disk, so that a file renamed into it stays there after a
// crash; nothing where the rename itself is written through.
void syncFolder(const std::string& folder);
// This process's id, as the names of its temporaries hold it.
std::string processId();

}  // namespace koordel::records
