#pragma once
// The making of a scratch folder, alike on Linux and Windows (scratch.cpp), and the steps
// that each system takes its own way (scratch_posix.cpp, scratch_win.cpp). Only for
// those files.
#include <string>

#include "files/cleanup.h"

namespace koordel::scratch {

// A new folder "koordel-PID-XXXXXX" for temporary files, only this user's, listed by
// `mark`; a Failure of the system error's kind when none can be made.
std::string newPrivateFolder(Temporary& mark);

// Each system's own:
// "koordel-PID-" in the folder for temporary files: what the name of each new scratch
// folder begins with.
std::string folderStem();
// Makes the folder `path`; false, errno set, when it cannot be made. A name that is
// taken fails with EEXIST, and another name is tried.
bool makePrivateFolder(const std::string& path);

}  // namespace koordel::scratch
