// A progress bar on standard error, drawn only when standard error is a
// terminal so that logs and pipes get the summary line alone.
#pragma once

#include <chrono>
#include <cstdint>

namespace ostrevane::cli {

class ProgressBar {
public:
    // total 0 means unknown: the bar then shows the frame count only.
    ProgressBar(std::int64_t totalFrames, double sampleRate);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(std::int64_t doneFrames);  // redraws at most ten times a second
    void finish();                          // clears the bar's line

private:
    bool enabled_;
    bool drawn_ = false;
    std::int64_t total_;
    double rate_;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace ostrevane::cli
