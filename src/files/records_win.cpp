// The state folder and new files of the notes on Windows; Linux: records_posix.cpp.
#ifdef _WIN32

#include "files/records_parts.h"
#include "files/wide.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace koordel::records {

std::string stateHome() {
  const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
  if (!local || !*local) return {};
  return win::narrow(local);
}

Fd createNew(const std::string& path) { return Fd(win::openDescriptor(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW)); }

std::string processId() { return std::to_string(::GetCurrentProcessId()); }

// MoveFileExW with MOVEFILE_WRITE_THROUGH returns once the rename is on the disk.
void syncFolder(const std::string&) {}

}  // namespace koordel::records

#endif  // _WIN32
