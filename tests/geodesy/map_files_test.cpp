// The map files of the test list, byte for byte, their names in every code page a
// catalogue comes in, the GeoPackage as SQLite reads it, the way back from the WGS 84
// CSV to within a millimetre, and the same files of a long list made in the engine's
// blocks. The expected coordinates are cs2cs's (see wgs84_test.cpp) rounded to 8
// decimals by hand.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/maps.h"
#include "files/failure.h"
#include "formats/text_reader.h"
#include "formats/text_writer.h"
#include "geodesy/geopackage.h"
#include "geodesy/map_text.h"
#include "geodesy/wgs84_csv.h"
#include "support/test_lists.h"

namespace {

namespace g = koordel::geodesy;
using koordel::TextCoding;
using koordel::TextReader;
using koordel::fixtures::crlf;

// Appends each write to a string of the caller's. The sink holds only a reference, so the string
// has to outlive it.
class StringSink : public koordel::ByteSink {
 public:
  explicit StringSink(std::string& s) : s_(s) {}
  void write(const char* data, std::size_t n) override { s_.append(data, n); }

 private:
  std::string& s_;
};

// The map text of a list in one string. The writer is given a function instead of a reader: each
// call opens the list afresh from its first line, so it can be gone through more than once. What
// the writer throws passes on to the caller, and the text made so far is lost.
std::string mapFile(const std::string& list, g::MapOptions o) {
  std::string out;
  StringSink sink(out);
  g::writeMapFile(o, [&list] { return TextReader::fromString(list); }, sink);
  return out;
}

// The title turns up in the KML's name and description; the GeoJSON and CSV expected below do
// without it. The coding, the angle form and the decimal sign stay at the defaults of MapOptions
// unless a test sets them.
g::MapOptions optionsFor(g::MapFormat f, g::PlaneSystem s = g::PlaneSystem::Msk742) {
  g::MapOptions o;
  o.format = f;
  o.system = s;
  o.title = "TEST_CKChel.txt_MCK742.txt";
  return o;
}

TEST(MapFiles, GeoJsonOfTheTestList) {
  // Longitude comes before latitude, as GeoJSON wants it, and Z is a property instead of a third
  // coordinate. Angles keep their closing zeros (61.43416830), Z has the list's three decimals,
  // and no comma follows the last feature.
  EXPECT_EQ(mapFile(koordel::fixtures::testListInMsk(), optionsFor(g::MapFormat::GeoJson)),
            "{\"type\":\"FeatureCollection\",\"features\":[\n"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[61.43530958,55.04697413]},"
            "\"properties\":{\"name\":\"pp1111\",\"z\":218.761}},\n"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[61.43416830,55.05832404]},"
            "\"properties\":{\"name\":\"vrt_1234\",\"z\":217.119}},\n"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[61.44749241,55.06100533]},"
            "\"properties\":{\"name\":\"ctpp_321\",\"z\":217.107}},\n"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[61.44452168,55.05579743]},"
            "\"properties\":{\"name\":\"123\",\"z\":217.114}}\n"
            "]}\n");
}

TEST(MapFiles, KmlOfTheTestListWithItsContour) {
  // The contour takes the points in list order and repeats the first one to close the ring, so
  // four points give five coordinate lines. Its coordinates carry no Z, while those of the points
  // do.
  EXPECT_EQ(mapFile(koordel::fixtures::testListInMsk(), optionsFor(g::MapFormat::Kml)),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
            "<Document>\n"
            "<name>TEST_CKChel.txt_MCK742.txt</name>\n"
            "<description>The points of TEST_CKChel.txt_MCK742.txt, in MSK 74 zone 2 (parameters not official), "
            "placed in WGS 84 by Koordel through PROJ: Pulkovo 1942 to WGS 84 by EPSG:5044 (3 m).</description>\n"
            "<Style id=\"contour\"><LineStyle><color>ff0000ff</color><width>2</width></LineStyle>"
            "<PolyStyle><fill>0</fill></PolyStyle></Style>\n"
            "<Placemark><name>pp1111</name><description>Z 218.761</description><Point>"
            "<coordinates>61.43530958,55.04697413,218.761</coordinates></Point></Placemark>\n"
            "<Placemark><name>vrt_1234</name><description>Z 217.119</description><Point>"
            "<coordinates>61.43416830,55.05832404,217.119</coordinates></Point></Placemark>\n"
            "<Placemark><name>ctpp_321</name><description>Z 217.107</description><Point>"
            "<coordinates>61.44749241,55.06100533,217.107</coordinates></Point></Placemark>\n"
            "<Placemark><name>123</name><description>Z 217.114</description><Point>"
            "<coordinates>61.44452168,55.05579743,217.114</coordinates></Point></Placemark>\n"
            "<Placemark><name>Контур</name><styleUrl>#contour</styleUrl><Polygon><tessellate>1</tessellate>"
            "<outerBoundaryIs><LinearRing><coordinates>\n"
            "61.43530958,55.04697413\n61.43416830,55.05832404\n61.44749241,55.06100533\n61.44452168,55.05579743\n"
            "61.43530958,55.04697413\n"
            "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>\n"
            "</Document>\n</kml>\n");
}

