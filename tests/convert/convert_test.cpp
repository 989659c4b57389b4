/*
 * Checks list conversion between the two plane systems, on whole texts held in memory and then on
 * bare points. The list tests share one helper that reads a string, converts it and returns what
 * was written, so count line, column padding and line ends are all compared byte for byte. The
 * point test calls the transform directly, there and back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "convert/convert_list.h"
#include "convert/transform.h"
#include "files/failure.h"
#include "formats/numbers.h"
#include "support/test_lists.h"

namespace koordel {
namespace {

std::string converted(std::string_view ordered, const Transform& t) {
  std::string out;
  TextReader in = TextReader::fromString(ordered);
  TextWriter writer = TextWriter::toString(out);
  convertList(in, writer, t);
  // Closed before the string is returned, so the result is taken only once the writer has
  // finished.
  writer.close();
  return out;
}

using fixtures::orderedTestList;
using fixtures::testListInMsk;

// The city-to-MSK direction on its published worked example.
TEST(ConvertList, TestListToMsk) { EXPECT_EQ(converted(orderedTestList(), kCityToMsk), testListInMsk()); }

TEST(ConvertList, BackToTheCityGivesTheTestPointsAgain) {
  EXPECT_EQ(converted("     1\r\n  pp1111 593182.380 2325776.490 218.761\r\n", kMskToCity),
            "1\r\n  pp1111    116392.604     -3861.314   218.761\r\n");
  // The converted list read as an ordered one: the whole list comes back.
  EXPECT_EQ(converted(testListInMsk(), kMskToCity), fixtures::testListBackInCity());
}

TEST(ConvertList, TheWrongDirectionIsNotDetected) {
  const std::string out = converted(orderedTestList(), kMskToCity);
  // The search starts at 3 to pass the "\r\n" at 1 and 2 that ends the count line; adding 2 keeps
  // the line end of the first point.
  EXPECT_EQ(out.substr(0, out.find("\r\n", 3) + 2), "4\r\n  pp1111   -344852.938  -2336756.928   218.761\r\n");
}

TEST(ConvertList, CountIsCopiedAndEveryLineConverted) {
  // Count 7 stands over two points and stays 7. The height -0.0004 rounds to zero but keeps its
  // minus sign.
  EXPECT_EQ(converted("     7\r\n       a 0 0 1.5\r\n       b 0 0 -0.0004\r\n", kCityToMsk),
            "7\r\n       a    476823.796   2330415.085     1.500\r\n"
            "       b    476823.796   2330415.085    -0.000\r\n");
  EXPECT_EQ(converted("     0\r\n", kCityToMsk), "0\r\n");
  EXPECT_EQ(converted("", kCityToMsk), "0\r\n") << "an empty file reads as count 0";
}

TEST(ConvertList, ABadNumberStopsWithWhatWasWritten) {
  std::string out;
  TextReader in = TextReader::fromString("2\r\n       a 0 0 1\r\n       b 7,5 0 1\r\n");
  TextWriter writer = TextWriter::toString(out);
  EXPECT_THROW(convertList(in, writer, kCityToMsk), InvalidInput);
  writer.close();
  EXPECT_EQ(out, "2\r\n       a    476823.796   2330415.085     1.000\r\n");
}

TEST(Transform, RoundTripKeepsEveryPointToTheMillimetre) {
  // Points over the whole city and its surroundings, in both systems.
  std::mt19937_64 rng(2023);
  std::uniform_real_distribution<double> x(80000.0, 160000.0), y(-40000.0, 40000.0);
  for (int i = 0; i < 100000; ++i) {
    // Rounded to millimetres first, so that each start value is one a list could hold exactly as
    // written.
    const double cx = std::round(x(rng) * 1000.0) / 1000.0;
    const double cy = std::round(y(rng) * 1000.0) / 1000.0;
    const PlanePoint msk = apply(kCityToMsk, cx, cy);
    // What the list holds between the steps: the millimetres as written.
    const double mx = *parseNumber(fixed3(msk.x)), my = *parseNumber(fixed3(msk.y));
    const PlanePoint back = apply(kMskToCity, mx, my);
    // Writing three decimals moves a middle coordinate by up to 0.0005, hence a tolerance rather
    // than equality. ASSERT ends the loop at the first bad point.
    ASSERT_LE(std::fabs(back.x - cx), 0.001) << cx << " " << cy;
    ASSERT_LE(std::fabs(back.y - cy), 0.001) << cx << " " << cy;
  }
}

}  // namespace
}  // namespace koordel
