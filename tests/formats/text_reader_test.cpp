/*
 * Exercises the text reader on lists held in memory and on real files, and the list reader that
 * takes points through it. One position runs through each text: line reads stop at the line end,
 * skips pass it, and number reads treat line ends as blanks, so a number missing from one line is
 * taken from the next. The order of calls in each case therefore decides what the next call sees.
 */
#include "formats/text_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <vector>

#include "files/failure.h"
#include "formats/list_reader.h"

namespace koordel {
namespace {

// readLine leaves the line end unread and skipLine passes it, so the two have to be called in
// turn.
std::vector<std::string> linesOf(std::string_view bytes) {
  TextReader in = TextReader::fromString(bytes);
  std::vector<std::string> lines;
  while (!in.atEnd()) {
    lines.push_back(in.readLine());
    in.skipLine();
  }
  return lines;
}

using Lines = std::vector<std::string>;

TEST(TextReaderLines, EveryKindOfLineEndEndsALine) {
  // CR LF counts as one line end, and the last line needs none.
  EXPECT_EQ(linesOf("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
  EXPECT_EQ(linesOf("a\r\n\r\nb\r\n"), (Lines{"a", "", "b"}));
  EXPECT_EQ(linesOf("a\r\rb"), (Lines{"a", "", "b"})) << "two lone CRs are two line ends";
  EXPECT_EQ(linesOf("a\n\rb"), (Lines{"a", "", "b"})) << "LF CR is two line ends";
  EXPECT_EQ(linesOf(""), Lines{});
}

TEST(TextReaderLines, CtrlZEndsTheInput) {
  // The literal is split after \x1a because a hex escape would take the c as one more digit.
  EXPECT_EQ(linesOf("a\r\nb\x1a" "c\r\nd\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(linesOf("\x1a" "a"), Lines{});
  TextReader in = TextReader::fromString("x\x1a");
  in.readLine();
  in.skipLine();  // stops before the Ctrl-Z
  EXPECT_TRUE(in.atEnd());
}

TEST(TextReaderLines, LongLinesAreNotCut) {
  const std::string longLine(300000, 'x');
  EXPECT_EQ(linesOf(longLine + "\r\nend"), (Lines{longLine, "end"}));
}

TEST(TextReaderNameField, TakesUpToEightBytesOfTheLine) {
  TextReader in = TextReader::fromString("  pp1111 116392.604\r\nab\tc\r\nshort\r\n");
  // Two blanks and six characters make the eight bytes; the blanks stay in the name.
  EXPECT_EQ(in.readNameField(), "  pp1111");
  EXPECT_EQ(in.readNumber(), 116392.604);
  in.skipLine();
  EXPECT_EQ(in.readNameField(), "ab\tc") << "stops before the line end and keeps tabs";
  in.skipLine();
  EXPECT_EQ(in.readNameField(), "short");
  in.skipLine();
  EXPECT_TRUE(in.atEnd());
}

TEST(TextReaderNumbers, CrossLineEndsAndStopAtTheEnd) {
  TextReader in = TextReader::fromString("1\r\n\t 2.5\n-3e1 \r\n  ");
  EXPECT_EQ(in.readNumber(), 1.0);
  EXPECT_EQ(in.readNumber(), 2.5);
  EXPECT_EQ(in.readNumber(), -30.0);
  // After -30 a blank, a line end and two blanks are left: this read uses them up and gives 0, so
  // the next one has nothing and throws.
  EXPECT_EQ(in.readNumber(), 0.0) << "only blanks left: 0 without error";
  try {
    in.readNumber();
    ADD_FAILURE() << "nothing at all left";
  } catch (const InvalidInput& e) {
    EXPECT_EQ(e.why(), NumberError::NothingLeft);
    EXPECT_EQ(e.token(), "");
    EXPECT_EQ(e.line(), 4) << "past the last line end";
  }
}

TEST(TextReaderNumbers, BadTokensAreInvalidInputWithLineAndToken) {
  TextReader in = TextReader::fromString("1 2\r\n3 7,5 4\r\n");
  in.readNumber();
  in.readNumber();
  in.readNumber();
  try {
    in.readNumber();
    FAIL() << "a comma is no decimal separator";
  } catch (const InvalidInput& e) {
    EXPECT_EQ(e.kind(), FailureKind::InvalidInput);
    EXPECT_EQ(e.line(), 2);
    EXPECT_EQ(e.token(), "7,5");
    EXPECT_EQ(e.why(), NumberError::BadCharacter);
    EXPECT_EQ(e.stoppedAt(), 1u) << "at the comma";
  }
}

TEST(TextReaderNumbers, TokenEndsAtAnyControlByteAndAtCtrlZ) {
  TextReader in = TextReader::fromString("12\x01" "34\x1a" "56");
  EXPECT_EQ(in.readNumber(), 12.0);
  EXPECT_EQ(in.readNumber(), 34.0);
  EXPECT_THROW(in.readNumber(), InvalidInput) << "Ctrl-Z ends the input";
}

TEST(TextReaderNumbers, TokensLongerThan255BytesAreReadInPieces) {
  const std::string digits(300, '1');
  TextReader in = TextReader::fromString(digits);
  // The first piece takes 255 of the 300 digits, about 1.11e254, and leaves 45 for the next read.
  const double first = in.readNumber();
  EXPECT_DOUBLE_EQ(first, std::pow(10.0, 254) * 1.1111111111111111);
  EXPECT_DOUBLE_EQ(in.readNumber(), std::stod(std::string(45, '1'))) << "the other 45 digits";
  EXPECT_THROW(in.readNumber(), InvalidInput);
}

TEST(TextReaderWholeNumbers, CountRules) {
  TextReader in = TextReader::fromString("     4\r\n");
  EXPECT_EQ(in.readWholeNumber(), 4);
  EXPECT_EQ(in.readWholeNumber(), 0) << "0 at the end, no error";
  TextReader bad = TextReader::fromString("4.0\r\n");
  EXPECT_THROW(bad.readWholeNumber(), InvalidInput);
  TextReader empty = TextReader::fromString("");
  // An empty text gives 0 here, where readNumber would throw.
  EXPECT_EQ(empty.readWholeNumber(), 0);
}

TEST(ListReaderTest, ReadsByPositionUpToTheEndWhateverTheCount) {
  TextReader in = TextReader::fromString(
      "     9\r\n"
      "  pp1111 116392.604   -3861.314 218.761\r\n"
      "Talla123117568.159   -3734.401   0.000 anything after Z\r\n");
  ListReader list(in);
  // The count line says 9 but two points follow: next goes by the end of the text, not by the
  // count.
  EXPECT_EQ(list.count(), 9);
  Point p;
  ASSERT_TRUE(list.next(p));
  EXPECT_EQ(p.name, "  pp1111");
  EXPECT_EQ(p.x, 116392.604);
  EXPECT_EQ(p.y, -3861.314);
  EXPECT_EQ(p.z, 218.761);
  ASSERT_TRUE(list.next(p));
  EXPECT_EQ(p.name, "Talla123") << "a full name field runs straight into X";
  EXPECT_EQ(p.x, 117568.159);
  EXPECT_FALSE(list.next(p));
}

TEST(ListReaderTest, OneMoreEmptyLineFailsAtY) {
  TextReader in = TextReader::fromString("1\r\n       1 2 3 4\r\n\r\n");
  ListReader list(in);
  Point p;
  ASSERT_TRUE(list.next(p));
  // On the empty line the name is empty, X uses up the line end and reads as 0, and Y finds
  // nothing left.
  EXPECT_THROW(list.next(p), InvalidInput);
}

TEST(ListReaderTest, AnOverWideYRunsIntoXAndFails) {
  // Y of 12 characters fills its field and leaves no blank before it.
  TextReader in = TextReader::fromString("1\r\n      aa 116392.604-1000000.000 218.761\r\n");
  ListReader list(in);
  Point p;
  // 116392.604-1000000.000 is a single token, and the minus sign in its middle does not read.
  EXPECT_THROW(list.next(p), InvalidInput);
}

TEST(TextReaderFiles, MissingFileAndMissingFolderAreToldApart) {
  const struct {
    const char* path;
    FailureKind kind;
  } cases[] = {
      {"no-such-file.txt", FailureKind::FileNotFound},
      {"/no-such-folder-koordel/list.txt", FailureKind::InvalidFilename},
  };
  for (const auto& c : cases) {
    try {
      TextReader::openFile(c.path);
      ADD_FAILURE() << c.path << " opened";
    } catch (const Failure& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.path;
      EXPECT_EQ(e.path(), c.path);
      // errno is the same in both cases, so the kind cannot come from errno alone.
      EXPECT_EQ(e.systemError(), ENOENT) << c.path;
      EXPECT_EQ(e.op(), FileOp::Open) << c.path;
    }
  }
}

TEST(TextReaderFiles, ReadsAFileLargerThanItsBuffer) {
  char path[] = "/tmp/koordel-reader-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string bytes;
  // About 169 kB in all; .5 is exact in binary, so the values are compared without a tolerance.
  for (int i = 0; i < 20000; ++i) bytes += std::to_string(i) + ".5\r\n";
  // Windows' write takes an unsigned count; the bytes are far fewer.
  ASSERT_EQ(::write(fd, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  TextReader in = TextReader::openFile(path);
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(in.readNumber(), i + 0.5);
  // The last line end is still unread here, so this read gives 0 instead of throwing.
  EXPECT_EQ(in.readNumber(), 0.0);
  ::unlink(path);
}

}  // namespace
}  // namespace koordel
