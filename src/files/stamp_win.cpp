// Stamps by the Windows API: the volume's serial number and the file index tell which
// file a name leads to, as the device and the inode do on Linux.
#ifdef _WIN32

#include "files/stamp.h"
#include "files/wide.h"

namespace koordel {

namespace {

FileStamp stampOfInfo(const win::Info& info) {
  FileStamp s;
  s.device = info.volume;
  s.inode = info.index;
  s.size = static_cast<std::int64_t>(info.size);
  s.modifiedNs = info.modifiedNs;
  s.changedNs = info.changedNs;
  return s;
}

}  // namespace

std::optional<FileStamp> stampOf(const std::string& path) {
  win::Info info;
  if (!win::infoOfPath(path, info)) return std::nullopt;
  return stampOfInfo(info);
}

std::optional<FileStamp> stampOfDescriptor(int fd) {
  win::Info info;
  if (!win::infoOfDescriptor(fd, info)) return std::nullopt;
  return stampOfInfo(info);
}

}  // namespace koordel

#endif  // _WIN32
