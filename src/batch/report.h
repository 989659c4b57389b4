#pragma once
// How the batch tells the user that a list failed, on standard error.
#include <functional>
#include <string>

#include "batch/progress.h"
#include "files/failure.h"

namespace koordel::batch {

// Writes one line to standard error, the progress line taken away first.
void report(Progress& progress, const std::string& message);

// A failed file operation as the batch tells it: "cannot read cat.txt: permission
// denied"; the core's words alone where no system error says more.
std::string failureMessage(const Failure& f);

// Runs one list's work and reports its failure; true when it went through.
bool attempt(Progress& progress, const std::function<void()>& work);

}  // namespace koordel::batch