TEST(MapFiles, CsvInDegreesAndInDegreesMinutesSeconds) {
  g::MapOptions o = optionsFor(g::MapFormat::Csv);
  // The CSV puts latitude before longitude, the other way round from GeoJSON and KML. It opens
  // with a UTF-8 byte order mark and a count line, and its lines end in CR LF.
  EXPECT_EQ(mapFile(koordel::fixtures::testListInMsk(), o),
            "\xEF\xBB\xBF" + crlf({"4", "pp1111;55.04697413;61.43530958;218.761", "vrt_1234;55.05832404;61.43416830;217.119",
                                  "ctpp_321;55.06100533;61.44749241;217.107", "123;55.05579743;61.44452168;217.114"}));
  // 55.04697413 degrees leave 0.04697413 x 60 = 2.81845 minutes, and 0.81845 x 60 gives the
  // 49.1069 seconds.
  o.dms = true;
  EXPECT_EQ(mapFile(koordel::fixtures::testListInMsk(), o),
            "\xEF\xBB\xBF" + crlf({"4", "pp1111;55°02′49.1069″;61°26′07.1145″;218.761",
                                  "vrt_1234;55°03′29.9665″;61°26′03.0059″;217.119",
                                  "ctpp_321;55°03′39.6192″;61°26′50.9727″;217.107",
                                  "123;55°03′20.8707″;61°26′40.2780″;217.114"}));
  // dms is still set here. The comma replaces the point in the seconds and in Z, and the fields
  // stay apart because their separator is a semicolon.
  o.decimalComma = true;
  const std::string comma = mapFile(koordel::fixtures::testListInMsk(), o);
  EXPECT_NE(comma.find("\r\npp1111;55°02′49,1069″;61°26′07,1145″;218,761\r\n"), std::string::npos) << comma;
}

