/*
 * Timings are sorted once, in the caller's vector, and the percentiles are read from it by
 * position.
 */
#include "latency_stats.hpp"

#include <algorithm>
#include <cmath>

namespace bench {

namespace {

double rank(const std::vector<double>& sorted, double fraction) {
    const auto n = static_cast<double>(sorted.size());
    // Of 20 samples, 0.99 gives rank 20, index 19; the floor of 1 stops the subtraction from
    // wrapping.
    const auto index = static_cast<std::size_t>(std::max(1.0, std::ceil(fraction * n))) - 1;
    return sorted[std::min(index, sorted.size() - 1)];
}

}  // namespace

Summary summarize(std::vector<double>& samples) {
    if (samples.empty()) return {};
    std::sort(samples.begin(), samples.end());
    return {rank(samples, 0.5), rank(samples, 0.99), rank(samples, 0.999), samples.back(), samples.size()};
}

}  // namespace bench
