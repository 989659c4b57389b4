#pragma once
// The filters of koordel-batch (its road is in road_command.h). Each returns the exit code: 0 when every list went
// through, 1 when one failed; failures are reported on standard error as they happen.
#include <string>
#include <vector>

#include "batch/progress.h"
#include "batch/steps.h"
#include "road/outputs.h"

namespace koordel::batch {

// Filters: the list in `file` ("-" for standard input), the result on standard output.
int order(const std::string& file, Progress& progress);
int convert(const road::Direction& direction, const std::string& file, Progress& progress);
int exportAs(Format format, const std::string& file, Progress& progress);

}  // namespace koordel::batch
