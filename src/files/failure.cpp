/*
 * Builds the exceptions for failed file operations and unreadable numbers: sorts an errno into a
 * kind and composes the what() text. systemFailure takes a failed call's errno, has
 * kindOfSystemError choose the kind, which for ENOENT means a look at the disk, and passes both to
 * the public Failure constructor, where technicalText writes the message. InvalidInput goes
 * through the protected constructor with a text of its own, since it tells of a line and a token,
 * not of a file.
 */
#include "files/failure.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "files/wide.h"

namespace koordel {

namespace {

const char* kindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::FileNotFound:
      return "file not found";
    case FailureKind::InvalidFilename:
      return "invalid file name";
    case FailureKind::AccessDenied:
      return "access denied";
    case FailureKind::TooManyOpenFiles:
      return "too many open files";
    case FailureKind::DiskFull:
      return "disk full";
    case FailureKind::InvalidInput:
      return "invalid input";
    case FailureKind::UnableToOpen:
      return "unable to open";
    case FailureKind::UnableToCreate:
      return "unable to create";
    case FailureKind::UnableToWrite:
      return "unable to write";
    case FailureKind::ChangedWhileRead:
      return "changed while it was read";
    case FailureKind::Unknown:
      break;
  }
  return "system error";
}

const char* opName(FileOp op) {
  switch (op) {
    case FileOp::Open:
      return "open";
    case FileOp::Create:
      return "create";
    case FileOp::Read:
      return "read";
    case FileOp::Write:
      return "write";
    case FileOp::Close:
      return "close";
    case FileOp::Erase:
      return "erase";
    case FileOp::Copy:
      return "copy";
    case FileOp::Other:
      break;
  }
  return "file operation";
}

// "open \"a.txt\": file not found (errno 2, No such file or directory)"
std::string technicalText(FailureKind kind, const std::string& path, int err, FileOp op) {
  std::string text = opName(op);
  // An empty path and a zero errno each leave their part out: ChangedWhileRead on a.txt with the
  // default operation reads: file operation "a.txt": changed while it was read.
  if (!path.empty()) text += " \"" + path + "\"";
  text += ": ";
  text += kindName(kind);
  if (err != 0) text += " (errno " + std::to_string(err) + ", " + std::strerror(err) + ")";
  return text;
}

const char* whyName(NumberError why) {
  switch (why) {
    case NumberError::None:
      return "no error";
    case NumberError::NothingLeft:
      return "nothing left to read";
    case NumberError::NoDigits:
      return "a digit is missing";
    case NumberError::BadCharacter:
      return "a byte that does not belong";
    case NumberError::OutOfRange:
      return "out of range";
  }
  return "";
}

std::string invalidInputText(long line, const std::string& token, NumberError why, std::size_t stoppedAt) {
  std::string text = "invalid input on line " + std::to_string(line) + ": ";
  if (why == NumberError::NothingLeft) return text + whyName(why);
  return text + "token \"" + token + "\", " + whyName(why) + " at offset " + std::to_string(stoppedAt);
}

#ifdef _WIN32
// Either slash parts a Windows path; "C:" alone names the current folder of a drive.
bool parentFolderExists(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  std::string folder;
  // "a.txt" gives "." and "C:a.txt" gives "C:."; below, "C:\a.txt" keeps its slash as "C:\", while
  // "d\a.txt" gives "d".
  if (slash == std::string::npos)
    folder = path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) + "." : std::string(".");
  else
    folder = path.substr(0, slash == 0 || (slash == 2 && path[1] == ':') ? slash + 1 : slash);
  const unsigned long attributes = win::attributesOf(folder);
  // The value for failure has all bits set, the folder bit among them, so it must be ruled out
  // separately.
  return attributes != 0xffffffffUL && (attributes & 0x10UL) != 0;  // FILE_ATTRIBUTE_DIRECTORY
}
#else
bool parentFolderExists(const std::string& path) {
  auto slash = path.find_last_of('/');
  // "d/e/a.txt" gives "d/e" and "a.txt" gives ".". "/a.txt" needs its own case: cut at the slash
  // it would leave an empty name, which stat refuses.
  const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
  struct stat st{};
  // A removed current directory still answers stat, with no links left.
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_nlink > 0;
}
#endif

}  // namespace

// The base is built before the members, so technicalText still sees the whole path before it is
// moved into path_.
Failure::Failure(FailureKind kind, std::string path, int systemError, FileOp op)
    : std::runtime_error(technicalText(kind, path, systemError, op)),
      kind_(kind),
      path_(std::move(path)),
      systemError_(systemError),
      op_(op) {}

Failure::Failure(FailureKind kind, const std::string& what, std::string path, int systemError, FileOp op)
    : std::runtime_error(what), kind_(kind), path_(std::move(path)), systemError_(systemError), op_(op) {}

InvalidInput::InvalidInput(long line, std::string token, NumberError why, std::size_t stoppedAt)
    : Failure(FailureKind::InvalidInput, invalidInputText(line, token, why, stoppedAt), std::string(), 0,
              FileOp::Read),
      line_(line),
      token_(std::move(token)),
      why_(why),
      stoppedAt_(stoppedAt) {}

FailureKind kindOfSystemError(int err, const std::string& path) {
  switch (err) {
    // ENOENT stands for a missing file and a missing folder alike. For "d/a.txt" the kind is
    // FileNotFound if d is there, else InvalidFilename. The folder is looked at after the failure,
    // so the answer is that of the later moment.
    case ENOENT:
      return parentFolderExists(path) ? FailureKind::FileNotFound : FailureKind::InvalidFilename;
    case ENOTDIR:
      return FailureKind::InvalidFilename;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return FailureKind::AccessDenied;
    case EMFILE:
    case ENFILE:
      return FailureKind::TooManyOpenFiles;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return FailureKind::DiskFull;
#ifdef _WIN32
    case EILSEQ:  // a name that is no UTF-8, which Windows cannot be given
      return FailureKind::InvalidFilename;
#endif
    default:
      return FailureKind::Unknown;
  }
}

Failure systemFailure(int err, std::string path, FileOp op) {
  // Worked out in a statement of its own: as an argument below, it might be evaluated after the
  // path has been moved away.
  const FailureKind kind = kindOfSystemError(err, path);
  return Failure(kind, std::move(path), err, op);
}

}  // namespace koordel