// The numbers of each point line of `text` after the first line, split at `separator`.
std::vector<std::vector<double>> numbersOf(const std::string& text, char separator, std::size_t skip) {
  // One row per line, one number per field that is not empty; the first `skip` fields are passed
  // over, which keeps names away from std::stod.
  std::vector<std::vector<double>> rows;
  // Starting behind the first line feed drops the byte order mark together with the count line.
  std::size_t at = text.find('\n') + 1;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    // The text has to end in a line feed: at npos, end + 1 would wrap round to 0.
    at = end + 1;
    std::vector<double> row;
    std::size_t from = 0;
    for (std::size_t field = 0; from <= line.size(); ++field) {
      // With no separator left, find gives npos and min turns it into the line's length; from then
      // becomes size + 1 and ends the loop.
      const std::size_t next = std::min(line.find(separator, from), line.size());
      // The last field still has its CR, which std::stod leaves alone because it stops at the
      // first character that is not part of the number.
      if (field >= skip && next > from) row.push_back(std::stod(line.substr(from, next - from)));
      from = next + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

// A list in the city system lies where its conversion to MSK 74-2 does, within the
// half millimetre that the converted list is written to.
TEST(MapFiles, TheCityListGivesTheConvertedListsPlaces) {
  // Skipping one field leaves latitude, longitude and Z in each row.
  const auto city = numbersOf(mapFile(koordel::fixtures::orderedTestList(), optionsFor(g::MapFormat::Csv, g::PlaneSystem::City)), ';', 1);
  const auto msk = numbersOf(mapFile(koordel::fixtures::testListInMsk(), optionsFor(g::MapFormat::Csv)), ';', 1);
  ASSERT_EQ(city.size(), 4u);
  ASSERT_EQ(city.size(), msk.size());
  // Only latitude and longitude are compared. Both come from texts with 8 decimals, so they differ
  // by whole steps of 1e-8, and 1.5e-8 lets one step pass but not two.
  for (std::size_t i = 0; i < city.size(); ++i)
    for (std::size_t k = 0; k < 2; ++k) EXPECT_NEAR(city[i][k], msk[i][k], 1.5e-8) << i;
}

TEST(MapFiles, TheContourNeedsThreePoints) {
  const std::string two = crlf({"2", "      p1    593182.380   2325776.490   218.761", "      p2    594445.470   2325696.300   217.119"});
  const std::string kml = mapFile(two, optionsFor(g::MapFormat::Kml));
  // Two points make no ring, so the polygon is left out while both points are still written.
  EXPECT_EQ(kml.find("<Polygon>"), std::string::npos);
  EXPECT_NE(kml.find("<name>p2</name>"), std::string::npos);
  // A list without points still gives a complete, valid collection.
  EXPECT_EQ(mapFile(crlf({"0"}), optionsFor(g::MapFormat::GeoJson)), "{\"type\":\"FeatureCollection\",\"features\":[\n]}\n");
}

// Names: the field without its blanks, UTF-8 as it is, a Windows-1251 list's bytes as
// its letters, and what JSON and XML must escape.
TEST(MapFiles, NamesInEveryCodePage) {
  const struct {
    const char* why;
    std::string field;
    TextCoding coding;
    std::string json;  // as the GeoJSON's name
    std::string xml;   // as the KML's
  } cases[] = {
      {"blanks at the ends go", "   ab  1", TextCoding::Utf8, "\"ab  1\"", "ab  1"},
      {"UTF-8 letters stay", "  \xD0\xA0\xD0\xBF\xD1\x83", TextCoding::Utf8, "\"Рпу\"", "Рпу"},
      {"Windows-1251 bytes are its letters", "  \xD0\xE5\xEF\xE5\xF0", TextCoding::Windows1251, "\"Репер\"", "Репер"},
      {"a UTF-8 list's letter cut by the field", "\xD0\xA0\xD0\xA0\xD0\xA0\xD0\xA0", TextCoding::Utf8,
       "\"РРРР\"", "РРРР"},
      {"the No. sign of Windows-1251", "    \xB9""12", TextCoding::Windows1251, "\"№12\"", "№12"},
      {"quotes and backslashes", "  a\"b\\c", TextCoding::Utf8, "\"a\\\"b\\\\c\"", "a\"b\\c"},
      {"markup", "  <a&b>", TextCoding::Utf8, "\"<a&b>\"", "&lt;a&amp;b&gt;"},
      {"a control byte", "  a\x01""b", TextCoding::Utf8, "\"a\\u0001b\"", "a\u2401b"},
  };
  for (const auto& c : cases) {
    // The name field is always eight bytes, so a shorter one takes in some of the four blanks that
    // follow: the five bytes of the control byte case take three, and the fourth still parts the
    // name from X. Blanks taken in this way are trimmed off again.
    const std::string list = "1\r\n" + c.field + "    593182.380   2325776.490   218.761\r\n";
    g::MapOptions o = optionsFor(g::MapFormat::GeoJson);
    o.coding = c.coding;
    const std::string json = mapFile(list, o);
    // The key in front and the comma behind make the whole name match, not just a part of it.
    EXPECT_NE(json.find("\"name\":" + c.json + ","), std::string::npos) << c.why << ": " << json;
    o.format = g::MapFormat::Kml;
    const std::string kml = mapFile(list, o);
    // The Placemark tag keeps the document's own name from matching.
    EXPECT_NE(kml.find("<Placemark><name>" + c.xml + "</name>"), std::string::npos) << c.why << ": " << kml;
  }
  // A name with the separator goes in quotes in the CSV.
  const std::string csv = mapFile("1\r\n  a;\"b\"    593182.380   2325776.490   218.761\r\n", optionsFor(g::MapFormat::Csv));
  // Within the quotes each quote of the name is doubled, so a;"b" ends in three quote marks: two
  // for its own and one that closes the field.
  EXPECT_NE(csv.find("\r\n\"a;\"\"b\"\"\";55.04697413;"), std::string::npos) << csv;
}

TEST(MapFiles, ANumberThatDoesNotReadAndAPointPROJCannotPlaceAreTold) {
  // The x ends a number that had begun well, so reading the list fails before there is a point to
  // place.
  const std::string bad = crlf({"2", "      p1    593182.380   2325776.490   218.761", "      p2    594445.47x   2325696.300   217.119"});
  EXPECT_THROW(mapFile(bad, optionsFor(g::MapFormat::GeoJson)), koordel::InvalidInput);
  // 1e300 is a number that reads, so this list gets as far as the projection and fails there, with
  // an error of another type.
  const std::string far = crlf({"2", "      p1    593182.380   2325776.490   218.761", "      p2    594445.470   1e300   217.119"});
  try {
    mapFile(far, optionsFor(g::MapFormat::GeoJson));
    ADD_FAILURE() << "placed";
  } catch (const g::Unplaced& e) {
    EXPECT_EQ(e.line(), 3);
    EXPECT_NE(std::string(e.what()).find("p2"), std::string::npos) << e.what();
  }
}

// Decimal degrees are the exact value rounded to 8 decimals, as std::to_chars gives it,
// also for the angles nearest a half of the last decimal.
TEST(MapFiles, AnglesWithEightDecimalsAreTheExactValueRounded) {
  // A fixed seed gives the same angles on each run, so a failure can be repeated.
  std::mt19937_64 random(8);
  std::uniform_real_distribution<double> angle(-180, 180);
  // Halves of the eighth decimal, both zeros and the ends of the range. The sign has to survive
  // rounding to nothing: std::to_chars writes -0.0 as -0.00000000.
  std::vector<double> values = {0.0, -0.0, 55.046974125, 61.434168295, -61.434168295, 0.000000005, -0.000000005,
                                179.999999995, 1e-300, 180.0, -180.0};
  for (int i = 0; i < 200000; ++i) values.push_back(angle(random));
  // Just beside the halves, where a quick rounding would go wrong first.
  for (int i = 0; i < 20000; ++i) {
    // A half in the ninth decimal: 55.0469741273 becomes 5504697412 + 0.5, divided by 1e8 gives
    // 55.046974125. Most such values have no exact double, so the nearest one lies a little above
    // or below the half, and that decides which way it must round.
    const double half = (std::floor(angle(random) * 1e8) + 0.5) / 1e8;
    values.push_back(std::nextafter(half, 0.0));
    values.push_back(half);
    values.push_back(std::nextafter(half, 1000.0));
  }
  for (const double v : values) {
    std::string got;
    // With both flags false the angle comes out in decimal degrees with a point.
    g::appendAngle(got, v, false, false);
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 8);
    // ASSERT stops at the first of some 260,000 values that differs, and hexfloat shows that value
    // exactly, where decimal output would round away what matters.
    ASSERT_EQ(got, std::string(buf, r.ptr)) << std::hexfloat << v;
  }
}

TEST(Wgs84Csv, AnglesInEveryFormTheyComeIn) {
  // A null value means the text has to be refused. A comma is as good as a point, blanks at the
  // ends are allowed, and seconds may be missing. Minutes and seconds must be below 60, nothing
  // may follow the angle, and a minus sign counts for the whole sum, not just for the degrees.
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"55.04697413", 55.04697413},
      {" 55,04697413 ", 55.04697413},
      {"-61.5", -61.5},
      {"55°02′49.1069″", 55 + 2 / 60.0 + 49.1069 / 3600},
      {"55°02'49.1069\"", 55 + 2 / 60.0 + 49.1069 / 3600},
      {"55 02 49,1069", 55 + 2 / 60.0 + 49.1069 / 3600},
      {"-55°02′49.1069″", -(55 + 2 / 60.0 + 49.1069 / 3600)},
      {"55°02′", 55 + 2 / 60.0},
      {"55°60′00″", std::nullopt},
      {"55°02′60.0″", std::nullopt},
      {"55°02′49.1069″x", std::nullopt},
      {"", std::nullopt},
      {"north", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<double> got = g::parseAngle(c.text);
    // Checked with ASSERT, since c.value is dereferenced below whenever got has a value.
    ASSERT_EQ(got.has_value(), c.value.has_value()) << c.text;
    if (got) {
      // 1e-12 degrees leaves room for the last bits of the sum and is far finer than the 8
      // decimals written.
      EXPECT_NEAR(*got, *c.value, 1e-12) << c.text;
    }
  }
}

