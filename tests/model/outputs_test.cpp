// Which catalogues a file may be the road's output of, by its name alone.
#include "model/outputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using koordel::model::cataloguesOf;

TEST(Outputs, ANameLeadsToTheCataloguesThatWouldWriteIt) {
  struct Row {
    const char* name;
    std::vector<std::string> catalogues;
  };
  const Row rows[] = {
      {"pts.txt", {}},
      {"pts.txt.bak", {"pts.txt"}},
      {"pts.txt.csv", {"pts.txt"}},
      {"pts.txt.dxf", {"pts.txt"}},
      // The window's test list is named like a converted list of a catalogue "TEST".
      {"TEST_CKChel.txt", {"TEST"}},
      {"pts.txt_MCK742.txt", {"pts.txt"}},
      // A converted list's export: of the catalogue, or of the converted list as a
      // catalogue of its own; the catalogue first.
      {"pts.txt_MCK742.txt.csv", {"pts.txt", "pts.txt_MCK742.txt"}},
      {"pts.txt_CKChel.txt.akt", {"pts.txt", "pts.txt_CKChel.txt"}},
      {"pts.txt_CKChel.txt.dxf", {"pts.txt", "pts.txt_CKChel.txt"}},
      {"x.akt", {"x"}},
      {"pts.txt.bak.bak", {"pts.txt.bak"}},
      {"pts.txt_MCK742.txt_CKChel.txt", {"pts.txt_MCK742.txt"}},
      {"dir/sub/pts.txt.bak", {"dir/sub/pts.txt"}},
      // Nothing before the ending, or only a folder: no catalogue.
      {".bak", {}},
      {"_MCK742.txt", {}},
      {"dir/.csv", {}},
      {"dir\\_CKChel.txt", {}},
      // Endings as the road writes them, letter for letter.
      {"pts.txt.BAK", {}},
      {"pts.txt_mck742.txt", {}},
      {"pts.txt.bak.txt", {}},
  };
  for (const Row& r : rows) EXPECT_EQ(cataloguesOf(r.name), r.catalogues) << r.name;
}

}  // namespace
