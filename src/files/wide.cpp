/*
 * Carries names and failures between the UTF-8 and errno used by callers and the UTF-16 and error
 * codes of Windows, and opens and describes files on top of that. The functions that take a path
 * widen it first, so a bad name fails before the system is asked. Questions by path and by
 * descriptor both end in infoOfHandle, whose Info fillStat can turn into a stat. Failures are left
 * in errno, which is saved wherever a handle is closed on the way out.
 */
#ifdef _WIN32

#include "files/wide.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>

namespace koordel::win {

bool widen(std::string_view name, std::wstring& wide) {
  wide.clear();
  // The conversion call fails on a length of 0, so an empty name is answered here, as an empty
  // success.
  if (name.empty()) return true;
  // A NUL inside would end the name early in calls that take c_str(), and so lead to another file.
  // The size limit is the largest int, the type in which the conversion takes its length.
  if (name.find('\0') != std::string_view::npos || name.size() > 0x7fffffff) {
    errno = EILSEQ;
    return false;
  }
  const int n = static_cast<int>(name.size());
  // Without a buffer the call only counts: a two-byte "é" gives 1 unit, a four-byte character 2.
  // The flag makes malformed UTF-8 fail instead of being replaced.
  const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), n, nullptr, 0);
  if (length <= 0) {
    errno = EILSEQ;
    return false;
  }
  wide.resize(static_cast<std::size_t>(length));
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), n, wide.data(), length) != length) {
    wide.clear();
    errno = EILSEQ;
    return false;
  }
  return true;
}

std::string narrow(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int n = static_cast<int>(wide.size());
  // With flags 0 an unpaired surrogate becomes U+FFFD instead of failing, so such a name does not
  // widen back to itself.
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string name(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, name.data(), length, nullptr, nullptr);
  return name;
}

int errnoOf(unsigned long code) {
  switch (code) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_NO_MORE_FILES:
      return ENOENT;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    // A file that another program holds open without sharing reads the same as one without
    // permission.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DELETE_PENDING:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_BUSY:
    case ERROR_USER_MAPPED_FILE:
      return EBUSY;
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_NO_SYSTEM_RESOURCES:
      return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case 1295:  // ERROR_DISK_QUOTA_EXCEEDED, which these headers lack
      return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
      return EINVAL;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return ENOSYS;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

int errnoFromLastError() {
  // The error code is per thread and later API calls may overwrite it, so this has to run straight
  // after the call that failed.
  const int err = errnoOf(::GetLastError());
  errno = err;
  return err;
}

namespace {

// 100 ns steps since 1601 as nanoseconds since 1970.
std::int64_t unixNs(std::int64_t ticks) { return (ticks - 116444736000000000LL) * 100; }

std::int64_t ticksOf(const FILETIME& t) {
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

}  // namespace

bool infoOfHandle(void* handle, Info& info) {
  // Cleared first, so a failure never leaves the fields of an earlier file behind.
  info = Info();
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    errno = EBADF;
    return false;
  }
  const DWORD type = ::GetFileType(handle);
  // What is not on a disk succeeds with both folder and regular false; replaceFile picks streaming
  // by that. An unknown type is a failure only if an error code comes with it.
  if (type != FILE_TYPE_DISK) {
    // A console, a device such as NUL, a pipe: no file to tell apart.
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) {
      errnoFromLastError();
      return false;
    }
    return true;
  }
  BY_HANDLE_FILE_INFORMATION by{};
  if (!::GetFileInformationByHandle(handle, &by)) {
    errnoFromLastError();
    return false;
  }
  info.folder = (by.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.regular = !info.folder;
  info.volume = by.dwVolumeSerialNumber;
  info.index = (static_cast<std::uint64_t>(by.nFileIndexHigh) << 32) | by.nFileIndexLow;
  info.size = (static_cast<std::uint64_t>(by.nFileSizeHigh) << 32) | by.nFileSizeLow;
  info.links = by.nNumberOfLinks;
  info.modifiedNs = unixNs(ticksOf(by.ftLastWriteTime));
  FILE_BASIC_INFO basic{};
  // The change time is an extra: if the call fails or gives 0, changedNs stays 0 and the rest of
  // the answer still stands.
  if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) && basic.ChangeTime.QuadPart != 0)
    info.changedNs = unixNs(basic.ChangeTime.QuadPart);
  return true;
}

bool infoOfDescriptor(int fd, Info& info) {
  // A bad descriptor gives -1, which is INVALID_HANDLE_VALUE and ends as EBADF. The handle still
  // belongs to the descriptor, so it is not closed here.
  return infoOfHandle(reinterpret_cast<void*>(::_get_osfhandle(fd)), info);
}

bool infoOfPath(const std::string& path, Info& info) {
  std::wstring wide;
  if (!widen(path, wide)) return false;
  // No right to the bytes is needed to ask what a file is; a folder opens with backup
  // semantics.
  HANDLE h = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    errnoFromLastError();
    return false;
  }
  const bool ok = infoOfHandle(h, info);
  // Kept aside because closing the handle may change errno.
  const int err = errno;
  ::CloseHandle(h);
  errno = err;
  return ok;
}

int openDescriptor(const std::string& path, unsigned long access, unsigned long disposition,
                   unsigned long attributes) {
  std::wstring wide;
  if (!widen(path, wide)) return -1;
  HANDLE h = ::CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    errnoFromLastError();
    return -1;
  }
  int flags = _O_BINARY | _O_NOINHERIT;
  if ((access & GENERIC_WRITE) == 0) flags |= _O_RDONLY;
  // On success the descriptor owns the handle, and closing the descriptor closes both. On failure
  // the handle is still ours to close.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
  if (fd < 0) {
    // An errno of 0 would read as no failure, so EMFILE stands in for it.
    const int err = errno != 0 ? errno : EMFILE;
    ::CloseHandle(h);
    errno = err;
  }
  return fd;
}

void fillStat(const Info& info, struct stat& st) {
  // Fields not set below stay zero, the device and inode among them, so two files can't be told
  // apart by this stat; Info's volume and index serve for that.
  st = {};
  st.st_mode = static_cast<decltype(st.st_mode)>(info.folder ? _S_IFDIR : info.regular ? _S_IFREG : _S_IFCHR);
  st.st_nlink = static_cast<decltype(st.st_nlink)>(info.links);
  st.st_size = static_cast<decltype(st.st_size)>(info.size);
  // Whole seconds only: 1500000000 ns becomes 1.
  st.st_mtime = static_cast<decltype(st.st_mtime)>(info.modifiedNs / 1000000000);
  st.st_ctime = static_cast<decltype(st.st_ctime)>(info.changedNs / 1000000000);
}

unsigned long attributesOf(const std::string& path) {
  std::wstring wide;
  if (!widen(path, wide)) return INVALID_FILE_ATTRIBUTES;
  // This describes a link itself, not what it leads to, unlike infoOfPath; ScratchDir::file relies
  // on that to notice a reparse point.
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) errnoFromLastError();
  return attributes;
}

}  // namespace koordel::win

#endif  // _WIN32
