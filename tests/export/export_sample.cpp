// Writes the ordered and the converted test list as DXF and CSV into the folder given on
// the command line, so that real readers (ezdxf, Python's csv module) can be run on them,
// each beside the list it was made of.
#include <exception>
#include <iostream>
#include <string>

#include "export/csv.h"
#include "export/dxf.h"
#include "formats/text_reader.h"
#include "formats/text_writer.h"
#include "support/test_lists.h"

namespace {

using namespace koordel;

// A list of UTF-8 names, as ordering leaves them: Cyrillic cut between letters, and a
// letter that Windows-1251 lacks.
const char* const kUtf8 =
    "     3\r\n"
    "  \xd0\xa2\xd1\x87\xd0\xba 116392.604   -3861.314 218.761\r\n"
    " 1\xd0\x9f\xd1\x83\xd0\xbd 117656.262   -3933.068 217.119\r\n"
    "  \xce\xa9-\xd0\xaf" "1 117954.046   -3081.364 217.107\r\n";

void writeBoth(const std::string& folder, const std::string& stem, const std::string& list) {
  TextWriter txt = TextWriter::createFile(folder + "/" + stem + ".txt");
  txt.text(list);
  txt.close();

  TextWriter dxf = TextWriter::createFile(folder + "/" + stem + ".dxf");
  writeDxf([&list] { return TextReader::fromString(list); }, dxf);
  dxf.close();

  TextWriter csv = TextWriter::createFile(folder + "/" + stem + ".csv");
  TextReader in = TextReader::fromString(list);
  writeCsv(in, csv);
  csv.close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: export_sample OUTDIR\n";
    return 2;
  }
  try {
    writeBoth(argv[1], "ordered", fixtures::orderedTestList());
    writeBoth(argv[1], "converted", fixtures::testListInMsk());
    writeBoth(argv[1], "utf8", kUtf8);
  } catch (const std::exception& e) {
    std::cerr << "export_sample: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
