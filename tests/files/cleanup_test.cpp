// Temporaries never outlive the program: a program ended by SIGINT, SIGTERM or SIGHUP
// removes its new files beside the user's files and its scratch folder on the way out,
// and what a killed program left is removed by the next run, but only once its process
// is gone. Each test that ends a program does it to a real child process.
#include "files/cleanup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hostile.h"
#include "files/replace.h"
#include "files/scratch.h"

namespace koordel {
namespace {

using namespace hostile;

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A process id that no process has: a child that has ended and been waited for.
pid_t endedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

struct SignalCase {
  const char* name;
  int sig;
  bool ignoredBefore;  // the program was started with the signal ignored (nohup)
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class EndingSignals : public testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignals, RemoveTheProgramsTemporaries) {
  const SignalCase& c = GetParam();
  TestFolder dir, tmp;
  ASSERT_TRUE(put(dir / "cat.txt", "the user's catalogue"));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    if (c.ignoredBefore) ::signal(c.sig, SIG_IGN);
    removeTemporariesOnSignals();
    ScratchDir scratch;
    writeWholeFile(scratch.file("00.txt"), "scratch");
    // Half-way through replacing the catalogue, and two outputs on their way.
    auto catalogue = replaceFile(dir / "cat.txt");
    catalogue->write("half", 4);
    auto csv = replaceFile(dir / "cat.txt.csv");
    csv->write("half", 4);
    auto dxf = replaceFile(dir / "cat.txt.dxf");
    dxf->write("whole", 5);
    dxf->ready();
    const std::string said = scratch.path() + "\n";
    if (::write(ready[1], said.data(), said.size()) != static_cast<ssize_t>(said.size())) ::_exit(2);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  std::string scratchPath;
  char buf[512];
  for (ssize_t n; scratchPath.find('\n') == std::string::npos && (n = ::read(ready[0], buf, sizeof buf)) > 0;)
    scratchPath.append(buf, static_cast<std::size_t>(n));
  ::close(ready[0]);
  ASSERT_FALSE(scratchPath.empty()) << "the child did not get ready";
  scratchPath.pop_back();
  EXPECT_EQ(namesIn(dir.path()).size(), 4u) << "three new files wait beside the catalogue";

  ::kill(child, c.sig);
  if (c.ignoredBefore) {
    // Still there: the signal stays ignored. SIGTERM then ends it.
    ::usleep(100 * 1000);
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "an ignored signal ended the program";
    ::kill(child, SIGTERM);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "ended by the signal, as without the clean-up";
  EXPECT_EQ(WTERMSIG(status), c.ignoredBefore ? SIGTERM : c.sig);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"cat.txt"});
  EXPECT_EQ(bytesOf(dir / "cat.txt"), "the user's catalogue");
  EXPECT_FALSE(std::filesystem::exists(scratchPath));
  EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, EndingSignals,
                         testing::Values(SignalCase{"interrupt", SIGINT, false},
                                         SignalCase{"terminate", SIGTERM, false},
                                         SignalCase{"hang_up", SIGHUP, false},
                                         SignalCase{"hang_up_ignored_by_nohup", SIGHUP, true}),
                         [](const testing::TestParamInfo<SignalCase>& i) { return i.param.name; });

TEST(Leftovers, OfEndedRunsGoAndThoseOfLivingOnesStay) {
  TestFolder dir, tmp;
  const std::string gone = std::to_string(endedProcess());
  const std::string living = std::to_string(::getppid());
  // Read into 32 bits it would be the ended process's number.
  const std::string beyond = std::to_string((std::int64_t{1} << 32) + endedProcess());
  const std::vector<std::string> files = {
      "cat.txt",                                   // the user's own
      ".cat.txt.koordel-" + gone + "-a1B2c3",      // left by a killed run: goes
      ".cat.txt.csv.koordel-" + gone + "-Zz9yY8",  // goes
      ".cat.txt.koordel-" + living + "-a1B2c3",    // a run that is still at work
      ".cat.txt.koordel-" + gone + "-short",       // not a name this program makes
      ".cat.txt.koordel-x" + gone + "-a1B2c3",
      "cat.txt.koordel-" + gone + "-a1B2c3",       // not hidden: the user's
      ".cat.txt.koordel-" + beyond + "-a1B2c3",    // no process has that number
  };
  for (const std::string& f : files) ASSERT_TRUE(put(dir / f, "x"));
  ASSERT_EQ(::mkdir((dir / (".folder.koordel-" + gone + "-a1B2c3")).c_str(), 0700), 0);  // no file: stays
  const std::vector<std::string> folders = {
      "koordel-" + gone + "-q1W2e3",    // a killed run's scratch: goes
      "koordel-" + living + "-q1W2e3",  // stays
      "koordel-faults-q1W2e3",          // another program's
      "koordel-" + gone + "-q1W2e3x",
  };
  for (const std::string& f : folders) {
    ASSERT_EQ(::mkdir((tmp / f).c_str(), 0700), 0);
    ASSERT_TRUE(put(tmp / f + "/00.txt", "scratch"));
  }
  ASSERT_TRUE(put(tmp / ("koordel-" + gone + "-r1T2y3"), "a file, not a folder"));

  const char* old = std::getenv("TMPDIR");
  const std::string oldTmp = old ? old : "";
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  removeLeftoversOfEndedRuns({dir.path(), dir.path() + "/."});
  if (old)
    ::setenv("TMPDIR", oldTmp.c_str(), 1);
  else
    ::unsetenv("TMPDIR");

  std::vector<std::string> kept = {"cat.txt",
                                   ".cat.txt.koordel-" + living + "-a1B2c3",
                                   ".cat.txt.koordel-" + gone + "-short",
                                   ".cat.txt.koordel-x" + gone + "-a1B2c3",
                                   "cat.txt.koordel-" + gone + "-a1B2c3",
                                   ".cat.txt.koordel-" + beyond + "-a1B2c3",
                                   ".folder.koordel-" + gone + "-a1B2c3"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(namesIn(dir.path()), kept);
  std::vector<std::string> keptScratch = {"koordel-" + living + "-q1W2e3", "koordel-faults-q1W2e3",
                                          "koordel-" + gone + "-q1W2e3x", "koordel-" + gone + "-r1T2y3"};
  std::sort(keptScratch.begin(), keptScratch.end());
  EXPECT_EQ(namesIn(tmp.path()), keptScratch);
}

TEST(Leftovers, OfAnotherUserStay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  TestFolder dir;
  const std::string theirs = ".cat.txt.koordel-" + std::to_string(endedProcess()) + "-a1B2c3";
  ASSERT_TRUE(put(dir / theirs, "x"));
  ASSERT_EQ(::chown((dir / theirs).c_str(), kNobody, kNobody), 0);
  removeLeftoversOfEndedRuns({dir.path()});
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{theirs});
}

TEST(Scratch, TheFolderNamesItsProcess) {
  TestFolder tmp;
  const char* old = std::getenv("TMPDIR");
  const std::string oldTmp = old ? old : "";
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  {
    ScratchDir scratch;
    const std::string prefix = tmp.path() + "/koordel-" + std::to_string(::getpid()) + "-";
    EXPECT_EQ(scratch.path().substr(0, prefix.size()), prefix);
    EXPECT_EQ(scratch.path().size(), prefix.size() + 6);
  }
  if (old)
    ::setenv("TMPDIR", oldTmp.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace koordel
