#pragma once
// Failures as the batch tells them: the file, the line and what was wrong, in plain
// words, from what the core's failures carry.
#include <stdexcept>
#include <string>

#include "files/failure.h"
#include "files/replace.h"
#include "formats/text_reader.h"

namespace koordel::batch {

// A failure already worded for the user; what() is the message without the program name.
class Problem : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The system error `err` in a few words: "no such file", "permission denied".
std::string systemWords(int err);
// A core failure in the same words, from its kind and system error.
std::string failureWords(const Failure& f);
// A name too long for a file to be made under it, with its length and the limit:
// "the name is too long (259 bytes; the file system takes at most 255)".
std::string nameTooLongWords(const NameTooLong& e);

// The list that a step was reading when a number did not read.
enum class ListKind {
  Raw,        // the user's raw list, being ordered
  Given,      // a list that the user hands to an export
  Ordered,    // the ordered list that the road or a conversion made
  Converted,  // the converted list that the road made
};

// What was wrong with the token of `e`, read from a list of `kind`, without the place.
std::string whatWasWrong(const InvalidInput& e, ListKind kind);

// A number that did not read in a list that the batch made from the user's list (or in
// the raw list itself): its line there and how the user's file maps onto it. Thrown by
// the steps; the command that knows the user's file turns it into a Problem.
class ListFault : public std::runtime_error {
 public:
  ListFault(const InvalidInput& e, ListKind kind)
      : std::runtime_error(e.what()), fault_(e), kind_(kind) {}
  // The line of the list being read: the reversed list while ordering, where line 1 is
  // the count line and line k + 1 the k-th point line; likewise in the ordered and
  // converted lists; the user's own line in a list given to an export.
  long line() const { return fault_.line(); }
  const std::string& token() const { return fault_.token(); }
  ListKind kind() const { return kind_; }
  std::string wording() const { return whatWasWrong(fault_, kind_); }

 private:
  InvalidInput fault_;
  ListKind kind_;
};

// The line of a raw list that holds its k-th point line, the k-th line after the first
// that is not blank; the last such line when there are fewer, 1 when there is none.
long rawLineOfPoint(TextReader& raw, long k);

}  // namespace koordel::batch
