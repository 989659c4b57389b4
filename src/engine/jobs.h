#pragma once
// How many threads the engine works with, for the batch and the windows alike: chosen by
// --jobs N or KOORDEL_JOBS, else the CPUs this process may run on (which taskset and
// cgroup CPU sets narrow, unlike the count of CPUs the machine has).
#include <optional>
#include <string>

namespace koordel::engine {

// The threads to work with, at least one.
unsigned jobs();
// True when the user chose the number (--jobs or KOORDEL_JOBS).
bool jobsChosen();
// Sets the number from the command line; it beats KOORDEL_JOBS.
void setJobs(unsigned n);
// A count as --jobs and KOORDEL_JOBS take it: a whole number from 1 to 1024.
std::optional<unsigned> parseJobs(const std::string& text);

}  // namespace koordel::engine
