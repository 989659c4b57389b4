#pragma once
// Failures of file and list operations, as data: what kind of failure, on which file,
// with which system error, in which operation. The core words nothing for users; each
// front end (the windows, the batch) turns a failure into its own message.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace koordel {

enum class FailureKind {
  FileNotFound,      // a text file to be read does not exist
  InvalidFilename,   // a folder on the path does not exist, or a part of it is no folder
  AccessDenied,      // no right to open, create or erase, or the file is in use
  TooManyOpenFiles,  // the process or the system has no descriptor left
  DiskFull,          // no space left, or the quota is used up
  InvalidInput,      // a number or count token that does not read (see InvalidInput)
  UnableToOpen,      // a file to be read whole or copied cannot be opened
  UnableToCreate,    // a file to be written whole or copied to cannot be created
  UnableToWrite,     // a copy falls short while writing
  ChangedWhileRead,  // another program changed the file while it was being worked on
  Unknown,           // any other system error; systemError() tells which
};

// The operation that failed, for front ends that say more than the kind.
enum class FileOp { Open, Create, Read, Write, Close, Erase, Copy, Other };

class Failure : public std::runtime_error {
 public:
  // what() is a short technical English text for logs and debugging; the front ends
  // never show it to users.
  Failure(FailureKind kind, std::string path, int systemError = 0, FileOp op = FileOp::Other);
  FailureKind kind() const { return kind_; }
  // The file name as the caller passed it; empty when there is none.
  const std::string& path() const { return path_; }
  // errno of the failed call; 0 when there is none.
  int systemError() const { return systemError_; }
  FileOp op() const { return op_; }

 protected:
  Failure(FailureKind kind, const std::string& what, std::string path, int systemError, FileOp op);

 private:
  FailureKind kind_;
  std::string path_;
  int systemError_;
  FileOp op_;
};

// The kind of a failed file operation on `path` with errno `err`: a missing file and a
// missing folder on its path are told apart; errors without a kind of their own are
// Unknown.
FailureKind kindOfSystemError(int err, const std::string& path);
// The failure of a file operation on `path` with errno `err`, of the kind the error has.
Failure systemFailure(int err, std::string path, FileOp op);

// Why a number token did not read, in the manner of std::from_chars.
enum class NumberError {
  None,
  NothingLeft,   // no token at all: the input ended where a number should be
  NoDigits,      // a digit was needed at the stopping place (none in the number, or in its exponent)
  BadCharacter,  // the number could end at the stopping place, but the token goes on
  OutOfRange,    // the value does not fit: a double, or 32 bits for a whole number
};

// A number or count token that does not read: the line it stands on, the token and
// where in it reading stopped, for front ends that can say more than "invalid input". Its
// kind is InvalidInput, its operation Read; it names no file and no system error.
class InvalidInput : public Failure {
 public:
  InvalidInput(long line, std::string token, NumberError why, std::size_t stoppedAt = 0);
  long line() const { return line_; }
  // The offending token; empty when nothing at all was left to read.
  const std::string& token() const { return token_; }
  NumberError why() const { return why_; }
  // Offset in token() of the first byte that does not belong: token().size() when the
  // token ended too soon or its value is out of range.
  std::size_t stoppedAt() const { return stoppedAt_; }

 private:
  long line_;
  std::string token_;
  NumberError why_;
  std::size_t stoppedAt_;
};

}  // namespace koordel
