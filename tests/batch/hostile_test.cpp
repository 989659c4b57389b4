// koordel-batch among files that others arranged, and ended half-way: write-protected
// files and outputs, links planted in shared folders, hard links, folders that take no
// new file, devices and pipes as lists, and the ending signals and kill -9 at random
// moments of a road on a large catalogue, after which every file is whole, old or new,
// and nothing of the run is left once the next one has run; a catalogue cut short by
// another program while the road reads it. Runs the real program, as
// the unprivileged user where a case needs one and the tests run as root.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/test_lists.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

const std::string kBatch = KOORDEL_BATCH_PATH;
constexpr uid_t kNobody = 65534;

bool isRoot() { return ::geteuid() == 0; }

// The program as the unprivileged user can start it. The build may lie under a folder
// that only its owner enters (a clone in /root, say), so those runs start a copy in a
// folder of its own that every user reaches, removed when the tests end.
const std::string& reachableProgram() {
  static const struct Copy {
    std::string folder, program;
    Copy() {
      char pattern[] = "/tmp/koordel-hostile-bin-XXXXXX";
      if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("no folder for the program's copy");
      folder = pattern;
      program = folder + "/koordel-batch";
      fs::copy_file(kBatch, program);
      fs::permissions(folder, fs::perms(0755));
      fs::permissions(program, fs::perms(0755));
    }
    ~Copy() {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  } copy;
  return copy.program;
}

// The bytes of the file `p`, relative to the open folder `dir` where one is given.
std::string readAll(const fs::path& p, int dir = AT_FDCWD) {
  const int fd = ::openat(dir, p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "<missing>";
  std::string bytes;
  char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

// Plain system calls, not the code under test; the file is emptied in place.
void writeAll(const fs::path& p, const std::string& bytes, mode_t mode = 0644) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  ASSERT_GE(fd, 0) << p;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  ASSERT_EQ(::chmod(p.c_str(), mode), 0);
}

mode_t modeOf(const fs::path& p) {
  struct stat st{};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

ino_t inodeOf(const fs::path& p) {
  struct stat st{};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

using koordel::fixtures::orderedTestList;
using koordel::fixtures::testList;

// The files of `road --to msk cat.txt`.
const std::vector<std::string> kRoadFiles = {"cat.txt",
                                             "cat.txt.bak",
                                             "cat.txt.csv",
                                             "cat.txt.dxf",
                                             "cat.txt_MCK742.txt",
                                             "cat.txt_MCK742.txt.akt",
                                             "cat.txt_MCK742.txt.csv",
                                             "cat.txt_MCK742.txt.dxf"};

struct Result {
  int code = -1;    // the exit code, -1 when a signal ended it
  int signal = 0;   // the signal that ended it
  std::string out;
  std::string err;
};

struct Invocation {
  std::vector<std::string> args;
  std::string stdinFrom = "/dev/null";
  bool asNobody = false;  // as the unprivileged user, when the tests run as root
};

class Hostile : public testing::Test {
 protected:
  void SetUp() override {
    for (fs::path* p : {&dir_, &tmp_, &io_, &state_, &nobodysState_}) {
      char pattern[] = "/tmp/koordel-hostile-XXXXXX";
      ASSERT_NE(::mkdtemp(pattern), nullptr);
      *p = pattern;
      ASSERT_EQ(::chmod(p->c_str(), 0755), 0);
    }
    // The program's own scratch folder goes here, so that what it leaves is seen.
    ASSERT_EQ(::chmod(tmp_.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(io_.c_str(), 0777), 0);
    if (isRoot()) {
      ASSERT_EQ(::chown(nobodysState_.c_str(), kNobody, kNobody), 0);
    }
  }
  void TearDown() override {
    for (const fs::path& p : {dir_, tmp_, io_, state_, nobodysState_})
      std::system(("chmod -R u+rwx '" + p.string() + "' 2>/dev/null; rm -rf '" + p.string() + "'").c_str());
  }

  fs::path path(const std::string& name) const { return dir_ / name; }
  // The test's folder to the unprivileged user.
  void giveAway() const {
    if (isRoot()) std::system(("chown -R 65534:65534 '" + dir_.string() + "'").c_str());
  }

  // Starts koordel-batch in the test's folder; its output goes to files of its own.
  pid_t start(const Invocation& r) const {
    const std::string& program = r.asNobody && isRoot() ? reachableProgram() : kBatch;
    const fs::path out = io_ / "out", err = io_ / "err";
    // Made anew by the child, whoever it runs as.
    fs::remove(out);
    fs::remove(err);
    // The notes of the runs (the records of written lists, the writes in place), in a
    // folder that the user who runs it may write.
    const std::string state = (r.asNobody && isRoot() ? nobodysState_ : state_).string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (r.asNobody && isRoot() &&
          (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
        ::_exit(126);
      if (::chdir(dir_.c_str()) != 0) ::_exit(126);
      ::setenv("TMPDIR", tmp_.c_str(), 1);
      ::setenv("XDG_STATE_HOME", state.c_str(), 1);
      ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 1);
      ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 2);
      ::dup2(::open(r.stdinFrom.c_str(), O_RDONLY), 0);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : r.args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    return pid;
  }

  // Waits for `pid` at most `limit`, then kills it: no case may hang the suite.
  Result finish(pid_t pid, milliseconds limit = milliseconds(60000)) const {
    int status = 0;
    const auto until = steady_clock::now() + limit;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (steady_clock::now() > until) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "koordel-batch did not end in time";
        break;
      }
      std::this_thread::sleep_for(milliseconds(2));
    }
    Result r;
    if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    r.out = readAll(io_ / "out");
    r.err = readAll(io_ / "err");
    return r;
  }

  Result run(const Invocation& r, milliseconds limit = milliseconds(60000)) const { return finish(start(r), limit); }

  // Every name in the test's folder, hidden ones included.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> scratchLeft() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp_)) names.push_back(e.path().filename().string());
    return names;
  }
  std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> c;
    for (const std::string& f : files()) c[f] = readAll(path(f));
    return c;
  }

  fs::path dir_, tmp_, io_, state_, nobodysState_;
};

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// ---- Write protection: the folder allows a rename, the file says no.

struct ProtectedCase {
  const char* name;
  std::string file;  // the protected one
  bool rootOnly;     // needs a file of another user
  bool byRoot;       // the file is root's, in the user's folder
  bool asRoot;       // run by root itself
  mode_t mode;       // the protected file's
  std::string err;   // empty: the road goes through
};

void PrintTo(const ProtectedCase& c, std::ostream* os) { *os << c.name; }

class WriteProtected : public Hostile, public testing::WithParamInterface<ProtectedCase> {};

TEST_P(WriteProtected, FilesAreNotReplaced) {
  const ProtectedCase& c = GetParam();
  if (c.rootOnly && !isRoot()) GTEST_SKIP() << "needs root for a file of another user";
  writeAll(path("cat.txt"), testList());
  if (c.file != "cat.txt") writeAll(path(c.file), "old " + c.file + "\r\n");
  giveAway();
  ASSERT_EQ(::chmod(path(c.file).c_str(), c.mode), 0);
  if (c.byRoot) {
    ASSERT_EQ(::chown(path(c.file).c_str(), 0, 0), 0);
  }
  const auto before = contents();
  const Result r = run({{"road", "--to", "msk", "cat.txt"}, "/dev/null", !c.asRoot});
  if (c.err.empty()) {
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(readAll(path("cat.txt")), orderedTestList());
    EXPECT_EQ(modeOf(path(c.file)), c.mode) << "replaced, with its mode";
    EXPECT_EQ(files(), sorted(kRoadFiles));
  } else {
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(contents(), before) << "no file replaced, none added, nothing left beside them";
  }
  EXPECT_EQ(scratchLeft(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteProtected,
    testing::Values(
        ProtectedCase{"read_only_catalogue", "cat.txt", false, false, false, 0444,
                      "koordel-batch: cannot write cat.txt: permission denied\n"},
        ProtectedCase{"read_only_backup", "cat.txt.bak", false, false, false, 0444,
                      "koordel-batch: cannot write cat.txt.bak: permission denied\n"},
        ProtectedCase{"read_only_output", "cat.txt_MCK742.txt.dxf", false, false, false, 0444,
                      "koordel-batch: cannot write cat.txt_MCK742.txt.dxf: permission denied\n"},
        ProtectedCase{"another_users_output", "cat.txt.csv", true, true, false, 0644,
                      "koordel-batch: cannot write cat.txt.csv: permission denied\n"},
        // Root writes another user's file, but not one that its owner marked read-only,
        // as Windows keeps a read-only file from every user.
        ProtectedCase{"root_keeps_its_powers", "cat.txt", true, false, true, 0600, ""},
        ProtectedCase{"root_honours_a_read_only_catalogue", "cat.txt", true, false, true, 0444,
                      "koordel-batch: cannot write cat.txt: permission denied\n"},
        ProtectedCase{"root_honours_a_read_only_output", "cat.txt_MCK742.txt.akt", true, false, true, 0444,
                      "koordel-batch: cannot write cat.txt_MCK742.txt.akt: permission denied\n"}),
    [](const testing::TestParamInfo<ProtectedCase>& i) { return i.param.name; });

// ---- Links planted by another user in a sticky world-writable folder (as /tmp), named
// like the catalogue or an output; root runs the road there.

struct PlantedCase {
  const char* name;
  std::string link;  // named like this file of the road, pointing at victim.txt
  uid_t owner;       // the link's owner
  bool followed;
};

void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

class PlantedLinks : public Hostile, public testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedLinks, AreFollowedOnlyWhereTheSystemWouldFollowThem) {
  const PlantedCase& c = GetParam();
  if (!isRoot()) GTEST_SKIP() << "needs root to plant the links of another user";
  const fs::path shared = path("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  writeAll(path("victim.txt"), c.link == "cat.txt" ? testList() : "victim\r\n");
  if (c.link != "cat.txt") writeAll(shared / "cat.txt", testList());
  ASSERT_EQ(::symlink("../victim.txt", (shared / c.link).c_str()), 0);
  ASSERT_EQ(::lchown((shared / c.link).c_str(), c.owner, c.owner), 0);
  const std::string victim = readAll(path("victim.txt"));
  const Result r = run({{"road", "--to", "msk", "shared/cat.txt"}});
  if (c.followed) {
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(readAll(path("victim.txt")), victim) << "written through the link";
  } else {
    EXPECT_EQ(r.err, "koordel-batch: cannot write shared/" + c.link + ": permission denied\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(readAll(path("victim.txt")), victim);
    // Nothing placed, nothing left.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(shared)) names.push_back(e.path().filename().string());
    EXPECT_EQ(sorted(names), sorted(c.link == "cat.txt" ? std::vector<std::string>{"cat.txt"}
                                                          : std::vector<std::string>{"cat.txt", c.link}));
  }
  struct stat st{};
  EXPECT_EQ(::lstat((shared / c.link).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  EXPECT_EQ(scratchLeft(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, PlantedLinks,
                         testing::Values(PlantedCase{"as_an_output", "cat.txt.csv", kNobody, false},
                                         PlantedCase{"as_the_backup", "cat.txt.bak", kNobody, false},
                                         PlantedCase{"as_the_catalogue", "cat.txt", kNobody, false},
                                         PlantedCase{"roots_own_link", "cat.txt.csv", 0, true}),
                         [](const testing::TestParamInfo<PlantedCase>& i) { return i.param.name; });

// ---- Hard links: the files that share a name's bytes keep them.

TEST_F(Hostile, FilesWithOtherNamesKeepTheirBytes) {
  writeAll(path("other.txt"), testList());
  ASSERT_EQ(::link(path("other.txt").c_str(), path("cat.txt").c_str()), 0);
  writeAll(path("kept.bak"), "kept\r\n");
  ASSERT_EQ(::link(path("kept.bak").c_str(), path("cat.txt.bak").c_str()), 0);
  const Result r = run({{"road", "--to", "msk", "cat.txt"}});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(readAll(path("cat.txt")), orderedTestList());
  EXPECT_EQ(readAll(path("other.txt")), testList());
  EXPECT_EQ(readAll(path("kept.bak")), "kept\r\n");
}

// ---- A folder that takes no new file: files that are there are written in place; the
// road needs all of them, and a missing one leaves all as they were.

TEST_F(Hostile, InAFolderWithoutWriteRightTheFilesAreWrittenInPlace) {
  const fs::path ref = path("ref");
  ASSERT_TRUE(fs::create_directory(ref));
  writeAll(ref / "cat.txt", testList());
  ASSERT_EQ(run({{"road", "--to", "msk", "ref/cat.txt"}}).code, 0);
  for (const bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "every file there" : "one output missing");
    const fs::path ro = path(complete ? "complete" : "incomplete");
    ASSERT_TRUE(fs::create_directory(ro));
    std::map<std::string, ino_t> inodes;
    for (const std::string& f : kRoadFiles) {
      if (!complete && f == "cat.txt.dxf") continue;
      writeAll(ro / f, f == "cat.txt" ? testList() : "old " + f + "\r\n");
      inodes[f] = inodeOf(ro / f);
    }
    giveAway();
    ASSERT_EQ(::chmod(ro.c_str(), 0555), 0);
    const Result r = run({{"road", "--to", "msk", ro.filename().string() + "/cat.txt"}, "/dev/null", true});
    for (const auto& [f, inode] : inodes) {
      EXPECT_EQ(readAll(ro / f), complete ? readAll(ref / f) : f == "cat.txt" ? testList() : "old " + f + "\r\n") << f;
      EXPECT_EQ(inodeOf(ro / f), inode) << f << " is the same file";
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(ro)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), inodes.size()) << "nothing else in the folder";
    if (complete) {
      EXPECT_EQ(r.code, 0) << r.err;
    } else {
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.err, "koordel-batch: cannot write incomplete/cat.txt.dxf: permission denied\n");
    }
  }
  EXPECT_EQ(scratchLeft(), std::vector<std::string>{});
}

// ---- A shared folder: files of a group the user is not in keep their owner, group and
// mode, so that the colleagues of that group keep their access.

TEST_F(Hostile, FilesOfAGroupTheUserIsNotInKeepTheirOwnerGroupAndMode) {
  if (!isRoot()) GTEST_SKIP() << "needs root to give files to a group that the user is not in";
  const fs::path ref = path("ref");
  ASSERT_TRUE(fs::create_directory(ref));
  writeAll(ref / "cat.txt", testList());
  ASSERT_EQ(run({{"road", "--to", "msk", "ref/cat.txt"}}).code, 0);
  const fs::path shared = path("shared");
  ASSERT_TRUE(fs::create_directory(shared));
  // The catalogue and some of its outputs are there from an earlier road; the others
  // are new.
  const std::vector<std::string> there = {"cat.txt", "cat.txt.bak", "cat.txt_MCK742.txt", "cat.txt_MCK742.txt.dxf"};
  std::map<std::string, ino_t> inodes;
  for (const std::string& f : there) writeAll(shared / f, f == "cat.txt" ? testList() : "old " + f + "\r\n", 0664);
  giveAway();
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  for (const std::string& f : there) {
    ASSERT_EQ(::chown((shared / f).c_str(), kNobody, 0), 0);
    inodes[f] = inodeOf(shared / f);
  }
  const Result r = run({{"road", "--to", "msk", "shared/cat.txt"}, "/dev/null", true});
  EXPECT_EQ(r.code, 0) << r.err;
  for (const std::string& f : kRoadFiles) {
    SCOPED_TRACE(f);
    EXPECT_EQ(readAll(shared / f), readAll(ref / f));
    struct stat st{};
    ASSERT_EQ(::stat((shared / f).c_str(), &st), 0);
    if (inodes.count(f)) {
      EXPECT_EQ(st.st_uid, kNobody);
      EXPECT_EQ(st.st_gid, gid_t{0}) << "the group stays";
      EXPECT_EQ(st.st_mode & 07777, mode_t{0664}) << "and so does its access";
      EXPECT_EQ(st.st_ino, inodes[f]) << "written in its own place";
    } else {
      // A new file made of the catalogue cannot be given its group: that group gets no
      // access to it.
      EXPECT_EQ(st.st_gid, kNobody);
      EXPECT_EQ(st.st_mode & 0070, mode_t{0});
    }
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(shared)) names.push_back(e.path().filename().string());
  EXPECT_EQ(sorted(names), sorted(kRoadFiles)) << "nothing else in the folder";
  EXPECT_EQ(scratchLeft(), std::vector<std::string>{});
}

// ---- Names that the file system does not take: every name of the road is tried
// before a file is written, and a name too long leaves every file as it was.

struct LongNameCase {
  const char* name;
  int folders;              // folders of 250 bytes that the catalogue is in
  std::size_t length;       // of the catalogue's whole path from the test's folder
  std::string tooLong;      // the output named in the message, as a suffix of the catalogue's name
  std::string why;          // "" when the road goes through
};

void PrintTo(const LongNameCase& c, std::ostream* os) { *os << c.name; }

class LongNames : public Hostile, public testing::WithParamInterface<LongNameCase> {};

// The names in the folder `dir`, an open descriptor; reading closes it.
std::vector<std::string> namesAt(int dir) {
  std::vector<std::string> names;
  if (DIR* d = ::fdopendir(dir)) {
    while (const dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    ::closedir(d);
  }
  return sorted(names);
}

TEST_P(LongNames, AreRefusedBeforeAnythingIsWritten) {
  const LongNameCase& c = GetParam();
  // Made one folder after the other: the whole path from the test's own folder, beyond
  // the test's folder in /tmp, would be too long for the test itself.
  std::string catalogue;
  int dir = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < c.folders; ++i) {
    const std::string folder(250, static_cast<char>('a' + i));
    ASSERT_EQ(::mkdirat(dir, folder.c_str(), 0755), 0);
    const int inner = ::openat(dir, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(dir);
    dir = inner;
    catalogue += folder + "/";
  }
  const std::string name(c.length - catalogue.size(), 'k');
  catalogue += name;
  const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, testList().data(), testList().size()), static_cast<ssize_t>(testList().size()));
  ::close(fd);
  const Result r = run({{"road", "--to", "msk", catalogue}});
  const std::string after = readAll(name, dir);
  const std::vector<std::string> names = namesAt(dir);
  if (c.why.empty()) {
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(names.size(), kRoadFiles.size()) << "every file of the road";
    EXPECT_EQ(after, orderedTestList());
  } else {
    EXPECT_EQ(r.err, "koordel-batch: cannot write " + catalogue + c.tooLong + ": " + c.why + "\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(names, std::vector<std::string>{name}) << "nothing written";
    EXPECT_EQ(after, testList());
  }
  EXPECT_EQ(scratchLeft(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, LongNames,
    testing::Values(
        // The exports of the converted list ("_MCK742.txt.csv", ".dxf", ".akt") add 15
        // bytes, the most of any output; the first of them in the road's order is told.
        LongNameCase{"the_longest_outputs_just_fit", 0, 240, "", ""},
        LongNameCase{"the_converted_lists_exports_a_byte_too_long", 0, 241, "_MCK742.txt.csv",
                     "the name is too long (256 bytes; the file system takes at most 255)"},
        LongNameCase{"the_case_of_244_bytes", 0, 244, "_MCK742.txt.csv",
                     "the name is too long (259 bytes; the file system takes at most 255)"},
        LongNameCase{"the_converted_list_too_long", 0, 245, "_MCK742.txt",
                     "the name is too long (256 bytes; the file system takes at most 255)"},
        LongNameCase{"the_backup_too_long", 0, 252, ".bak",
                     "the name is too long (256 bytes; the file system takes at most 255)"},
        // 16 folders deep: the outputs' paths, not their names, reach the limit.
        LongNameCase{"the_outputs_just_within_the_longest_path", 16, 4095 - 15, "", ""},
        LongNameCase{"an_output_a_byte_beyond_the_longest_path", 16, 4095 - 14, "_MCK742.txt.csv",
                     "the path is too long (4096 bytes; the system takes at most 4095)"}),
    [](const testing::TestParamInfo<LongNameCase>& i) { return i.param.name; });

// ---- Outputs that are no regular file: a FIFO is refused as such, and none of the
// road's files is written; the null device takes what it is given.

TEST_F(Hostile, AFifoAsAnOutputIsToldAsNoRegularFile) {
  writeAll(path("cat.txt"), testList());
  ASSERT_EQ(::mkfifo(path("cat.txt.csv").c_str(), 0644), 0);
  const Result r = run({{"road", "--to", "msk", "cat.txt"}}, milliseconds(20000));
  EXPECT_EQ(r.err, "koordel-batch: cannot write cat.txt.csv: it is not a regular file\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(files(), (std::vector<std::string>{"cat.txt", "cat.txt.csv"}));
  EXPECT_EQ(readAll(path("cat.txt")), testList());
  EXPECT_EQ(scratchLeft(), std::vector<std::string>{});
}

TEST_F(Hostile, AnOutputLinkedToTheNullDeviceTakesItsBytes) {
  writeAll(path("cat.txt"), testList());
  ASSERT_EQ(::symlink("/dev/null", path("cat.txt.dxf").c_str()), 0);
  const Result r = run({{"road", "--to", "msk", "cat.txt"}});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(readAll(path("cat.txt")), orderedTestList());
  struct stat st{};
  ASSERT_EQ(::lstat(path("cat.txt.dxf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
  EXPECT_EQ(files(), sorted(kRoadFiles));
}

// ---- Devices are no lists; pipes are.

struct DeviceCase {
  const char* name;
  std::vector<std::string> args;
  std::string stdinFrom;
  std::string err;  // empty: read as an empty list
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class Devices : public Hostile, public testing::WithParamInterface<DeviceCase> {};

TEST_P(Devices, AreRefusedBeforeTheyAreRead) {
  const DeviceCase& c = GetParam();
  // Without the refusal these run until the disk is full, or for ever.
  const Result r = run({c.args, c.stdinFrom}, milliseconds(20000));
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.code, c.err.empty() ? 0 : 1);
  if (!c.err.empty()) {
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(files(), std::vector<std::string>{});
  EXPECT_EQ(scratchLeft(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, Devices,
    testing::Values(
        DeviceCase{"export_of_an_endless_device", {"export", "--as", "csv", "/dev/zero"}, "/dev/null",
                   "koordel-batch: cannot read /dev/zero: it is a device, not a list of points\n"},
        DeviceCase{"order_of_a_random_device", {"order", "/dev/urandom"}, "/dev/null",
                   "koordel-batch: cannot read /dev/urandom: it is a device, not a list of points\n"},
        DeviceCase{"convert_of_an_endless_standard_input", {"convert", "--to", "msk"}, "/dev/zero",
                   "koordel-batch: cannot read (standard input): it is a device, not a list of points\n"},
        DeviceCase{"export_of_a_random_standard_input", {"export", "--as", "dxf"}, "/dev/urandom",
                   "koordel-batch: cannot read (standard input): it is a device, not a list of points\n"},
        DeviceCase{"the_null_device_is_an_empty_list", {"order", "/dev/null"}, "/dev/null", ""}),
    [](const testing::TestParamInfo<DeviceCase>& i) { return i.param.name; });

TEST_F(Hostile, ANamedPipeIsReadAsAList) {
  const fs::path fifo = io_ / "list.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const pid_t writer = ::fork();
  if (writer == 0) {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    const bool ok = fd >= 0 && ::write(fd, testList().data(), testList().size()) == static_cast<ssize_t>(testList().size());
    ::_exit(ok ? 0 : 1);
  }
  const Result r = run({{"order", fifo.string()}}, milliseconds(20000));
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, orderedTestList());
}

// A workbook's rows wait in the scratch folder until the whole list is read: a program
// ended by a signal meanwhile, here while it waits on a named pipe for the rest of the
// list, leaves none of them there and nothing on standard output.
TEST_F(Hostile, AWorkbookEndedByASignalLeavesNothing) {
  std::string list = "9000\r\n";
  char line[64];
  for (int i = 0; i < 9000; ++i) {
    std::snprintf(line, sizeof line, "%8s%14.3f%14.3f%10.3f\r\n", ("p" + std::to_string(i)).c_str(), 590000 + i * 0.5,
                  2320000 - i * 0.25, 200 + i * 0.001);
    list += line;
  }
  const fs::path fifo = io_ / "list.fifo";
  // The rows file, once the first rows are in it.
  const auto rowsWritten = [&] {
    for (const auto& e : fs::recursive_directory_iterator(tmp_))
      if (e.path().extension() == ".rows" && e.is_regular_file() && e.file_size() > 0) return true;
    return false;
  };
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const pid_t pid = start({{"export", "--as", "xlsx", "--no-check", fifo.string()}});
    int fd = -1;
    const auto until = steady_clock::now() + milliseconds(20000);
    while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && steady_clock::now() < until)
      std::this_thread::sleep_for(milliseconds(2));
    ASSERT_GE(fd, 0) << "the program opens the pipe";
    ASSERT_EQ(::fcntl(fd, F_SETFL, 0), 0);
    // More than the first batch of rows; the rest of the list never comes.
    const std::size_t part = list.size() * 2 / 3;
    ASSERT_EQ(::write(fd, list.data(), part), static_cast<ssize_t>(part));
    while (!rowsWritten() && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(2));
    EXPECT_TRUE(rowsWritten()) << "the rows go to the scratch folder as they are made";
    ::kill(pid, sig);
    const Result r = finish(pid);
    ::close(fd);
    EXPECT_EQ(r.signal, sig);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(scratchLeft(), std::vector<std::string>{});
  }
}

// ---- Ended half-way.

// A raw catalogue of `points` points, the same on every run.
std::string largeCatalogue(int points) {
  std::mt19937 rng(74);
  std::uniform_real_distribution<double> x(100000, 120000), y(-5000, -3000), z(200, 230);
  std::string list = std::to_string(points) + "\r\n";
  char line[96];
  for (int i = 0; i < points; ++i) {
    std::snprintf(line, sizeof line, "pt%d %.3f %.3f %.3f\r\n", i, x(rng), y(rng), z(rng));
    list += line;
  }
  return list;
}

class EndedHalfWay : public Hostile {
 protected:
  void SetUp() override {
    Hostile::SetUp();
    const fs::path ref = path("ref");
    ASSERT_TRUE(fs::create_directory(ref));
    old_["cat.txt"] = largeCatalogue(50000);
    writeAll(ref / "cat.txt", old_["cat.txt"]);
    const auto started = steady_clock::now();
    ASSERT_EQ(run({{"road", "--to", "msk", "ref/cat.txt"}}).code, 0);
    took_ = std::chrono::duration_cast<milliseconds>(steady_clock::now() - started);
    for (const std::string& f : kRoadFiles) {
      new_[f] = readAll(ref / f);
      if (f != "cat.txt") old_[f] = "old " + f + "\r\n";
    }
    fs::remove_all(ref);
  }

  // The files as they were before the road, whatever a killed run left beside them.
  void putOld() {
    for (const std::string& f : kRoadFiles) writeAll(path(f), old_[f]);
  }

  // Each file whole, old or new; `leftoversAllowed` when files that the run had not
  // finished may still lie beside them (kill -9 gives the program no say).
  void checkOldOrNew(bool leftoversAllowed, const std::string& when) {
    for (const std::string& f : kRoadFiles) {
      const std::string bytes = readAll(path(f));
      EXPECT_TRUE(bytes == old_[f] || bytes == new_[f]) << f << " is neither old nor new " << when;
    }
    std::vector<std::string> others;
    for (const std::string& f : files())
      if (std::find(kRoadFiles.begin(), kRoadFiles.end(), f) == kRoadFiles.end()) others.push_back(f);
    if (!leftoversAllowed) {
      EXPECT_EQ(others, std::vector<std::string>{}) << when;
      EXPECT_EQ(scratchLeft(), std::vector<std::string>{}) << when;
    }
    for (const std::string& f : others) EXPECT_NE(f.find(".koordel-"), std::string::npos) << f << " " << when;
  }

  std::map<std::string, std::string> old_, new_;
  milliseconds took_{0};
};

TEST_F(EndedHalfWay, ByAnEndingSignalLeavesEveryFileWholeAndNothingBeside) {
  std::mt19937 rng(9);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (int round = 0; round < 2; ++round) {
      const std::string when = "after signal " + std::to_string(sig) + ", round " + std::to_string(round);
      putOld();
      const pid_t pid = start({{"road", "--to", "msk", "cat.txt"}});
      std::this_thread::sleep_for(milliseconds(std::uniform_int_distribution<long>(0, took_.count())(rng)));
      ::kill(pid, sig);
      const Result r = finish(pid);
      EXPECT_TRUE(r.signal == sig || r.code == 0) << when << ": ended by the signal, or done before it";
      checkOldOrNew(false, when);
    }
  }
}

TEST_F(EndedHalfWay, ByKillNineLeavesEveryFileWholeAndTheNextRunLeavesNothing) {
  std::mt19937 rng(42);
  for (int round = 0; round < 20; ++round) {
    const std::string when = "after kill -9 number " + std::to_string(round + 1);
    putOld();
    const pid_t pid = start({{"road", "--to", "msk", "cat.txt"}});
    std::this_thread::sleep_for(milliseconds(std::uniform_int_distribution<long>(0, took_.count() * 6 / 5)(rng)));
    ::kill(pid, SIGKILL);
    finish(pid);
    checkOldOrNew(true, when);

    putOld();
    const Result next = run({{"road", "--to", "msk", "cat.txt"}});
    EXPECT_EQ(next.code, 0) << next.err;
    for (const std::string& f : kRoadFiles) EXPECT_TRUE(readAll(path(f)) == new_[f]) << f << " " << when;
    EXPECT_EQ(files(), sorted(kRoadFiles)) << "the next run removed what the killed one left, " << when;
    EXPECT_EQ(scratchLeft(), std::vector<std::string>{}) << when;
    if (testing::Test::HasFailure()) break;
  }
}

// A folder that takes no new file: every file of the road is written in place, and a
// run killed while it writes one leaves that file part old, part new. The next start
// (of any command) puts the catalogue back from its backup and says so, and names the
// other files that may be incomplete. The kill comes at random moments, and, every
// other round, as soon as the catalogue's first bytes have changed.
TEST_F(EndedHalfWay, InPlaceTheNextStartPutsBackTheCatalogueAndTellsTheRest) {
  const std::string folder = dir_.string();
  const auto told = [&](const std::string& f, const std::string& how) {
    return "koordel-batch: " + folder + "/" + f + ": an earlier run was ended while it wrote this file; " + how + "\n";
  };
  std::mt19937 rng(22);
  for (int round = 0; round < 24; ++round) {
    const std::string when = "after kill -9 number " + std::to_string(round + 1);
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    putOld();
    giveAway();
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    const pid_t pid = start({{"road", "--to", "msk", "cat.txt"}, "/dev/null", true});
    if (round % 2 == 0) {
      std::this_thread::sleep_for(milliseconds(std::uniform_int_distribution<long>(0, took_.count() * 3 / 2)(rng)));
    } else {
      const int fd = ::open(path("cat.txt").c_str(), O_RDONLY | O_CLOEXEC);
      char head[5] = {};
      while (::waitpid(pid, nullptr, WNOHANG) == 0 && ::pread(fd, head, sizeof head, 0) >= 0 &&
             std::string(head, sizeof head) != "     ") {
      }
      ::close(fd);
    }
    ::kill(pid, SIGKILL);
    finish(pid);

    const Result next = run({{"order", "/dev/null"}, "/dev/null", true});
    EXPECT_EQ(next.code, 0) << when;
    const std::string catalogue = readAll(path("cat.txt"));
    EXPECT_TRUE(catalogue == old_["cat.txt"] || catalogue == new_["cat.txt"]) << "the catalogue whole " << when;
    std::string expected;
    for (const std::string& f : kRoadFiles) {
      const std::string bytes = readAll(path(f));
      if (f == "cat.txt") {
        if (next.err.find(told(f, "it was put back from " + folder + "/cat.txt.bak")) != std::string::npos)
          expected += told(f, "it was put back from " + folder + "/cat.txt.bak");
      } else if (bytes != old_[f] && bytes != new_[f]) {
        expected += told(f, "it may be incomplete");
      }
    }
    // Only what was broken off is told, each file once, in the order of the notes.
    std::string lines = next.err;
    for (std::size_t at; (at = expected.find('\n')) != std::string::npos; expected.erase(0, at + 1)) {
      const std::string line = expected.substr(0, at + 1);
      const std::size_t found = lines.find(line);
      EXPECT_NE(found, std::string::npos) << line << when;
      if (found != std::string::npos) lines.erase(found, line.size());
    }
    EXPECT_EQ(lines, "") << "told, and not broken off: " << when;
    EXPECT_EQ(readAll(path("cat.txt.bak")) == old_["cat.txt.bak"] || readAll(path("cat.txt.bak")) == new_["cat.txt.bak"] ||
                  next.err.find(told("cat.txt.bak", "it may be incomplete")) != std::string::npos,
              true)
        << when;
    if (testing::Test::HasFailure()) break;
  }
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
}

// ---- Changed by another program meanwhile.

// Another program cuts the catalogue short in the middle of a line while the road
// reads it, at the moment of the road's k-th new file beside it (told by inotify): the
// road has taken the catalogue's stamp by then and works on its bytes. A line cut in
// two is no fault of the list's: the road says that the file changed, leaves it as the
// other program made it and writes none of its files.
TEST_F(Hostile, ACatalogueCutShortWhileTheRoadReadsItIsToldAsChanged) {
  const std::string list = largeCatalogue(100000);
  const std::size_t cut = list.find('\n', list.size() / 2) + 6;
  for (const int k : {1, 3, 6}) {
    const std::string when = "cut at the road's new file number " + std::to_string(k);
    for (const std::string& f : files()) fs::remove(path(f));
    writeAll(path("cat.txt"), list);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir_.c_str(), IN_CREATE), 0);
    const pid_t pid = start({{"road", "--to", "msk", "cat.txt"}});
    for (int created = 0; created < k;) {
      pollfd ready{watch, POLLIN, 0};
      ASSERT_EQ(::poll(&ready, 1, 20000), 1) << when;
      alignas(inotify_event) char events[4096];
      const ssize_t got = ::read(watch, events, sizeof events);
      ASSERT_GT(got, 0);
      for (ssize_t at = 0; at < got && created < k; ++created)
        at += static_cast<ssize_t>(sizeof(inotify_event) + reinterpret_cast<inotify_event*>(events + at)->len);
    }
    ASSERT_EQ(::truncate(path("cat.txt").c_str(), static_cast<off_t>(cut)), 0);
    ::close(watch);
    const Result r = finish(pid);
    EXPECT_EQ(r.code, 1) << when;
    EXPECT_EQ(r.err, "cat.txt: changed while it was read\n") << when;
    EXPECT_TRUE(readAll(path("cat.txt")) == list.substr(0, cut)) << when;
    EXPECT_EQ(files(), std::vector<std::string>{"cat.txt"}) << when;
    EXPECT_EQ(scratchLeft(), std::vector<std::string>{}) << when;
  }
}

}  // namespace