// Turns the text of a WGS 84 CSV into a point list in the system `to`. The report of the
// conversion is copied to `read` when that is not null; when the conversion throws, `read` stays
// as it was.
std::string backFromWgs84(const std::string& csv, g::PlaneSystem to = g::PlaneSystem::Msk742,
                          g::Wgs84CsvRead* read = nullptr) {
  std::string out;
  TextReader in = TextReader::fromString(csv);
  koordel::TextWriter w = koordel::TextWriter::toString(out);
  const g::Wgs84CsvRead r = g::convertWgs84Csv(in, w, to);
  // Closed before out is returned, so that the text is finished.
  w.close();
  if (read) *read = r;
  return out;
}

TEST(Wgs84Csv, TheTestListComesBack) {
  g::MapOptions o = optionsFor(g::MapFormat::Csv);
  // The CSV holds the names without their blanks; on the way back they are set to the right of the
  // eight bytes again, so the lines match the first list byte for byte.
  EXPECT_EQ(backFromWgs84(mapFile(koordel::fixtures::testListInMsk(), o)),
            crlf({"4", "  pp1111    593182.380   2325776.490   218.761", "vrt_1234    594445.470   2325696.300   217.119",
                  "ctpp_321    594748.921   2326545.950   217.107", "     123    594168.040   2326359.540   217.114"}));
  // To the city system by way of MSK 74-2: the test list itself, to the millimetre.
  TextReader city = TextReader::fromString(backFromWgs84(mapFile(koordel::fixtures::testListInMsk(), o), g::PlaneSystem::City));
  EXPECT_EQ(city.readLine(), "4");
  city.skipLine();
  const double expected[][3] = {{116392.604, -3861.314, 218.761}, {117656.262, -3933.068, 217.119},
                                {117954.046, -3081.364, 217.107}, {117374.396, -3271.661, 217.114}};
  for (const auto& e : expected) {
    // The name has to be taken first: the last point is called 123 and would otherwise read as its
    // X.
    city.readNameField();
    // Both sides are whole millimetres, so one step of difference is allowed; the 1e-9 keeps
    // binary rounding from failing a difference of exactly 0.001.
    for (const double v : e) EXPECT_NEAR(city.readNumber(), v, 0.001 + 1e-9);
    city.skipLine();
  }
  EXPECT_TRUE(city.atEnd());
}

