// Opening, reading and writing files by the Windows API, for descriptor.h. Names are
// UTF-8 and go to the wide calls; descriptors are binary CRT descriptors over handles
// that others may read, write, rename and erase meanwhile, as on Linux.
#ifdef _WIN32

#include <sys/stat.h>

#include "files/descriptor.h"
#include "files/descriptor_parts.h"
#include "files/wide.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace koordel {

static_assert(sizeof(off_t) == 8, "files beyond 2 GiB need a 64-bit off_t: build with _FILE_OFFSET_BITS=64");

using descriptors::failed;

Fd openForReading(const std::string& path) { return Fd(win::openDescriptor(path, GENERIC_READ, OPEN_EXISTING)); }

// Windows has no FIFOs to wait on: a device (NUL, CON, COM1) opens at once, and is
// refused here like anything that is no file.
Fd openFileForReading(const std::string& path, struct stat& st) {
  st = {};
  const unsigned long attributes = win::attributesOf(path);
  const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  Fd fd(win::openDescriptor(path, GENERIC_READ, OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : 0));
  if (!fd) return fd;
  win::Info info;
  if (!win::infoOfDescriptor(fd.get(), info)) return failed(fd);
  win::fillStat(info, st);
  if (!info.regular && !info.folder) {
    fd.close();
    errno = 0;
    return Fd();
  }
  return fd;
}

// The mode bits have no meaning here: a new file takes the access of its folder.
Fd createForWriting(const std::string& path, mode_t) {
  Fd fd(win::openDescriptor(path, GENERIC_WRITE, OPEN_ALWAYS));
  if (!fd) return fd;
  win::Info info;
  if (!win::infoOfDescriptor(fd.get(), info)) return failed(fd);
  if (info.regular && info.links > 1) {
    // Emptied, it would be emptied under every other name too: this name gets a file of
    // its own.
    fd.close();
    std::wstring wide;
    if (!win::widen(path, wide)) return Fd();
    if (!::DeleteFileW(wide.c_str())) {
      win::errnoFromLastError();
      return Fd();
    }
    return Fd(win::openDescriptor(path, GENERIC_WRITE, CREATE_NEW));
  }
  if (info.regular && ::_chsize_s(fd.get(), 0) != 0) return failed(fd);
  return fd;
}

// A read at an offset goes through ReadFile with the offset given, so that sources
// side by side on one descriptor (on several threads) do not move each other. Unlike
// pread, it leaves the file position after the bytes read; the position is only of use
// to reads without an offset, which are not mixed with these on one descriptor.
ssize_t readSome(int fd, char* buf, std::size_t n, off_t offset) {
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
  HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  if (offset < 0) {
    const int got = ::_read(fd, buf, static_cast<unsigned>(want));
    if (got < 0) {
      const int err = errno;
      win::Info info;
      errno = win::infoOfHandle(h, info) && info.folder ? EISDIR : err;
    }
    return got;
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xffffffffu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD got = 0;
  if (!::ReadFile(h, buf, want, &got, &at)) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_HANDLE_EOF) return 0;
    win::Info info;
    const bool folder = win::infoOfHandle(h, info) && info.folder;
    errno = folder ? EISDIR : win::errnoOf(code);
    return -1;
  }
  return static_cast<ssize_t>(got);
}

bool writeAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const unsigned part = static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30));
    const int put = ::_write(fd, data, part);
    if (put < 0) return false;
    if (put == 0) {
      errno = ENOSPC;
      return false;
    }
    data += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace koordel

#endif  // _WIN32
