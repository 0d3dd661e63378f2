/*
 * Accumulates a running peak and sum of squares per channel, so levels can be read at any moment
 * without keeping the samples. add() takes the rendered blocks in turn, levels() turns the sums
 * into RMS values, and summaryLine() formats a finished RenderSummary, going through formatDbfs()
 * and realTimeFactor() for its figures.
 */
#include "signal_stats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ostrevane::cli {

SignalStats::SignalStats(std::size_t channels) : peaks_(channels, 0.0), sumSquares_(channels, 0.0) {}

void SignalStats::add(const float* interleaved, std::size_t frames) {
    const std::size_t n = channels();
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < n; ++c) {
            double s = interleaved[f * n + c];
            peaks_[c] = std::max(peaks_[c], std::fabs(s));
            sumSquares_[c] += s * s;
        }
    }
    frames_ += static_cast<std::int64_t>(frames);
}

std::vector<ChannelLevel> SignalStats::levels() const {
    std::vector<ChannelLevel> out(channels());
    for (std::size_t c = 0; c < out.size(); ++c) {
        out[c].peak = peaks_[c];
        // Before the first frame there is nothing to average, so RMS is 0 rather than 0/0.
        out[c].rms = frames_ > 0 ? std::sqrt(sumSquares_[c] / static_cast<double>(frames_)) : 0.0;
    }
    return out;
}

std::string formatDbfs(double amplitude) {
    // Written as a negation so that NaN, like zero and negative values, gives "-inf" and never
    // reaches the logarithm. An amplitude of 0.5 gives 20 * log10(0.5), printed as "-6.0".
    if (!(amplitude > 0.0)) return "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 20.0 * std::log10(amplitude));
    return text;
}

double realTimeFactor(const RenderSummary& summary) {
    double audioSeconds = static_cast<double>(summary.frames) / summary.sampleRate;
    return summary.wallSeconds > 0.0 ? audioSeconds / summary.wallSeconds : 0.0;
}

std::string summaryLine(const RenderSummary& summary) {
    char head[96];
    std::snprintf(head, sizeof head, "%lld frames (%.3f s at %.0f Hz)", static_cast<long long>(summary.frames),
                  static_cast<double>(summary.frames) / summary.sampleRate, summary.sampleRate);
    std::string line = head;
    for (std::size_t c = 0; c < summary.levels.size(); ++c) {
        line += "; ch" + std::to_string(c + 1) + " peak " + formatDbfs(summary.levels[c].peak) + " dBFS rms " +
                formatDbfs(summary.levels[c].rms) + " dBFS";
    }
    char tail[48];
    std::snprintf(tail, sizeof tail, "; %.1fx real time", realTimeFactor(summary));
    return line + tail;
}

}  // namespace ostrevane::cli
