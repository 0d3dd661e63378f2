// CPU time of a process, from /proc/<pid>/stat.
#pragma once

#include <sys/types.h>

#include <optional>

namespace bench {

// utime + stime of every thread of `pid`, in seconds; empty when it cannot be read.
std::optional<double> processCpuSeconds(pid_t pid);

}  // namespace bench
