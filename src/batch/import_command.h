#pragma once
// koordel-batch import: a coordinate table copied from an official document (a law, a
// boundary's description, a spreadsheet) in, a raw list out that the road takes.
#include <string>

#include "batch/progress.h"

namespace koordel::batch {

struct ImportOptions {
  // A point that repeats the first point of its contour, which closes it, stays.
  bool keepClosing = false;
};

// The table in `file` ("-" for standard input), the raw list on standard output: the
// number of points, then one point a line, "name X Y Z" with a point as the decimal
// separator. Every line left out that holds text is told on standard error with its
// place, and a count of those at the end. Returns the exit code: 0 when the table gave
// points, 1 when it gave none or failed; nothing is written then.
int importTable(const ImportOptions& options, const std::string& file, Progress& progress);

}  // namespace koordel::batch
