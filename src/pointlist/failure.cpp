/*
 * Turns a failed file operation into the text to report: an error number and its path become a
 * fixed message or a numbered one. Only ENOENT looks at the disk again, so that answer reflects
 * the folder as it is now, not at the moment of failure.
 */
#include "pointlist/failure.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace koordel {

// The message is the fixed text alone; the line and token are held beside it.
InvalidInput::InvalidInput(long line, std::string token)
    : Failure(msg::kInvalidInput), line_(line), token_(std::move(token)) {}

namespace {

bool parentFolderExists(const std::string& path) {
  auto slash = path.find_last_of('/');
  // "/a.txt" gives "/", since cutting at the slash would leave an empty path; "a.txt" gives ".";
  // "/d/a.txt" gives "/d".
  const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
  struct stat st{};
  // A removed current directory still answers stat, with no links left.
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_nlink > 0;
}

}  // namespace

std::string errnoMessage(int err, const std::string& path) {
  switch (err) {
    case ENOENT:
      // A missing file and a missing folder on its path are told apart.
      return parentFolderExists(path) ? msg::kFileNotFound : msg::kInvalidFilename;
    case ENOTDIR:
      return msg::kInvalidFilename;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return msg::kAccessDenied;
    case EMFILE:
    case ENFILE:
      return msg::kTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
      return msg::kDiskFull;
    default: {
      char text[48];
      // Padded to three digits, so 5 ends in "005"; the longest int still fits the buffer.
      std::snprintf(text, sizeof text, "Unknown Run-Time error : %3.3d", err);
      return text;
    }
  }
}

std::string unableToOpen(const std::string& path) { return "Unable to open file \"" + path + "\""; }
std::string unableToCreate(const std::string& path) { return "Unable to create file \"" + path + "\""; }
std::string unableToWrite(const std::string& path) { return "Unable to write to file \"" + path + "\""; }

}  // namespace koordel