TEST(Wgs84Csv, LongNamesAreCutToWholeLetters) {
  g::Wgs84CsvRead read;
  // Five Cyrillic letters of two bytes and two digits make 12 bytes. The field holds 8, which is
  // four letters, so Репе is left; the report keeps the full name.
  const std::string back = backFromWgs84(crlf({"1", "Репер12;55.04697413;61.43530958;218.761"}), g::PlaneSystem::Msk742, &read);
  EXPECT_EQ(back, crlf({"1", "Репе    593182.380   2325776.490   218.761"}));
  EXPECT_EQ(read.cutCount, 1);
  ASSERT_EQ(read.cutNames.size(), 1u);
  EXPECT_EQ(read.cutNames[0], "Репер12");
}

TEST(Wgs84Csv, ALineThatDoesNotReadIsToldByItsLine) {
  const struct {
    const char* why;
    std::string csv;
    long line;
  } cases[] = {
      {"no count line", crlf({"pp1;55.0;61.4;1.0"}), 1},
      {"three fields", crlf({"2", "pp1;55.0;61.4;1.0", "pp2;55.0;61.4"}), 3},
      {"a quote left open", crlf({"1", "\"pp1;55.0;61.4;1.0"}), 2},
      {"no latitude", crlf({"1", "pp1;x;61.4;1.0"}), 2},
      {"a latitude past the pole", crlf({"1", "pp1;95.0;61.4;1.0"}), 2},
      {"no Z", crlf({"1", "pp1;55.0;61.4;"}), 2},
  };
  for (const auto& c : cases) {
    try {
      backFromWgs84(c.csv);
      ADD_FAILURE() << c.why << ": read";
    } catch (const g::Wgs84CsvError& e) {
      EXPECT_EQ(e.line(), c.line) << c.why << ": " << e.what();
    }
  }
}

