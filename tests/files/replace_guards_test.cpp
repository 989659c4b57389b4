// Replacing files that others arranged: a file without the right to write it, links
// planted in shared folders, files with other names, folders that take no new file,
// the access of new files, ACLs and extended attributes, and two programs that replace
// one file at once.
#include <acl/libacl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/acl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "hostile.h"
#include "files/files.h"
#include "files/replace.h"
#include "formats/text_reader.h"
#include "formats/text_writer.h"

namespace koordel {
namespace {

using namespace hostile;

bool isRoot() { return ::geteuid() == 0; }

mode_t modeOf(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

ino_t inodeOf(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool isLink(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// ---- Write protection: the folder may allow a rename, the file says whether it may be
// written.

struct ProtectedCase {
  const char* name;
  bool rootOnly;      // needs a file of another user
  bool asRoot;        // runs as root itself
  mode_t mode;
  bool rootsFile;     // the file is root's, in the user's folder
  std::string expected;
};

void PrintTo(const ProtectedCase& c, std::ostream* os) { *os << c.name; }

class WriteProtection : public testing::TestWithParam<ProtectedCase> {};

TEST_P(WriteProtection, DecidesWhetherTheFileIsReplaced) {
  const ProtectedCase& c = GetParam();
  if (c.rootOnly && !isRoot()) {
    GTEST_SKIP() << "needs root to give a file to another user";
  }
  TestFolder dir;
  const std::string file = dir / "cat.txt";
  ASSERT_TRUE(put(file, "old", c.mode));
  if (!c.asRoot) dir.giveAway();
  if (c.rootsFile) {
    ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
  }
  const auto work = [&] { return outcome([&] { writeWholeFile(file, "new"); }); };
  EXPECT_EQ(c.asRoot ? work() : asUser(work), c.expected);
  EXPECT_EQ(bytesOf(file), c.expected == "ok" ? "new" : "old");
  EXPECT_EQ(modeOf(file), c.mode) << "the file keeps its mode either way";
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"cat.txt"}) << "no new file left beside it";
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteProtection,
    testing::Values(ProtectedCase{"read_only_file", false, false, 0444, false, "UnableToCreate EACCES"},
                    ProtectedCase{"another_users_file", true, false, 0644, true, "UnableToCreate EACCES"},
                    ProtectedCase{"writable_file", false, false, 0644, false, "ok"},
                    // Root writes where the mode lets anyone write, not where the
                    // owner marked the file read-only, as Windows does for every user.
                    ProtectedCase{"root_keeps_its_powers", true, true, 0464, false, "ok"},
                    ProtectedCase{"root_honours_the_read_only_mark", true, true, 0444, false, "UnableToCreate EACCES"}),
    [](const testing::TestParamInfo<ProtectedCase>& i) { return i.param.name; });

// ---- Planted links: in a sticky world-writable folder (such as /tmp) another user may
// leave a link named like an output; root must not write where it points.

struct LinkCase {
  const char* name;
  mode_t folderMode;
  uid_t folderOwner;
  uid_t linkOwner;
  bool followed;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class PlantedLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(PlantedLinks, AreFollowedOnlyWhereTheSystemWouldFollowThem) {
  const LinkCase& c = GetParam();
  if (!isRoot()) GTEST_SKIP() << "needs root to plant links of other users";
  TestFolder dir;
  const std::string victim = dir / "victim.txt";
  ASSERT_TRUE(put(victim, "victim"));
  const std::string shared = dir / "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
  ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
  for (const char* out : {"out.csv", "copy.txt"}) {
    const std::string link = shared + "/" + out;
    ASSERT_EQ(::symlink("../victim.txt", link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
  }
  const std::string expected = c.followed ? "ok" : "AccessDenied EACCES";
  EXPECT_EQ(outcome([&] { writeWholeFile(shared + "/out.csv", "new"); }), expected);
  EXPECT_EQ(bytesOf(victim), c.followed ? "new" : "victim");
  ASSERT_TRUE(put(victim, "victim"));
  const std::string source = dir / "source.txt";
  ASSERT_TRUE(put(source, "copied"));
  EXPECT_EQ(outcome([&] { copyFile(source, shared + "/copy.txt"); }), expected);
  EXPECT_EQ(bytesOf(victim), c.followed ? "copied" : "victim");
  EXPECT_TRUE(isLink(shared + "/out.csv") && isLink(shared + "/copy.txt")) << "the links stay links";
  EXPECT_EQ(namesIn(shared), (std::vector<std::string>{"copy.txt", "out.csv"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlantedLinks,
    testing::Values(LinkCase{"another_users_link_in_a_shared_folder", 01777, 0, kNobody, false},
                    LinkCase{"another_users_link_in_a_shared_folder_of_a_third", 01777, 1, kNobody, false},
                    LinkCase{"the_runners_own_link", 01777, kNobody, 0, true},
                    LinkCase{"the_folder_owners_link", 01777, kNobody, kNobody, true},
                    LinkCase{"root_owns_folder_and_link", 01777, 0, 0, true},
                    LinkCase{"a_folder_that_is_not_sticky", 0777, 0, kNobody, true},
                    LinkCase{"sticky_but_not_world_writable", 01775, 0, kNobody, true}),
    [](const testing::TestParamInfo<LinkCase>& i) { return i.param.name; });

// ---- Hard links: the file has other names, which keep their bytes.

struct WriterCase {
  const char* name;
  std::function<void(const std::string& path)> write;  // writes "new" to path
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class HardLinks : public testing::TestWithParam<WriterCase> {};

TEST_P(HardLinks, KeepTheirBytesWhenOneNameIsWritten) {
  TestFolder dir;
  ASSERT_TRUE(put(dir / "other.txt", "kept"));
  ASSERT_EQ(::link((dir / "other.txt").c_str(), (dir / "Lorvek_vsp_In.txt").c_str()), 0);
  GetParam().write(dir / "Lorvek_vsp_In.txt");
  EXPECT_EQ(bytesOf(dir / "other.txt"), "kept");
  EXPECT_EQ(bytesOf(dir / "Lorvek_vsp_In.txt"), "new");
}

INSTANTIATE_TEST_SUITE_P(
    Table, HardLinks,
    testing::Values(WriterCase{"whole_file", [](const std::string& p) { writeWholeFile(p, "new"); }},
                    WriterCase{"replacement_writer",
                               [](const std::string& p) {
                                 TextWriter out(replaceFile(p));
                                 out.text("new");
                                 out.close();
                               }},
                    WriterCase{"file_writer",
                               [](const std::string& p) {
                                 TextWriter out = TextWriter::createFile(p);
                                 out.text("new");
                                 out.close();
                               }},
                    WriterCase{"copy",
                               [](const std::string& p) {
                                 const std::string from = p + ".from";
                                 writeWholeFile(from, "new");
                                 copyFile(from, p);
                                 std::filesystem::remove(from);
                               }}),
    [](const testing::TestParamInfo<WriterCase>& i) { return i.param.name; });

// ---- Owner and group: a new file that could not be given the old one's owner and group
// would take the file from those who share it; the file itself is written then.

struct OwnershipCase {
  const char* name;
  uid_t owner;
  gid_t group;
  bool asRoot;       // root writes it, which can give any owner and group
  bool otherName;    // the file has another name too (a hard link)
  bool inPlace;      // written in its own place, or else replaced by a new file
  mode_t mode;       // afterwards
  gid_t groupAfter;
};

void PrintTo(const OwnershipCase& c, std::ostream* os) { *os << c.name; }

class Ownership : public testing::TestWithParam<OwnershipCase> {};

TEST_P(Ownership, StaysWithTheFile) {
  const OwnershipCase& c = GetParam();
  if (!isRoot()) GTEST_SKIP() << "needs root to give a file to a group and an owner";
  TestFolder dir;
  const std::string file = dir / "cat.txt";
  ASSERT_TRUE(put(file, "old catalogue\r\n", 0664));
  if (c.otherName) {
    ASSERT_EQ(::link(file.c_str(), (dir / "other.txt").c_str()), 0);
  }
  dir.giveAway();
  ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
  const ino_t before = inodeOf(file);
  const auto work = [&] { return outcome([&] { writeWholeFile(file, "new\r\n"); }); };
  EXPECT_EQ(c.asRoot ? work() : asUser(work), "ok");
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(bytesOf(file), "new\r\n");
  EXPECT_EQ(st.st_ino == before, c.inPlace) << (c.inPlace ? "written in its own place" : "replaced by a new file");
  EXPECT_EQ(st.st_uid, c.owner);
  EXPECT_EQ(st.st_gid, c.groupAfter);
  EXPECT_EQ(st.st_mode & 07777, c.mode);
  if (c.otherName) {
    EXPECT_EQ(bytesOf(dir / "other.txt"), "old catalogue\r\n") << "the other name keeps its bytes";
  }
  EXPECT_EQ(namesIn(dir.path()).size(), c.otherName ? 2u : 1u) << "nothing left beside it";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Ownership,
    testing::Values(
        // A colleague's group in a shared folder, which the user is not in.
        OwnershipCase{"a_group_the_user_is_not_in", kNobody, 0, false, false, true, 0664, 0},
        // The user's group, but another owner: a new file would be the user's.
        OwnershipCase{"another_owner", 0, kNobody, false, false, true, 0664, kNobody},
        OwnershipCase{"the_users_own_file", kNobody, kNobody, false, false, false, 0664, kNobody},
        OwnershipCase{"root_gives_any_owner_and_group", kNobody, 0, true, false, false, 0664, 0},
        // Never written in place: replaced, and a group it cannot keep gets no access.
        OwnershipCase{"a_file_with_another_name", kNobody, 0, false, true, false, 0604, kNobody}),
    [](const testing::TestParamInfo<OwnershipCase>& i) { return i.param.name; });

// ---- A folder that takes no new file: the file itself is written, never left short.

TEST(InPlace, AFileInAFolderWithoutWriteRightIsRewrittenWhole) {
  TestFolder dir;
  const std::string file = dir / "cat.txt";
  ASSERT_TRUE(put(file, "a longer old catalogue\r\n"));
  ASSERT_TRUE(put(dir / "linked.txt", "kept"));
  ASSERT_EQ(::link((dir / "linked.txt").c_str(), (dir / "other.txt").c_str()), 0);
  dir.giveAway();
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  const ino_t before = inodeOf(file);
  const std::string said = asUser([&] {
    return outcome([&] { writeWholeFile(file, "short\r\n"); }) + " | " +
           outcome([&] { writeWholeFile(dir / "linked.txt", "new"); }) + " | " +
           outcome([&] { writeWholeFile(dir / "new.txt", "new"); });
  });
  EXPECT_EQ(said, "ok | UnableToCreate EMLINK | UnableToCreate EACCES");
  EXPECT_EQ(bytesOf(file), "short\r\n") << "the old end is cut";
  EXPECT_EQ(inodeOf(file), before) << "written in its own place";
  EXPECT_EQ(bytesOf(dir / "other.txt"), "kept") << "a file with other names is not written in place";
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"cat.txt", "linked.txt", "other.txt"}));
}

// Between the two steps of a replacement the disk may fill up (another program writes):
// the file written in place takes its room before its first byte changes. Needs root,
// for a small file system of its own in a mount namespace of the child's.
TEST(InPlace, AFullDiskAtTheCommitLeavesTheFileAsItWas) {
  if (!isRoot()) GTEST_SKIP() << "needs root to mount a small file system";
  TestFolder dir;
  const std::string small = dir / "small";
  ASSERT_EQ(::mkdir(small.c_str(), 0755), 0);
  int said[2];
  ASSERT_EQ(::pipe(said), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(said[0]);
    std::string result;
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("koordel-small", small.c_str(), "tmpfs", 0, "size=1m,mode=0777") != 0) {
      result = "no mount";
    } else if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      result = "no user";
    } else {
      const std::string ro = small + "/ro", file = ro + "/cat.txt";
      ::mkdir(ro.c_str(), 0755);
      put(file, "old catalogue\r\n");
      ::chmod(ro.c_str(), 0555);
      const std::string bytes(200 * 1024, 'x');
      try {
        auto r = replaceFile(file);
        r->write(bytes.data(), bytes.size());
        r->ready();
        // Another program takes the rest of the disk.
        put(small + "/ballast", "");
        const int fd = ::open((small + "/ballast").c_str(), O_WRONLY | O_APPEND);
        const std::string block(4096, 'b');
        while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
        }
        ::close(fd);
        result = outcome([&] { r->commit(); });
      } catch (const Failure& f) {
        result = "failed early: " + kindWord(f.kind());
      }
      result += " | " + bytesOf(file);
    }
    ::_exit(::write(said[1], result.data(), result.size()) == static_cast<ssize_t>(result.size()) ? 0 : 1);
  }
  ::close(said[1]);
  std::string result;
  char buf[256];
  for (ssize_t n; (n = ::read(said[0], buf, sizeof buf)) > 0;) result.append(buf, static_cast<std::size_t>(n));
  ::close(said[0]);
  ::waitpid(child, nullptr, 0);
  if (result == "no mount") GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(result, "DiskFull ENOSPC | old catalogue\r\n");
}

// ---- Access: a new file made of a catalogue gets no more access than the catalogue.

struct AccessCase {
  const char* name;
  mode_t catalogue;  // 0: no catalogue given
  mode_t umask;
  mode_t expected;
};

void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

class NewFileAccess : public testing::TestWithParam<AccessCase> {};

TEST_P(NewFileAccess, IsNoMoreThanTheCatalogues) {
  const AccessCase& c = GetParam();
  TestFolder dir;
  const std::string catalogue = dir / "cat.txt";
  ASSERT_TRUE(put(catalogue, "4\r\n", c.catalogue == 0 ? 0644 : c.catalogue));
  const mode_t old = ::umask(c.umask);
  const ReplaceOptions options{.accessFrom = c.catalogue == 0 ? "" : catalogue, .beforeCommit = {}};
  writeWholeFile(dir / "cat.txt.bak", "4\r\n", options);
  {
    TextWriter out(replaceFile(dir / "Lorvek_vsp_In.txt", options));
    out.text("4").endLine();
    out.close();
  }
  if (c.catalogue != 0) copyFile(catalogue, dir / "copy.txt");
  ::umask(old);
  EXPECT_EQ(modeOf(dir / "cat.txt.bak"), c.expected);
  EXPECT_EQ(modeOf(dir / "Lorvek_vsp_In.txt"), c.expected);
  if (c.catalogue != 0) {
    EXPECT_EQ(modeOf(dir / "copy.txt"), c.expected) << "a copy takes the access of its source";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, NewFileAccess,
                         testing::Values(AccessCase{"private_catalogue", 0600, 022, 0600},
                                         AccessCase{"group_readable_catalogue", 0640, 022, 0640},
                                         AccessCase{"the_umask_still_counts", 0664, 077, 0600},
                                         AccessCase{"group_writable_catalogue", 0664, 002, 0664},
                                         // The next backup copy must not be refused.
                                         AccessCase{"read_only_catalogue", 0444, 022, 0644},
                                         AccessCase{"no_catalogue_given", 0, 022, 0644}),
                         [](const testing::TestParamInfo<AccessCase>& i) { return i.param.name; });

// ---- A replaced file keeps its ACL and its extended attributes.

std::string aclText(const std::string& path) {
  acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (!acl) return "<none>";
  char* text = ::acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
  std::string s = text ? text : "<none>";
  ::acl_free(text);
  ::acl_free(acl);
  return s;
}

TEST(Replacement, KeepsTheAclAndTheExtendedAttributes) {
  TestFolder dir;
  const std::string file = dir / "cat.txt";
  ASSERT_TRUE(put(file, "old", 0640));
  // A named user with more than the group: the group bits then show the mask, rw.
  acl_t acl = ::acl_from_text("u::rw-,u:65534:rw-,g::r--,m::rw-,o::---");
  ASSERT_NE(acl, nullptr);
  const int set = ::acl_set_file(file.c_str(), ACL_TYPE_ACCESS, acl);
  ::acl_free(acl);
  if (set != 0) GTEST_SKIP() << "no ACLs on this file system: " << std::strerror(errno);
  const bool attributes = ::setxattr(file.c_str(), "user.koordel.origin", "survey 12", 9, 0) == 0;
  const std::string before = aclText(file);
  ASSERT_EQ(before, "u::rw-,u:65534:rw-,g::r--,m::rw-,o::---");

  writeWholeFile(file, "new");
  EXPECT_EQ(bytesOf(file), "new");
  EXPECT_EQ(aclText(file), before) << "the group stays r--, the named user keeps rw-";
  EXPECT_EQ(modeOf(file), 0660u);
  if (attributes) {
    char value[32] = {};
    EXPECT_EQ(::getxattr(file.c_str(), "user.koordel.origin", value, sizeof value), 9);
    EXPECT_STREQ(value, "survey 12");
  }
}

TEST(Replacement, ANewFileTakesTheCataloguesAcl) {
  TestFolder dir;
  const std::string catalogue = dir / "cat.txt";
  ASSERT_TRUE(put(catalogue, "4\r\n", 0600));
  acl_t acl = ::acl_from_text("u::rw-,u:65534:r--,g::---,m::r--,o::---");
  ASSERT_NE(acl, nullptr);
  const int set = ::acl_set_file(catalogue.c_str(), ACL_TYPE_ACCESS, acl);
  ::acl_free(acl);
  if (set != 0) GTEST_SKIP() << "no ACLs on this file system";
  writeWholeFile(dir / "cat.txt.bak", "4\r\n", {.accessFrom = catalogue, .beforeCommit = {}});
  EXPECT_EQ(aclText(dir / "cat.txt.bak"), aclText(catalogue));
}

// ---- Files that are no catalogues are refused before they are read.

struct RefusalCase {
  const char* name;
  std::function<std::string(const TestFolder&)> make;  // gives the path to read
  std::string read;  // reading it whole for a pane, with a limit of 1 MiB
  std::string copy;  // copying it, as ordering does
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class NotAList : public testing::TestWithParam<RefusalCase> {};

TEST_P(NotAList, IsRefusedBeforeItIsRead) {
  const RefusalCase& c = GetParam();
  // Without the refusal a FIFO would wait for ever: the alarm ends the test instead.
  ::alarm(60);
  TestFolder dir;
  const std::string path = c.make(dir);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(outcome([&] { readWholeFile(path, 1 << 20); }), c.read) << "a pane's whole-file read";
  EXPECT_EQ(outcome([&] { copyFile(path, dir / "copy.txt"); }), c.copy) << "the copy of ordering";
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(fileExists(dir / "copy.txt"), c.copy == "ok");
  ::alarm(0);
}

std::string fifoIn(const TestFolder& d) {
  const std::string p = d / "fifo";
  ::mkfifo(p.c_str(), 0644);
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotAList,
    testing::Values(RefusalCase{"fifo", fifoIn, "UnableToOpen 0", "UnableToOpen 0"},
                    RefusalCase{"endless_device", [](const TestFolder&) { return std::string("/dev/zero"); },
                                "UnableToOpen 0", "UnableToOpen 0"},
                    RefusalCase{"random_device", [](const TestFolder&) { return std::string("/dev/urandom"); },
                                "UnableToOpen 0", "UnableToOpen 0"},
                    RefusalCase{"folder",
                                [](const TestFolder& d) {
                                  ::mkdir((d / "d").c_str(), 0755);
                                  return d / "d";
                                },
                                "UnableToOpen EISDIR", "UnableToOpen EISDIR"},
                    // Ordering streams: only a pane holds the whole file.
                    RefusalCase{"sparse_file_over_the_limit",
                                [](const TestFolder& d) {
                                  const std::string p = d / "sparse.txt";
                                  put(p, "");
                                  if (::truncate(p.c_str(), 2 << 20) != 0) return std::string();
                                  return p;
                                },
                                "UnableToOpen EFBIG", "ok"}),
    [](const testing::TestParamInfo<RefusalCase>& i) { return i.param.name; });

TEST(NotAListTest, ATooLargeFileNamesTheLimit) {
  TestFolder dir;
  const std::string p = dir / "sparse.txt";
  ASSERT_TRUE(put(p, ""));
  ASSERT_EQ(::truncate(p.c_str(), off_t{2} << 30), 0);  // 2 GiB, no block of it on disk
  try {
    readWholeFile(p, std::uint64_t{1} << 30);
    ADD_FAILURE() << "a 2 GiB file read into memory";
  } catch (const RefusedFile& f) {
    EXPECT_EQ(f.why(), RefusedFile::Why::TooLarge);
    EXPECT_EQ(f.limit(), std::uint64_t{1} << 30);
    EXPECT_EQ(f.kind(), FailureKind::UnableToOpen);
    EXPECT_EQ(f.path(), p);
  }
}

TEST(NotAListTest, AFifoNobodyReadsIsNotWaitedForByAWriter) {
  ::alarm(60);
  TestFolder dir;
  const std::string fifo = fifoIn(dir);
  EXPECT_EQ(outcome([&] { writeWholeFile(fifo, "x"); }), "UnableToCreate 0");
  EXPECT_EQ(outcome([&] { TextReader::openFile(fifo); }), "UnableToOpen 0");
  ::alarm(0);
}

// ---- Outputs that are no regular file: a character device takes the bytes as they
// come; anything else keeps no file and is refused before a byte is written.

struct TargetCase {
  const char* name;
  std::function<std::string(const TestFolder&)> make;  // gives the path to write
  std::string outcome;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class NotAFileToWrite : public testing::TestWithParam<TargetCase> {};

// The reading end of a FIFO that a case holds open while it writes; -1 when none.
int fifoReader = -1;

TEST_P(NotAFileToWrite, IsWrittenOnlyWhenItIsACharacterDevice) {
  const TargetCase& c = GetParam();
  ::alarm(60);  // a FIFO waited for would end the test here
  TestFolder dir;
  const std::string path = c.make(dir);
  bool refusedAsNoFile = false;
  std::string said;
  try {
    writeWholeFile(path, "x\r\n");
    said = "ok";
  } catch (const RefusedFile& f) {
    refusedAsNoFile = f.why() == RefusedFile::Why::NotAFile;
    said = outcome([&] { throw f; });
  } catch (const Failure& f) {
    said = outcome([&] { throw f; });
  }
  EXPECT_EQ(said, c.outcome);
  EXPECT_EQ(refusedAsNoFile, c.outcome == "UnableToCreate 0") << "told as no regular file";
  if (fifoReader >= 0) {
    char buf[8];
    EXPECT_LE(::read(fifoReader, buf, sizeof buf), 0) << "the reader got no byte";
    ::close(fifoReader);
    fifoReader = -1;
  }
  ::alarm(0);
}

std::string fifoWithAReader(const TestFolder& d) {
  const std::string p = fifoIn(d);
  fifoReader = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  return p;
}

std::string socketIn(const TestFolder& d) {
  const std::string p = d / "socket";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", p.c_str());
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(s);
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotAFileToWrite,
    testing::Values(TargetCase{"fifo_that_nobody_reads", fifoIn, "UnableToCreate 0"},
                    // Its reader would have bytes of a set that may yet fail.
                    TargetCase{"fifo_with_a_reader", fifoWithAReader, "UnableToCreate 0"},
                    TargetCase{"socket", socketIn, "UnableToCreate 0"},
                    TargetCase{"null_device", [](const TestFolder&) { return std::string("/dev/null"); }, "ok"},
                    TargetCase{"link_to_the_null_device",
                               [](const TestFolder& d) {
                                 ::symlink("/dev/null", (d / "out.csv").c_str());
                                 return d / "out.csv";
                               },
                               "ok"}),
    [](const testing::TestParamInfo<TargetCase>& i) { return i.param.name; });

// ---- Names at the limits of the file system: checked before anything is written, and
// a name that fits is written, though the new file beside it has a tail of its own.

std::string nameOf(std::size_t n) { return std::string(n, 'n'); }

// Folders of 250 bytes each under `dir`, made, as deep as `depth`: a path that long.
std::string deepFolder(const TestFolder& dir, int depth) {
  std::string path = dir.path();
  for (int i = 0; i < depth; ++i) {
    path += "/" + std::string(250, static_cast<char>('a' + i));
    ::mkdir(path.c_str(), 0755);
  }
  return path;
}

struct NameCase {
  const char* name;
  std::function<std::string(const TestFolder&)> path;  // the file to write
  std::string part;        // the part too long, "<whole>" for the path, "" when it fits
  std::size_t limit;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class NameLimits : public testing::TestWithParam<NameCase> {};

TEST_P(NameLimits, AreKnownBeforeAnythingIsWritten) {
  const NameCase& c = GetParam();
  TestFolder dir;
  const std::string path = c.path(dir);
  std::string part = "", said;
  std::size_t limit = 0;
  try {
    checkNameFits(path);
  } catch (const NameTooLong& e) {
    part = e.part().empty() ? "<whole>" : e.part();
    limit = e.limit();
    EXPECT_EQ(e.path(), path);
    EXPECT_EQ(e.kind(), FailureKind::UnableToCreate);
    EXPECT_EQ(e.systemError(), ENAMETOOLONG);
  }
  EXPECT_EQ(part, c.part);
  EXPECT_EQ(limit, c.limit);
  // The check agrees with the writing itself.
  EXPECT_EQ(outcome([&] { writeWholeFile(path, "new\r\n"); }), c.part.empty() ? "ok" : "UnableToCreate ENAMETOOLONG");
  EXPECT_EQ(bytesOf(path), c.part.empty() ? "new\r\n" : "<missing>");
  const std::string folder = path.substr(0, path.find_last_of('/'));
  std::error_code noFolder;
  if (std::filesystem::is_directory(folder, noFolder)) {
    EXPECT_EQ(namesIn(folder).size(), c.part.empty() ? 1u : 0u) << "nothing left beside it";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NameLimits,
    testing::Values(NameCase{"the_longest_name", [](const TestFolder& d) { return d / nameOf(255); }, "", 0},
                    NameCase{"a_byte_too_long", [](const TestFolder& d) { return d / nameOf(256); }, nameOf(256), 255},
                    NameCase{"a_folder_name_too_long",
                             [](const TestFolder& d) { return d / nameOf(256) + "/cat.txt"; }, nameOf(256), 255},
                    // 16 folders of 250 bytes: a path of 4000 bytes and more, where the
                    // new file's tail is what reaches the limit.
                    NameCase{"a_short_name_at_the_longest_path",
                             [](const TestFolder& d) {
                               const std::string f = deepFolder(d, 16);
                               return f + "/" + nameOf(4095 - f.size() - 1);
                             },
                             "", 0},
                    NameCase{"a_path_a_byte_too_long",
                             [](const TestFolder& d) {
                               const std::string f = deepFolder(d, 16);
                               return f + "/" + nameOf(4096 - f.size() - 1);
                             },
                             "<whole>", 4095}),
    [](const testing::TestParamInfo<NameCase>& i) { return i.param.name; });

// ---- Two programs replacing one file take turns.

TEST(Commit, TwoProgramsReplacingOneFileTakeTurns) {
  TestFolder dir;
  const std::string file = dir / "cat.txt";
  const std::string inside = dir / "child-commits";
  ASSERT_TRUE(put(file, "old"));
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      writeWholeFile(file, "child's",
                     {.accessFrom = {}, .beforeCommit = [&] {
                        // In the middle of its commit for a while.
                        put(inside, "");
                        std::this_thread::sleep_for(std::chrono::milliseconds(400));
                        ::unlink(inside.c_str());
                      }});
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fileExists(inside) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(fileExists(inside)) << "the child never began its commit";
  std::string seen;
  writeWholeFile(file, "parent's", {.accessFrom = {}, .beforeCommit = [&] {
                                      seen = bytesOf(file) + (fileExists(inside) ? ", child inside" : "");
                                    }});
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(seen, "child's") << "the parent's check ran after the child's rename, not during its commit";
  EXPECT_EQ(bytesOf(file), "parent's");
}

// ---- The new file beside the target tells whose it is.

TEST(Replacement, TheNewFileBesideTheTargetNamesItsProcess) {
  TestFolder dir;
  auto sink = replaceFile(dir / "cat.txt");
  sink->write("x", 1);
  const std::vector<std::string> names = namesIn(dir.path());
  ASSERT_EQ(names.size(), 1u);
  const std::string prefix = ".cat.txt.koordel-" + std::to_string(::getpid()) + "-";
  EXPECT_EQ(names[0].substr(0, prefix.size()), prefix);
  EXPECT_EQ(names[0].size(), prefix.size() + 6);
  sink->close();
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"cat.txt"});
}

}  // namespace
}  // namespace koordel
