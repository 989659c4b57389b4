#pragma once
// koordel-batch road: the window's whole road for each file, driven through the
// window's own model, with the files placed only when the whole road went through.
#include <string>
#include <vector>

#include "batch/progress.h"
#include "model/outputs.h"

namespace koordel::batch {

// Returns the exit code: 0 when every file went through, 1 when one failed.
int road(const model::Direction& direction, const std::vector<std::string>& files, Progress& progress);

}  // namespace koordel::batch
