// The byte layer under every file reader and writer: sources that read from the current
// position or from a range in place, sinks that own their descriptor or leave it to its
// owner, and the failures they report.
#include "files/descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "files/failure.h"
#include "files/files.h"

namespace koordel {
namespace {

// F_GETFD only reads the descriptor's flags and fails with EBADF once the number is closed. The
// answer means something only until another open reuses the number, so the tests ask right after
// the close.
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Reads until the source returns 0, which is how a source reports its end. The small default chunk
// makes longer ranges take several reads: "56789" needs at least two, and one more that gives 0.
std::string all(ByteSource& source, std::size_t chunk = 3) {
  std::string out(chunk, '\0'), bytes;
  while (const std::size_t got = source.read(out.data(), chunk)) bytes.append(out.data(), got);
  return bytes;
}

class Descriptors : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/koordel-descriptor-XXXXXX";
    const int fd = ::mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ::close(fd);
    path_ = pattern;
    // Each digit equals its own offset, so an expected string shows directly which bytes were
    // read.
    writeWholeFile(path_, "0123456789");
  }
  void TearDown() override { ::unlink(path_.c_str()); }
  std::string path_;
};

TEST_F(Descriptors, RangesReadInPlaceAndLeaveTheDescriptorAlone) {
  const int fd = ::open(path_.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Position 7 is the probe: the last source below gives "789" only if the range reads before it
  // did not move the descriptor's position.
  ASSERT_EQ(::lseek(fd, 7, SEEK_SET), 7);
  {
    // The last argument is the offset where the range ends, not a length: 2 and 5 give "234", the
    // bytes at 2, 3 and 4. Without it, as in the next source, the range runs to the end of the
    // file.
    DescriptorSource first(fd, path_, 2, 5);
    DescriptorSource rest(fd, path_, 5);
    EXPECT_EQ(all(first), "234");
    EXPECT_EQ(all(rest), "56789");
    EXPECT_EQ(all(first), "") << "a range read once is at its end";
    DescriptorSource past(fd, path_, 8, 100);
    EXPECT_EQ(all(past), "89") << "a range past the end stops at the end of the file";
    DescriptorSource here(fd, path_);
    EXPECT_EQ(all(here), "789") << "from the position that the ranges did not move";
  }
  EXPECT_TRUE(isOpen(fd)) << "a borrowed descriptor stays open";
  ::close(fd);
}

TEST_F(Descriptors, AnOwnedDescriptorGoesWithItsSourceOrSink) {
  Fd in = openForReading(path_);
  ASSERT_TRUE(in);
  // The number is kept because the Fd is moved into the source, and only the number can show
  // afterwards that the descriptor was closed.
  const int readFd = in.get();
  { DescriptorSource source(std::move(in), path_); }
  EXPECT_FALSE(isOpen(readFd));

  Fd out = createForWriting(path_);
  ASSERT_TRUE(out);
  const int writeFd = out.get();
  DescriptorSink sink(std::move(out), path_);
  sink.write("new", 3);
  sink.close();
  EXPECT_FALSE(isOpen(writeFd));
  // Exactly "new", not "new3456789": opening for writing also emptied the ten old bytes.
  EXPECT_EQ(readWholeFile(path_), "new");
}

TEST_F(Descriptors, ABorrowedSinkIsNotClosed) {
  const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  // A plain int is borrowed, where an Fd moved in, as in the test above, is owned. Closing this
  // sink must leave the number open for its owner.
  DescriptorSink sink(fd, "standard output");
  sink.write("abc", 3);
  sink.close();
  EXPECT_TRUE(isOpen(fd));
  ::close(fd);
  EXPECT_EQ(readWholeFile(path_), "abc");
}

TEST_F(Descriptors, FailuresNameTheFileAsGivenWithErrorAndOperation) {
  try {
    // On Linux, writes to /dev/full fail with ENOSPC. The sink gets a different name from the path
    // opened, so the failure's path shows that the name comes from the constructor. The error has
    // to surface at write, since close is not called here.
    DescriptorSink sink(createForWriting("/dev/full"), "the full disk");
    sink.write("x", 1);
    ADD_FAILURE() << "a write to a full disk went through";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::DiskFull);
    EXPECT_EQ(f.path(), "the full disk");
    EXPECT_EQ(f.systemError(), ENOSPC);
    EXPECT_EQ(f.op(), FileOp::Write);
  }
  // Reading a descriptor opened for writing only gives EBADF, an error without a kind of its own,
  // so the kind is Unknown while the number is still reported.
  const int fd = ::open(path_.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  DescriptorSource source(fd, "a list");
  char c;
  try {
    source.read(&c, 1);
    ADD_FAILURE() << "read from a descriptor open for writing only";
  } catch (const Failure& f) {
    EXPECT_EQ(f.path(), "a list");
    EXPECT_EQ(f.systemError(), EBADF);
    EXPECT_EQ(f.op(), FileOp::Read);
    EXPECT_EQ(f.kind(), FailureKind::Unknown);
  }
  ::close(fd);
  try {
    fileSource(path_ + ".missing");
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), FailureKind::FileNotFound);
    EXPECT_EQ(f.op(), FileOp::Open);
  }
}

TEST_F(Descriptors, AFileSinkCreatesWithTheModeAndEmptiesAnOldFile) {
  auto sink = fileSink(path_, 0600);
  sink->write("x", 1);
  sink->close();
  EXPECT_EQ(readWholeFile(path_), "x");
  const std::string fresh = path_ + ".new";
  fileSink(fresh, 0600)->close();
  struct stat st{};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  // Only the bits of group and others are checked. The umask can take bits away from 0600 but
  // never add them, so these must be zero under any umask.
  EXPECT_EQ(st.st_mode & 0077, 0u) << "no one else may read a scratch file";
  ::unlink(fresh.c_str());
}

}  // namespace
}  // namespace koordel
