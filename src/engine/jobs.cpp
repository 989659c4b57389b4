#include "engine/jobs.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace koordel::engine {

namespace {

// More would only cost memory and switching: a list is cut into no more pieces.
constexpr unsigned kMostJobs = 1024;

std::atomic<unsigned> chosen{0};

// The processors that this process may run on: fewer than the machine has when it was
// started on some of them (taskset, start /affinity).
unsigned cpusWeMayUse() {
#ifdef _WIN32
  DWORD_PTR mine = 0;
  DWORD_PTR all = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &mine, &all) && mine != 0)
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(mine)));
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

}  // namespace

std::optional<unsigned> parseJobs(const std::string& text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  unsigned n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n < 1 || n > kMostJobs) return std::nullopt;
  return n;
}

void setJobs(unsigned n) { chosen = n; }

bool jobsChosen() {
  if (chosen.load()) return true;
  const char* env = std::getenv("KOORDEL_JOBS");
  return env && parseJobs(env);
}

unsigned jobs() {
  if (const unsigned n = chosen.load()) return n;
  if (const char* env = std::getenv("KOORDEL_JOBS"))
    if (const std::optional<unsigned> n = parseJobs(env)) return *n;
  return cpusWeMayUse();
}

}  // namespace koordel::engine