// MSK 74-2 to WGS 84 and back over the whole region (latitudes 51.5 to 56.5, longitudes
// 57 to 64), through the CSV's text: within a millimetre in decimal degrees; degrees,
// minutes and seconds with 4 decimals of a second are 3 mm steps of latitude, within 2.
TEST(Wgs84Csv, TheWayBackIsWithinAMillimetre) {
  std::mt19937_64 random(2023);
  // Drawn as whole millimetres and divided by 1000 below, so three decimals in the list hold each
  // coordinate without any rounding of its own.
  std::uniform_int_distribution<std::int64_t> north(200000000, 750000000), east(2040000000, 2490000000);
  constexpr int kPoints = 10000;
  std::string list = std::to_string(kPoints) + "\r\n";
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < kPoints; ++i) {
    const double x = static_cast<double>(north(random)) / 1000, y = static_cast<double>(east(random)) / 1000;
    points.emplace_back(x, y);
    char line[80];
    // 8 + 14 + 14 + 10 characters and CR LF make 48 bytes, well within the 80. The index serves as
    // the name.
    std::snprintf(line, sizeof line, "%8d%14.3f%14.3f%10.3f\r\n", i, x, y, 200.0);
    list += line;
  }
  for (const bool dms : {false, true}) {
    g::MapOptions o = optionsFor(g::MapFormat::Csv);
    o.dms = dms;
    const std::string back = backFromWgs84(mapFile(list, o));
    TextReader in = TextReader::fromString(back);
    // Past the count line; from here the points are matched by their order, not by their names.
    in.skipLine();
    double worst = 0;
    for (const auto& [x, y] : points) {
      in.readNameField();
      const double bx = in.readNumber(), by = in.readNumber();
      in.skipLine();
      // The largest error along one axis, not the distance between the two places.
      worst = std::max({worst, std::fabs(bx - x), std::fabs(by - y)});
    }
    std::printf("%s: the way back is off by %.1f mm at most, as written\n", dms ? "degrees, minutes, seconds" : "degrees", worst * 1000);
    // A step of 1e-8 degrees is about 1.1 mm of latitude, so rounding moves a point by up to 0.6
    // mm, which shows as 1 mm at most in a list of whole millimetres. A step of 0.0001 seconds is
    // about 3.1 mm, half of it 1.5 mm, which can show as 2.
    EXPECT_LE(worst, dms ? 0.002 + 1e-9 : 0.001 + 1e-9);
  }
}

// Each call makes a folder of its own with a random number in its name, so that runs side by side
// stay apart. The caller removes the folder, not just the file.
std::string scratchPath(const char* name) {
  const auto dir = std::filesystem::temp_directory_path() / ("koordel-gpkg-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// Runs SQL on a database that the caller opens and closes; db is not owned. Values of each type
// come back as strings of bytes, integers as their decimal text.
struct Query {
  sqlite3* db;
  std::vector<std::vector<std::string>> rows(const char* sql) const {
    std::vector<std::vector<std::string>> out;
    sqlite3_stmt* st = nullptr;
    // If the statement does not compile, st stays null, the first step returns an error and the
    // result has no rows.
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        // The pointer is fetched before the length, the order SQLite asks for. Taking the length
        // from it keeps the zero bytes inside a geometry. A null pointer stands for SQL NULL, and
        // also for a blob of no bytes.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_blob(st, i));
        row.emplace_back(t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(st, i))) : "NULL");
      }
      out.push_back(row);
    }
    // A statement left open would keep sqlite3_close from closing the database.
    sqlite3_finalize(st);
    return out;
  }
};

