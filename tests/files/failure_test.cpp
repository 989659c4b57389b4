// Failures as data: the kind that each system error gives, and the kind, file, error and
// operation that each file operation of the core reports when it fails.
#include "files/failure.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "files/files.h"
#include "formats/text_reader.h"
#include "formats/text_writer.h"

namespace koordel {
namespace {

struct KindCase {
  int err;
  // The path takes part in the result: for ENOENT the kind depends on whether the folder exists.
  // The ENOENT rows therefore rely on the real file system, with /tmp present and
  // /no-such-folder-koordel absent.
  const char* path;
  FailureKind kind;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing row in place of
// the struct's raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << "errno " << c.err << " on " << c.path; }

class SystemErrorKind : public testing::TestWithParam<KindCase> {};

// Checks the mapping alone and then through systemFailure, which must give the same kind and carry
// path, error number and operation unchanged.
TEST_P(SystemErrorKind, IsTheKindTheWindowNames) {
  const KindCase& c = GetParam();
  EXPECT_EQ(kindOfSystemError(c.err, c.path), c.kind);
  const Failure f = systemFailure(c.err, c.path, FileOp::Read);
  EXPECT_EQ(f.kind(), c.kind);
  EXPECT_EQ(f.path(), c.path);
  EXPECT_EQ(f.systemError(), c.err);
  EXPECT_EQ(f.op(), FileOp::Read);
}

// One error number can give two kinds. ENOENT on /tmp/no-such-file-koordel.txt is FileNotFound,
// because the folder is there; on /no-such-folder-koordel/list.txt it is InvalidFilename, because
// the folder is missing too.
INSTANTIATE_TEST_SUITE_P(
    Table, SystemErrorKind,
    testing::Values(KindCase{ENOENT, "/tmp/no-such-file-koordel.txt", FailureKind::FileNotFound},
                    KindCase{ENOENT, "no-such-file-koordel.txt", FailureKind::FileNotFound},  // in the current folder
                    KindCase{ENOENT, "/no-such-folder-koordel/list.txt", FailureKind::InvalidFilename},
                    KindCase{ENOTDIR, "/etc/hostname/list.txt", FailureKind::InvalidFilename},
                    KindCase{EACCES, "a.txt", FailureKind::AccessDenied}, KindCase{EPERM, "a.txt", FailureKind::AccessDenied},
                    KindCase{EISDIR, "a.txt", FailureKind::AccessDenied},
                    KindCase{ETXTBSY, "a.txt", FailureKind::AccessDenied},
                    KindCase{EBUSY, "a.txt", FailureKind::AccessDenied},
                    KindCase{EMFILE, "a.txt", FailureKind::TooManyOpenFiles},
                    KindCase{ENFILE, "a.txt", FailureKind::TooManyOpenFiles},
                    KindCase{ENOSPC, "a.txt", FailureKind::DiskFull}, KindCase{EDQUOT, "a.txt", FailureKind::DiskFull},
                    // The window shows these with their number.
                    KindCase{EROFS, "a.txt", FailureKind::Unknown}, KindCase{EIO, "a.txt", FailureKind::Unknown},
                    KindCase{ENAMETOOLONG, "a.txt", FailureKind::Unknown}));

TEST(InvalidInputTest, IsAFailureOfItsOwnKindWithoutAFile) {
  const InvalidInput e(3, "7,5", NumberError::BadCharacter, 1);
  // Seen through the base class, as a handler that catches Failure sees it. Such a handler must be
  // ready for an empty path and an error number of 0.
  const Failure& f = e;
  EXPECT_EQ(f.kind(), FailureKind::InvalidInput);
  EXPECT_EQ(f.path(), "");
  EXPECT_EQ(f.systemError(), 0);
}

// The operations of the core on files that make them fail, and what each reports.
struct OperationCase {
  // Goes into the trace of a failing check, since all the cases run in one loop of one test.
  const char* what;
  std::function<void(const std::string& dir)> run;
  FailureKind kind;
  std::string path;  // relative to the test's folder, or absolute
  int err;
  FileOp op;
};

class FailingOperations : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/koordel-failure-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The list and the folder exist so that a case fails only for its own reason: a copy from
    // list.txt can fail only at its target, and "folder" gives the EISDIR cases something to hit.
    writeWholeFile(dir_ + "/list.txt", "1\r\n");
    std::filesystem::create_directory(dir_ + "/folder");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(FailingOperations, ReportTheirKindFileErrorAndOperation) {
  const auto in = [](const std::string& dir, const char* name) { return dir + "/" + name; };
  // The kind depends on the operation as well as on the error. For ENOENT on missing.txt,
  // readWholeFile and copyFile report UnableToOpen, but TextReader reports FileNotFound; for
  // ENOSPC, copyFile reports UnableToWrite and TextWriter DiskFull. The folder case has to read a
  // line, because opening a folder for reading succeeds and the error comes with the first read.
  // The lambdas hold the helper above by reference, so they must not outlive this test.
  const OperationCase cases[] = {
      {"a pane loads a missing file", [&](const std::string& d) { readWholeFile(in(d, "missing.txt")); },
       FailureKind::UnableToOpen, "missing.txt", ENOENT, FileOp::Open},
      {"a copy from a missing file", [&](const std::string& d) { copyFile(in(d, "missing.txt"), in(d, "copy.txt")); },
       FailureKind::UnableToOpen, "missing.txt", ENOENT, FileOp::Open},
      {"a copy into a missing folder",
       [&](const std::string& d) { copyFile(in(d, "list.txt"), in(d, "no-folder/copy.txt")); },
       FailureKind::UnableToCreate, "no-folder/copy.txt", ENOENT, FileOp::Create},
      {"a copy onto a full disk", [&](const std::string& d) { copyFile(in(d, "list.txt"), "/dev/full"); },
       FailureKind::UnableToWrite, "/dev/full", ENOSPC, FileOp::Write},
      {"a list to read is missing", [&](const std::string& d) { TextReader::openFile(in(d, "missing.txt")); },
       FailureKind::FileNotFound, "missing.txt", ENOENT, FileOp::Open},
      {"a list to read is a folder",
       [&](const std::string& d) { TextReader::openFile(in(d, "folder")).readLine(); },
       FailureKind::AccessDenied, "folder", EISDIR, FileOp::Read},
      {"a list to write in a missing folder",
       [&](const std::string& d) { TextWriter::createFile(in(d, "no-folder/list.txt")); },
       FailureKind::InvalidFilename, "no-folder/list.txt", ENOENT, FileOp::Create},
      {"a list written to a full disk",
       [](const std::string&) {
         TextWriter out = TextWriter::createFile("/dev/full");
         out.text("1").endLine();
         // Which of these calls throws is left open: the case only requires that the write error
         // is out by the end of close. Without this call, output still held by the writer could go
         // unreported.
         out.close();
       },
       FailureKind::DiskFull, "/dev/full", ENOSPC, FileOp::Write},
      {"a missing file to erase", [&](const std::string& d) { eraseFile(in(d, "missing.txt")); },
       FailureKind::FileNotFound, "missing.txt", ENOENT, FileOp::Erase},
      {"a folder to erase as a file", [&](const std::string& d) { eraseFile(in(d, "folder")); },
       FailureKind::AccessDenied, "folder", EISDIR, FileOp::Erase},
  };
  for (const OperationCase& c : cases) {
    SCOPED_TRACE(c.what);
    // "/dev/full" is used as it stands, while "missing.txt" is put under the test's folder. A row
    // must have a non-empty path, because front() on an empty string is undefined.
    const std::string path = c.path.front() == '/' ? c.path : dir_ + "/" + c.path;
    try {
      c.run(dir_);
      // ADD_FAILURE does not leave the function, so the remaining cases still run after one that
      // fails to throw.
      ADD_FAILURE() << "no failure";
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), c.kind);
      EXPECT_EQ(f.path(), path) << "the name as the caller passed it";
      EXPECT_EQ(f.systemError(), c.err);
      EXPECT_EQ(f.op(), c.op);
    }
  }
}

}  // namespace
}  // namespace koordel
