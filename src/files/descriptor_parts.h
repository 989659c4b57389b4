#pragma once
// What the Linux and the Windows opening of files share (descriptor.cpp,
// descriptor_win.cpp). Only for those files.
#include <cerrno>

#include "files/descriptor.h"

namespace koordel::descriptors {

// No descriptor, with errno as the failed call left it.
inline Fd failed(Fd& fd) {
  const int err = errno;
  fd.close();
  errno = err;
  return Fd();
}

}  // namespace koordel::descriptors
