#pragma once
// Failures of file and list operations. The message is the system's own text,
// shown as it stands in the error box.
#include <stdexcept>
#include <string>

namespace koordel {

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A number or count token that does not read. The message stays "Invalid input";
// the line and the token are kept for callers that can say more.
class InvalidInput : public Failure {
 public:
  InvalidInput(long line, std::string token);
  long line() const { return line_; }
  // The offending token; empty when nothing at all was left to read.
  const std::string& token() const { return token_; }

 private:
  long line_;
  std::string token_;
};

namespace msg {
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kInvalidFilename = "Invalid filename";
inline constexpr const char* kAccessDenied = "Access denied";
inline constexpr const char* kTooManyOpenFiles = "Too many open files";
inline constexpr const char* kDiskFull = "Disk Full";
inline constexpr const char* kInvalidInput = "Invalid input";
}  // namespace msg

// The message for a failed text-file operation on `path` with the system error `err`.
std::string errnoMessage(int err, const std::string& path);

std::string unableToOpen(const std::string& path);
std::string unableToCreate(const std::string& path);
std::string unableToWrite(const std::string& path);

}  // namespace koordel