TEST(GeoPackage, ThePointsInTheirOwnSystemWithItsDefinition) {
  for (const auto system : {g::PlaneSystem::Msk742, g::PlaneSystem::City}) {
    const std::string path = scratchPath("list.gpkg");
    // The coordinates only make sense in their own system, so each system gets the list that is
    // written in it.
    TextReader in = TextReader::fromString(system == g::PlaneSystem::Msk742 ? koordel::fixtures::testListInMsk()
                                                                            : koordel::fixtures::orderedTestList());
    g::writeGeoPackage(in, path, system, TextCoding::Utf8, "pts.txt");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const Query q{db};
    EXPECT_EQ(q.rows("PRAGMA application_id")[0][0], "1196444487");
    // The same id has to appear in the contents, the geometry columns, the system's definition and
    // each point's blob.
    const std::string srs = std::to_string(g::srsIdOf(system));
    EXPECT_EQ(q.rows("SELECT table_name, data_type, identifier, srs_id FROM gpkg_contents"),
              (std::vector<std::vector<std::string>>{{"points", "features", "pts.txt", srs}}));
    // The two zeros say that the geometries have neither Z nor M; the height is kept in the z
    // column of the points table.
    EXPECT_EQ(q.rows("SELECT table_name, column_name, geometry_type_name, srs_id, z, m FROM gpkg_geometry_columns"),
              (std::vector<std::vector<std::string>>{{"points", "geom", "POINT", srs, "0", "0"}}));
    const auto defs = q.rows(("SELECT definition, definition_12_063, description FROM gpkg_spatial_ref_sys "
                              "WHERE srs_id = " + srs).c_str());
    ASSERT_EQ(defs.size(), 1u);
    // The full definition stands in definition_12_063 for both systems. The older definition
    // column has a text for MSK 74-2 alone and says undefined for the city system.
    EXPECT_EQ(defs[0][1], g::definitionWkt(system));
    EXPECT_NE(defs[0][2].find("parameters not official"), std::string::npos);
    if (system == g::PlaneSystem::Msk742) {
      // The position vector's signs: +0.35 and +0.79, as +towgs84 has them.
      EXPECT_NE(defs[0][0].find("TOWGS84[23.57,-140.95,-79.8,0,0.35,0.79,-0.2"), std::string::npos) << defs[0][0];
    } else {
      EXPECT_EQ(defs[0][0], "undefined");
    }
    // Ordered by fid to get the order of the list; without it SQL promises none.
    const auto points = q.rows("SELECT name, z, geom FROM points ORDER BY fid");
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0][0], "pp1111");
    EXPECT_EQ(points[3][0], "123");
    // "GP", version 0, little-endian without an envelope, the srs_id, then WKB: a point,
    // easting first.
    const std::string& blob = points[0][2];
    // The header takes 2 + 1 + 1 + 4 = 8 bytes, the point 1 for its byte order, 4 for its type and
    // 16 for two doubles. The easting therefore starts at 13 and the northing at 21.
    ASSERT_EQ(blob.size(), 29u);
    EXPECT_EQ(blob.substr(0, 4), std::string("GP\0\x01", 4));
    std::int32_t id;
    // Copied with memcpy because these offsets are not aligned for the types. The bytes are taken
    // as they lie, so the machine has to be little-endian like the blob.
    std::memcpy(&id, blob.data() + 4, 4);
    EXPECT_EQ(std::to_string(id), srs);
    double e, n;
    std::memcpy(&e, blob.data() + 13, 8);
    std::memcpy(&n, blob.data() + 21, 8);
    // The list gives the northing first as X and the easting second as Y, so the blob has them
    // swapped. Doubles are stored whole, so the comparison is exact.
    EXPECT_EQ(e, system == g::PlaneSystem::Msk742 ? 2325776.490 : -3861.314);
    EXPECT_EQ(n, system == g::PlaneSystem::Msk742 ? 593182.380 : 116392.604);
    // The database is closed first, as Windows does not remove a file that is still open.
    sqlite3_close(db);
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
  }
}

// ---- In the engine's blocks ---------------------------------------------------------
// The map files of a long list in blocks side by side: the very bytes of the whole list
// written in one go, whatever the number of threads, the names' code page decided for
// the whole list, and a list the blocks cannot take left to the whole way.

