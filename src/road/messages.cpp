#include "road/messages.h"

#include <cstdio>

#include "pointlist/failure.h"

namespace koordel::road {

std::string windowMessage(const Failure& f) {
  switch (f.kind()) {
    case FailureKind::FileNotFound:
      return "File not found";
    case FailureKind::InvalidFilename:
      return "Invalid filename";
    case FailureKind::AccessDenied:
      return "Access denied";
    case FailureKind::TooManyOpenFiles:
      return "Too many open files";
    case FailureKind::DiskFull:
      return "Disk Full";
    case FailureKind::InvalidInput:
      return "Invalid input";
    case FailureKind::UnableToOpen:
      return "Unable to open file \"" + f.path() + "\"";
    case FailureKind::UnableToCreate:
      return "Unable to create file \"" + f.path() + "\"";
    case FailureKind::UnableToWrite:
      return "Unable to write to file \"" + f.path() + "\"";
    case FailureKind::ChangedWhileRead:
      // Not one of the runtime's own messages: another program changed the catalogue
      // while it was being ordered, and it is left as that program made it.
      return "File \"" + f.path() + "\" was changed by another program while it was read; it is left as it is";
    case FailureKind::Unknown:
      break;
  }
  // The error code in at least three digits.
  char text[48];
  std::snprintf(text, sizeof text, "Unknown Run-Time error : %3.3d", f.systemError());
  return text;
}

std::string errorBoxText(const std::string& message) {
  const bool stopped = !message.empty() && message.back() == '.';
  return message + (stopped ? "" : ".") +
         "\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.";
}

}  // namespace koordel::road
