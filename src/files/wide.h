#pragma once
// Where the file layer meets the Windows API. Names inside the program are
// UTF-8; Windows takes them as UTF-16 through its wide calls, and tells failures by its
// own error codes, which are turned into the errno values that the rest of the layer
// (and Failure) knows, so that a failure reads the same on either system.
#ifdef _WIN32

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace koordel::win {

// The UTF-16 form of the UTF-8 `name`; false, errno EILSEQ, when `name` is no valid
// UTF-8 (or holds a NUL): such a name is refused, never passed on mangled.
bool widen(std::string_view name, std::wstring& wide);
// The UTF-8 form of a name the system gives.
std::string narrow(std::wstring_view wide);

// The errno value that tells what the Windows error `code` tells.
int errnoOf(unsigned long code);
// errno set from GetLastError(); returns it.
int errnoFromLastError();

// Where a handle is, as this layer needs it.
struct Info {
  bool folder = false;
  bool regular = false;  // a file on a disk (not a device, a pipe, a console)
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t size = 0;
  std::uint32_t links = 0;
  std::int64_t modifiedNs = 0;  // since 1970, as on Linux
  std::int64_t changedNs = 0;   // 0 where the file system keeps no change time
};

// What the open handle `handle` (a HANDLE) is; false, errno set, when the system does
// not say.
bool infoOfHandle(void* handle, Info& info);
// What the CRT descriptor `fd` is.
bool infoOfDescriptor(int fd, Info& info);
// What `path` leads to (links followed), without opening its bytes; false, errno set,
// when there is nothing or it cannot be asked.
bool infoOfPath(const std::string& path, Info& info);

// CreateFileW on the UTF-8 `path`, shared with every other opener (reading, writing,
// renaming or erasing it), and the handle made a binary CRT descriptor: no CR LF
// translation, not inherited by child processes. -1, errno set, on a failure.
int openDescriptor(const std::string& path, unsigned long access, unsigned long disposition,
                   unsigned long attributes = 0);

// Fills `st` (the type, size, links and time fields) from `info`.
void fillStat(const Info& info, struct stat& st);

// The attributes of `path` (GetFileAttributesW); INVALID_FILE_ATTRIBUTES, errno set,
// when there are none.
unsigned long attributesOf(const std::string& path);

}  // namespace koordel::win

#endif  // _WIN32