// The bytes of a text a few at a time, as a pipe gives them: a sequence may be cut.
class FewAtATime : public koordel::ByteSource {
 public:
  // The source owns its text, so a caller's temporary may go away.
  explicit FewAtATime(std::string text) : text_(std::move(text)) {}
  std::size_t read(char* into, std::size_t most) override {
    // 4093 is 85 lines of 48 bytes and 13 more, so in a long list the cuts move along the lines
    // from read to read and do not keep falling at line ends. At the end of the text n is 0.
    const std::size_t n = std::min({most, std::size_t{4093}, text_.size() - at_});
    text_.copy(into, n, at_);
    at_ += n;
    return n;
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

// A converted list of `n` points spread over a few kilometres of MSK 74-2, with
// `name1251` (a Windows-1251 name) at point `at`.
std::string longList(int n, int at = -1, const char* name1251 = "\xD0\xE5\xEF\xE5\xF0") {
  std::string list = std::to_string(n) + "\r\n";
  char line[80];
  for (int i = 0; i < n; ++i) {
    // The default `at` of -1 matches no index and leaves plain ASCII names. Whatever bytes are
    // passed in are written as they are, so a UTF-8 name works as well.
    const std::string name = i == at ? name1251 : "p" + std::to_string(i);
    // 997 and 1009 are primes, so a pair of X and Y comes again only after 997 x 1009 points,
    // about a million: no two points of these lists share a place, and a block put in the wrong
    // order shows.
    std::snprintf(line, sizeof line, "%8s%14.3f%14.3f%10.3f\r\n", name.c_str(), 593000.0 + (i % 997) * 3.125,
                  2325000.0 + (i % 1009) * 2.5, 200.0 + (i % 100) * 0.01);
    list += line;
  }
  return list;
}

TEST(MapBlocks, EveryFormatGivesTheBytesOfTheWholeList) {
  // Far beyond one block, a Windows-1251 name deep in the list.
  const std::string list = longList(30000, 27000);
  // Made once from a list that stays alive throughout; the runs below all read from it.
  const koordel::engine::ListInMemory bytes(list);
  const std::optional<TextCoding> coding = koordel::engine::namesCodingInBlocks(bytes);
  ASSERT_EQ(coding, TextCoding::Windows1251);
  for (const g::MapFormat format : {g::MapFormat::GeoJson, g::MapFormat::Kml, g::MapFormat::Csv})
    for (const bool dms : {false, true}) {
      // Degrees, minutes and seconds are tried for the CSV alone, which makes four sets of
      // options.
      if (dms && format != g::MapFormat::Csv) continue;
      g::MapOptions o;
      o.format = format;
      // Both ways get the code page found above, so a difference can only come from the cutting
      // into blocks.
      o.coding = *coding;
      o.dms = dms;
      o.title = "long_MCK742.txt";
      const std::string expected = mapFile(list, o);
      // One thread shows that the cutting changes nothing, four that the blocks are still written
      // in list order.
      for (const unsigned threads : {1u, 4u}) {
        std::string out;
        StringSink sink(out);
        const koordel::engine::Outcome done = koordel::engine::mapInBlocks(bytes, o, sink, koordel::engine::noTally(),
                                                                           threads);
        // Without done the output may be incomplete, and comparing it would say nothing.
        ASSERT_TRUE(done.done) << static_cast<int>(format) << " on " << threads << " threads";
        EXPECT_EQ(done.written, out.size());
        // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print both texts of 30,000
        // points on a failure.
        EXPECT_TRUE(out == expected) << static_cast<int>(format) << " dms " << dms << " on " << threads
                                     << " threads differs from the whole list's";
      }
    }
}

TEST(MapBlocks, TheNamesCodePageIsTheWholeListsUpToItsEnd) {
  // UTF-8 as a whole; a Windows-1251 name after a Ctrl-Z is not in the list.
  std::string list = longList(20000, 15000, "\xD0\xA0\xD0\xB5");
  ASSERT_EQ(koordel::engine::namesCodingInBlocks(koordel::engine::ListInMemory(list)), TextCoding::Utf8);
  // substr(6) drops the second list's count line, 5000 and CR LF. Its name D0 E5 is not valid
  // UTF-8, as E5 cannot follow D0, so reading on past the Ctrl-Z would change the answer.
  list += "\x1A" + longList(5000, 10, "\xD0\xE5").substr(6);
  EXPECT_EQ(koordel::engine::namesCodingInBlocks(koordel::engine::ListInMemory(list)), TextCoding::Utf8);
  // Read in one go, the list says the same.
  for (const char* tail : {"", "   \xD0\xE5 1.0 2.0 3.0\r\n"}) {
    // The tail adds one such name as the very last line, so the source has to be read to its end
    // before UTF-8 can be settled on.
    const std::string text = longList(20000, 15000, "\xD0\xA0\xD0\xB5") + tail;
    FewAtATime source(text);
    // *tail is the zero byte for the empty tail, which selects UTF-8.
    EXPECT_EQ(koordel::engine::namesCodingOf(source), *tail ? TextCoding::Windows1251 : TextCoding::Utf8);
  }
}

TEST(MapBlocks, AListTheBlocksCannotTakeIsLeftToTheWholeWay) {
  g::MapOptions o;
  o.format = g::MapFormat::GeoJson;
  // True when the blocks gave the list up. Even then `written` has to match what reached the sink,
  // so that a caller can tell how much has already gone out.
  const auto notDone = [&](const std::string& list) {
    std::string out;
    StringSink sink(out);
    const koordel::engine::Outcome done = koordel::engine::mapInBlocks(koordel::engine::ListInMemory(list), o, sink);
    EXPECT_EQ(done.written, out.size());
    return !done.done;
  };
  EXPECT_TRUE(notDone(longList(10))) << "too small to be worth blocks";
  // substr(7) takes off 30000 and CR LF, so that only the count line is changed.
  EXPECT_TRUE(notDone("many\r\n" + longList(30000).substr(7))) << "a count line that does not read";
  std::string broken = longList(30000);
  // The name is followed by four blanks and X. Offset 8 is the third blank, so the last two blanks
  // and the first digit become 5x3: 593234.375 turns into 5x393234.375, still parted from the name
  // and with the line's length unchanged.
  broken.replace(broken.find("p25000 ") + 8, 3, "5x3");
  EXPECT_TRUE(notDone(broken)) << "a number that does not read far down";
}

}  // namespace
