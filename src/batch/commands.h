#pragma once
// The filters of koordel-batch (its road is in road_command.h). Each returns the exit code: 0 when every list went
// through, 1 when one failed; failures are reported on standard error as they happen.
#include <string>
#include <vector>

#include "batch/progress.h"
#include "batch/steps.h"
#include "export/documents.h"
#include "model/formats.h"
#include "model/outputs.h"
#include "model/systems.h"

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
  // A document's options (Made::Document): the contour closed or open, the decimals and
  // the decimal mark; its system and list name are the export's to fill in.
  DocumentOptions document;
  // The system that --from names, as documents name it; empty when not given. The tag
  // in the list's name goes first, and the two must agree (model::listSystemOf). The
  // documents name it, the map files place the points by it.
  std::string fromSystem;
  // CSV: the points in WGS 84, their angles as degrees, minutes and seconds with dms.
  bool wgs84 = false;
  bool dms = false;
};

// The TXT file is the list as the window's pane saves it; a workbook is made in the
// scratch folder and then copied to standard output; a document is made of the whole
// list, read first.
int exportAs(const ExportOptions& options, const std::string& file, Progress& progress);

// The WGS 84 CSV that `export --as csv --wgs84` writes, in `file`, converted into the
// system that `to` converts into: the converted list on standard output.
int convertFromWgs84(const model::Direction& to, const std::string& file, Progress& progress);

}  // namespace koordel::batch
