// Lists far larger than the memory the program may take go through the road all the
// same, block by block, with the bytes of a run without a limit: a list written in place
// (a folder that takes no new file), a list with a Ctrl-Z half-way, a long run of blank
// lines, a line of 200 MB, a sparse file of zeros. Each run gets an address-space limit that a run holding the whole list, or a
// whole output, in memory does not fit in.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kBatch = KOORDEL_BATCH_PATH;
constexpr uid_t kNobody = 65534;

// What the program may map at most: its threads' stacks and a few blocks in hand fit in
// it with room to spare; a whole list of those below, with what is made of it, does not.
constexpr rlim_t kAddressSpace = rlim_t{256} << 20;

bool isRoot() { return ::geteuid() == 0; }

// The files of `road --to msk cat.txt`.
const std::vector<std::string> kRoadFiles = {"cat.txt",
                                             "cat.txt.bak",
                                             "cat.txt.csv",
                                             "cat.txt.dxf",
                                             "cat.txt_MCK742.txt",
                                             "cat.txt_MCK742.txt.akt",
                                             "cat.txt_MCK742.txt.csv",
                                             "cat.txt_MCK742.txt.dxf"};

// The two files hold the same bytes; read block by block, for files of hundreds of MB.
bool sameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  std::string p(1 << 20, '\0'), q(1 << 20, '\0');
  for (;;) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount()) return false;
    if (x.gcount() == 0) return true;
    if (std::memcmp(p.data(), q.data(), static_cast<std::size_t>(x.gcount())) != 0) return false;
  }
}

// Writes a list to `p` piece by piece as `make` hands them over, so that the test itself
// holds none of it whole.
void writeList(const fs::path& p, const std::function<void(const std::function<void(const std::string&)>&)>& make) {
  std::ofstream out(p, std::ios::binary);
  std::string chunk;
  make([&](const std::string& piece) {
    chunk += piece;
    if (chunk.size() >= (1 << 20)) {
      out << chunk;
      chunk.clear();
    }
  });
  out << chunk;
  ASSERT_TRUE(out.flush()) << p;
}

// Point lines of plain numbers, names of up to 8 bytes: nothing is cut, nothing to note.
void points(const std::function<void(const std::string&)>& put, int from, int to) {
  char line[96];
  for (int i = from; i < to; ++i) {
    const int n = std::snprintf(line, sizeof line, "p%d %d.%03d %d.%03d %d.%d\r\n", i % 9999999, 50000 + i % 150000,
                                i % 1000, (i * 7) % 120000 - 60000, (i * 13) % 1000, i % 400, i % 10);
    put(std::string(line, static_cast<std::size_t>(n)));
  }
}

class Memory : public testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    // A sanitized program maps its shadow memory first, which no such limit leaves room for.
    GTEST_SKIP() << "an address-space limit leaves a sanitized program no room for its shadow memory";
#endif
    for (fs::path* p : {&dir_, &expected_, &tmp_, &state_, &bin_}) {
      char pattern[] = "/tmp/koordel-memory-XXXXXX";
      ASSERT_NE(::mkdtemp(pattern), nullptr);
      *p = pattern;
      ASSERT_EQ(::chmod(p->c_str(), 0755), 0);
    }
    ASSERT_EQ(::chmod(tmp_.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(state_.c_str(), 0777), 0);
    // A copy that the unprivileged user reaches: the build may lie under /root.
    program_ = (bin_ / "koordel-batch").string();
    fs::copy_file(kBatch, program_);
    ASSERT_EQ(::chmod(program_.c_str(), 0755), 0);
  }
  void TearDown() override {
    for (const fs::path& p : {dir_, expected_, tmp_, state_, bin_})
      std::system(("chmod -R u+rwx '" + p.string() + "' 2>/dev/null; rm -rf '" + p.string() + "'").c_str());
  }

  struct Result {
    int code = -1;
    std::string err;
  };
  // `road --to msk cat.txt` in `folder`, within the memory limit where `limited`, as the
  // unprivileged user where `asNobody`.
  Result road(const fs::path& folder, bool limited, bool asNobody = false) const {
    const fs::path err = tmp_ / "err";
    fs::remove(err);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
        ::_exit(126);
      if (::chdir(folder.c_str()) != 0) ::_exit(126);
      ::setenv("TMPDIR", tmp_.c_str(), 1);
      ::setenv("XDG_STATE_HOME", state_.c_str(), 1);
      // Each thread's own heap would reserve address space that it never uses.
      ::setenv("MALLOC_ARENA_MAX", "2", 1);
      if (limited) {
        const rlimit limit{kAddressSpace, kAddressSpace};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
      }
      ::dup2(::open("/dev/null", O_WRONLY), 1);
      ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 2);
      ::execl(program_.c_str(), program_.c_str(), "--jobs", "4", "road", "--to", "msk", "cat.txt",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(err, std::ios::binary);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    return r;
  }

  // Every file of the road in dir_ holds the bytes of the same file in expected_, but
  // the backup copy, which holds the catalogue as given (`given`) as a pane shows it: as
  // a road of it without a limit leaves it.
  void expectTheRoadOf(const fs::path& given) const {
    const fs::path again = tmp_ / "again";
    fs::create_directory(again);
    fs::copy_file(given, again / "cat.txt");
    ASSERT_EQ(road(again, false).code, 0);
    for (const std::string& f : kRoadFiles) {
      const fs::path want = (f == "cat.txt.bak" ? again : expected_) / f;
      EXPECT_TRUE(sameBytes(dir_ / f, want)) << f;
    }
    fs::remove_all(again);
  }

  fs::path dir_, expected_, tmp_, state_, bin_;
  std::string program_;
};

