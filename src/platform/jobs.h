// How many members the installer expands at once: VLMSETUP_JOBS, or by default the cores
// this process may run on (its CPU affinity), at most kDefaultJobsCap.
#pragma once

#include <string>

namespace vlm {

// The default takes no more cores than this: beyond it the installation is bound by the
// reading of the archives and the work on the main thread, not by the decoder.
constexpr unsigned kDefaultJobsCap = 8;
// The most VLMSETUP_JOBS takes.
constexpr unsigned kMaxExpansionJobs = 64;

// The cores this process may run on, at least 1.
unsigned usableCores();

// VLMSETUP_JOBS=N (1 to kMaxExpansionJobs), else the usable cores up to kDefaultJobsCap. A
// value that is no such count gives the default, and *problem (when given) the text that
// names it; unset or empty is no problem.
unsigned expansionJobs(std::string* problem = nullptr);

} // namespace vlm
