#include "batch/report.h"

#include <cstdio>
#include <new>

#include "batch/byte_streams.h"
#include "batch/problems.h"

namespace koordel::batch {

void report(Progress& progress, const std::string& message) { progress.print(message + "\n"); }

// A failed file operation as the batch tells it: "cannot read cat.txt: permission
// denied"; the core's words alone where no system error says more.
std::string failureMessage(const Failure& f) {
  const char* verb = nullptr;
  switch (f.op()) {
    case FileOp::Open:
      verb = "open";
      break;
    case FileOp::Create:
      verb = "create";
      break;
    case FileOp::Read:
      verb = "read";
      break;
    case FileOp::Write:
    case FileOp::Close:
      verb = "write";
      break;
    default:
      break;
  }
  if (!verb || f.path().empty() || f.systemError() == 0) return failureWords(f);
  return std::string("cannot ") + verb + " " + nameInMessages(f.path()) + ": " + systemWords(f.systemError());
}

// Runs one list's work and reports its failure; true when it went through.
bool attempt(Progress& progress, const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (const Problem& p) {
    report(progress, p.what());
  } catch (const Failure& f) {
    // Told as a failure of the list, like the lines that do not read.
    if (f.kind() == FailureKind::ChangedWhileRead && !f.path().empty())
      report(progress, f.path() + ": changed while it was read");
    else
      report(progress, "koordel-batch: " + failureMessage(f));
  } catch (const std::bad_alloc&) {
    report(progress, "koordel-batch: out of memory");
  } catch (const std::exception& e) {
    report(progress, std::string("koordel-batch: ") + e.what());
  }
  return false;
}

}  // namespace koordel::batch