TEST_F(Memory, AListWithACtrlZHalfWayIsReadUpToItInBlocks) {
  const fs::path given = tmp_ / "given.txt";
  writeList(given, [](const auto& put) {
    put("400000\r\n");
    points(put, 0, 200000);
    // The Ctrl-Z ends the list inside a line: the bytes after it are no part of it.
    put("q1 1.5 2.5 3.5\x1a 4\r\n");
    points(put, 200000, 400000);
  });
  // The same list as it ends there.
  writeList(expected_ / "cat.txt", [](const auto& put) {
    put("400000\r\n");
    points(put, 0, 200000);
    put("q1 1.5 2.5 3.5");
  });
  ASSERT_EQ(road(expected_, false).code, 0);
  fs::copy_file(given, dir_ / "cat.txt");
  const Result r = road(dir_, true);
  ASSERT_EQ(r.code, 0) << r.err;
  expectTheRoadOf(given);
}

TEST_F(Memory, ALongRunOfBlankLinesIsReadInBlocks) {
  const fs::path given = tmp_ / "given.txt";
  // 200 MB of blank lines of every kind between the count line and the points.
  writeList(given, [](const auto& put) {
    put("3\r\n");
    points(put, 0, 1);
    const std::string blanks = std::string(60, ' ') + "\r\n" + "\t \t\n" + "\n" + std::string(20, ' ') + "\r" + "  \n";
    for (std::size_t made = 0; made < (std::size_t{200} << 20); made += blanks.size()) put(blanks);
    points(put, 1, 3);
  });
  writeList(expected_ / "cat.txt", [](const auto& put) {
    put("3\r\n");
    points(put, 0, 3);
  });
  ASSERT_EQ(road(expected_, false).code, 0);
  fs::copy_file(given, dir_ / "cat.txt");
  const Result r = road(dir_, true);
  ASSERT_EQ(r.code, 0) << r.err;
  expectTheRoadOf(given);
}

// One point line of 200 MB: a name of many words, then the numbers. The right bytes are
// those of a list whose line keeps only its last words, more than the name field takes.
TEST_F(Memory, ALineOf200MegabytesIsReadInBlocks) {
  const fs::path given = tmp_ / "given.txt";
  const auto list = [](std::size_t words) {
    return [words](const auto& put) {
      put("3\r\n");
      points(put, 0, 1);
      std::string line;
      for (std::size_t w = words; w-- > 0;) {
        line += " w" + std::to_string(w);
        if (line.size() > 65536) {
          put(line);
          line.clear();
        }
      }
      put(line + " 116392.604 -3861.314 218.761\r\n");
      points(put, 1, 2);
    };
  };
  writeList(given, list(20000000));
  writeList(expected_ / "cat.txt", list(100));
  ASSERT_EQ(road(expected_, false).code, 0);
  fs::copy_file(given, dir_ / "cat.txt");
  const Result r = road(dir_, true);
  ASSERT_EQ(r.code, 0) << r.err;
  expectTheRoadOf(given);
}

// A file of zeros, sparse, is one line: the count line, kept and never read.
TEST_F(Memory, ASparseFileOfZerosIsReadInBlocks) {
  const fs::path given = tmp_ / "given.txt";
  { std::ofstream(given, std::ios::binary); }
  fs::resize_file(given, std::uintmax_t{300} << 20);
  fs::copy_file(given, expected_ / "cat.txt");
  ASSERT_EQ(road(expected_, false).code, 0);
  fs::copy_file(given, dir_ / "cat.txt");
  const Result r = road(dir_, true);
  ASSERT_EQ(r.code, 0) << r.err;
  expectTheRoadOf(given);
}

// The folder takes no new file: the files there are written in place, their new bytes
// held aside until all are ready.
TEST_F(Memory, AListWrittenInPlaceIsWrittenInBlocks) {
  if (!isRoot()) GTEST_SKIP() << "needs root to make a folder that its user cannot add to";
  const fs::path given = tmp_ / "given.txt";
  writeList(given, [](const auto& put) {
    put("500000\r\n");
    points(put, 0, 500000);
  });
  fs::copy_file(given, expected_ / "cat.txt");
  ASSERT_EQ(road(expected_, false).code, 0);
  // Every file of the road there already, the catalogue raw again, all the user's in a
  // folder of root's.
  for (const std::string& f : kRoadFiles) {
    fs::copy_file(f == "cat.txt" ? given : expected_ / f, dir_ / f);
    ASSERT_EQ(::chown((dir_ / f).c_str(), kNobody, kNobody), 0);
  }
  const Result r = road(dir_, true, true);
  ASSERT_EQ(r.code, 0) << r.err;
  expectTheRoadOf(given);
  // Nothing was left aside.
  for (const auto& e : fs::directory_iterator(tmp_))
    EXPECT_TRUE(e.path().filename() == "given.txt" || e.path().filename() == "err") << e.path();
}

}  // namespace
