// How many threads the batch takes: what --jobs and KOORDEL_JOBS accept.
#include "road/jobs.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>

namespace {

using koordel::road::parseJobs;

TEST(Jobs, TakesAWholeNumberFromOneTo1024) {
  struct Row {
    const char* text;
    std::optional<unsigned> jobs;
  };
  // The whole text has to be the number: "4x" and " 4" give nothing. 99999999999 does not fit 32
  // bits and must be refused, not wrapped.
  const Row rows[] = {{"1", 1u},          {"15", 15u},       {"1024", 1024u}, {"0", std::nullopt},
                      {"1025", std::nullopt}, {"-2", std::nullopt}, {"", std::nullopt},  {"4x", std::nullopt},
                      {" 4", std::nullopt},   {"99999999999", std::nullopt}};
  for (const Row& r : rows) EXPECT_EQ(parseJobs(r.text), r.jobs) << r.text;
}

TEST(Jobs, TheDefaultIsTheCpusThisProcessMayUse) {
  ::unsetenv("KOORDEL_JOBS");
  // Counts the CPUs in the process's affinity mask, not those of the machine: bound to 2 of 8, the
  // default is 2.
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  EXPECT_EQ(koordel::road::jobs(), static_cast<unsigned>(CPU_COUNT(&set)));
  EXPECT_FALSE(koordel::road::jobsChosen());
  ::setenv("KOORDEL_JOBS", "3", 1);
  EXPECT_EQ(koordel::road::jobs(), 3u);
  ::setenv("KOORDEL_JOBS", "none", 1);  // not a number: the default stands
  EXPECT_EQ(koordel::road::jobs(), static_cast<unsigned>(CPU_COUNT(&set)));
  // The choice lasts: KOORDEL_JOBS set to 3 after it still gives 2, so the checks of the default
  // and the environment come first.
  koordel::road::setJobs(2);  // the command line beats the environment
  ::setenv("KOORDEL_JOBS", "3", 1);
  EXPECT_EQ(koordel::road::jobs(), 2u);
  ::unsetenv("KOORDEL_JOBS");
}

}  // namespace
