#pragma once
// The commands of koordel-batch. Each returns the exit code: 0 when every list went
// through, 1 when one failed; failures are reported on standard error as they happen.
#include <string>
#include <vector>

#include "batch/progress.h"
#include "batch/steps.h"
#include "convert/transform.h"

namespace koordel::batch {

// A conversion as the window's two buttons make it.
struct Direction {
  const Transform* transform;
  const char* suffix;  // of the proposed output name
};

// "--to msk": the city system to MSK 74-2; "--to city": MSK 74-2 to the city system.
Direction directionTo(const std::string& system);

// The whole road of the window for each file: ordering, the left-pane exports, the
// conversion and the right-pane outputs, with the files the window leaves behind.
int road(const Direction& direction, const std::vector<std::string>& files, Progress& progress);

// Filters: the list in `file` ("-" for standard input), the result on standard output.
int order(const std::string& file, Progress& progress);
int convert(const Direction& direction, const std::string& file, Progress& progress);
int exportAs(Format format, const std::string& file, Progress& progress);

}  // namespace koordel::batch
