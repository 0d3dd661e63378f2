#include "progress.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace ostrevane::cli {

namespace {
constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
}  // namespace

ProgressBar::ProgressBar(std::int64_t totalFrames, double sampleRate)
    : enabled_(isatty(STDERR_FILENO) != 0), total_(totalFrames), rate_(sampleRate) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(std::int64_t doneFrames) {
    if (!enabled_) return;
    auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    drawn_ = true;
    double seconds = static_cast<double>(doneFrames) / rate_;
    if (total_ <= 0) {
        std::fprintf(stderr, "\rrendering %.1f s", seconds);
    } else {
        double part = std::min(1.0, static_cast<double>(doneFrames) / static_cast<double>(total_));
        int filled = static_cast<int>(part * kBarWidth);
        std::string bar(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(kBarWidth - filled), '-');
        std::fprintf(stderr, "\r[%s] %3d%% %.1f s", bar.c_str(), static_cast<int>(part * 100.0), seconds);
    }
    std::fflush(stderr);
}

void ProgressBar::finish() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r%*s\r", kBarWidth + 24, "");
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace ostrevane::cli
