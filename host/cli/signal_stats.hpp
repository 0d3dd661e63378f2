// Peak and RMS per channel of what was rendered, and the summary line printed
// at the end of a render. Pure logic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrevane::cli {

struct ChannelLevel {
    double peak = 0.0;  // largest absolute sample
    double rms = 0.0;
};

class SignalStats {
public:
    explicit SignalStats(std::size_t channels);

    // Interleaved frames, as they go to the output file.
    void add(const float* interleaved, std::size_t frames);

    std::size_t channels() const { return sumSquares_.size(); }
    std::int64_t frames() const { return frames_; }
    std::vector<ChannelLevel> levels() const;

private:
    std::vector<double> peaks_;
    std::vector<double> sumSquares_;
    std::int64_t frames_ = 0;
};

// Linear amplitude in dBFS with one decimal; "-inf" for silence.
std::string formatDbfs(double amplitude);

struct RenderSummary {
    std::int64_t frames;
    double sampleRate;
    std::vector<ChannelLevel> levels;
    double wallSeconds;  // time the rendering loop took
};

double realTimeFactor(const RenderSummary& summary);

// One line: frames and duration, peak and RMS per channel, real-time factor.
std::string summaryLine(const RenderSummary& summary);

}  // namespace ostrevane::cli
