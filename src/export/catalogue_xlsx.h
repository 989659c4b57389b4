#pragma once
// The coordinate catalogue as an Excel workbook, typed cells for a spreadsheet: names,
// sides and angles as text, coordinates and lengths as numbers shown with the
// catalogue's decimals, and the perimeter and the area in rows of their own. Built on
// libxlsxwriter, in koordel_xlsx with the list's workbook.
#include <string>

#include "export/documents.h"
#include "export/xlsx.h"

namespace koordel {

// Writes the workbook `path`, created or replaced, with its temporary files in `tmpdir`;
// an XlsxError when it cannot. The numbers are the ones the text catalogue prints, so
// that a sum in the sheet is the sum of what the document shows.
void writeCatalogueXlsx(const survey::Catalogue& c, const DocumentOptions& options, const std::string& path,
                        const std::string& tmpdir);

}  // namespace koordel
