#pragma once
// The filters of koordel-batch (its road is in road_command.h). Each returns the exit code: 0 when every list went
// through, 1 when one failed; failures are reported on standard error as they happen.
#include <string>
#include <vector>

#include "batch/progress.h"
#include "batch/steps.h"
#include "model/formats.h"
#include "model/outputs.h"

namespace koordel::batch {

// Filters: the list in `file` ("-" for standard input), the result on standard output.
int order(const std::string& file, Progress& progress);
int convert(const model::Direction& direction, const std::string& file, Progress& progress);

struct ExportOptions {
  model::Format as = model::Format::Csv;
  // CSV only: a decimal comma in the numbers (decimalCommas in steps.h).
  bool decimalComma = false;
  // Refuse a list that is not as order or convert writes it (firstMisfit in inputs.h)
  // before anything is written; without the check, any list is read by the fixed
  // columns, as the window does.
  bool check = true;
};

// The TXT file is the list as the window's pane saves it; the workbook is made in the
// scratch folder and then copied to standard output.
int exportAs(const ExportOptions& options, const std::string& file, Progress& progress);

}  // namespace koordel::batch
