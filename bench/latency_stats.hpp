// Order statistics of a set of timings.
#pragma once

#include <vector>

namespace bench {

struct Summary {
    double median = 0;
    double p99 = 0;
    double p999 = 0;
    double max = 0;
    std::size_t count = 0;
};

// Nearest-rank percentiles; sorts `samples`.
Summary summarize(std::vector<double>& samples);

}  // namespace bench
