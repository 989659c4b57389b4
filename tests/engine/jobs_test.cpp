// How many threads the engine takes: what --jobs and KOORDEL_JOBS accept.
#include "engine/jobs.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include <bit>
#include <cstdint>
#include <cstdlib>

namespace {

// The processors the system lets this process run on.
unsigned allowedCpus() {
#ifdef _WIN32
  DWORD_PTR mine = 0;
  DWORD_PTR all = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &mine, &all)) return 0;
  return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(mine)));
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return static_cast<unsigned>(CPU_COUNT(&set));
#endif
}

using koordel::engine::parseJobs;

TEST(Jobs, TakesAWholeNumberFromOneTo1024) {
  struct Row {
    const char* text;
    std::optional<unsigned> jobs;
  };
  const Row rows[] = {{"1", 1u},          {"15", 15u},       {"1024", 1024u}, {"0", std::nullopt},
                      {"1025", std::nullopt}, {"-2", std::nullopt}, {"", std::nullopt},  {"4x", std::nullopt},
                      {" 4", std::nullopt},   {"99999999999", std::nullopt}};
  for (const Row& r : rows) EXPECT_EQ(parseJobs(r.text), r.jobs) << r.text;
}

TEST(Jobs, TheDefaultIsTheCpusThisProcessMayUse) {
  ::unsetenv("KOORDEL_JOBS");
  const unsigned cpus = allowedCpus();
  ASSERT_GT(cpus, 0u);
  EXPECT_EQ(koordel::engine::jobs(), cpus);
  EXPECT_FALSE(koordel::engine::jobsChosen());
  ::setenv("KOORDEL_JOBS", "3", 1);
  EXPECT_EQ(koordel::engine::jobs(), 3u);
  ::setenv("KOORDEL_JOBS", "none", 1);  // not a number: the default stands
  EXPECT_EQ(koordel::engine::jobs(), cpus);
  koordel::engine::setJobs(2);  // the command line beats the environment
  ::setenv("KOORDEL_JOBS", "3", 1);
  EXPECT_EQ(koordel::engine::jobs(), 2u);
  ::unsetenv("KOORDEL_JOBS");
}

}  // namespace
