/*
 * Decides, block by block and in render order, how much silence, dropping and writing keeps the
 * output aligned and exactly contentFrames long.
 */
#include "latency_alignment.hpp"

#include <algorithm>

namespace ostrevane::cli {

LatencyAlignment::LatencyAlignment(std::int64_t contentFrames, bool compensate)
    : contentFrames_(std::max<std::int64_t>(contentFrames, 0)), compensate_(compensate) {}

BlockPlacement LatencyAlignment::place(std::int64_t renderFrame, std::uint32_t frames, std::int32_t latency) {
    const std::int64_t shift = compensate_ ? std::max<std::int32_t>(latency, 0) : 0;
    // With 1000 content frames and latency 100, the 512-frame block at 0 has target -100: skip
    // 100, keep 412. The next has target 412, which equals written_, and is kept whole.
    const std::int64_t target = renderFrame - shift;  // where the block's first frame belongs
    BlockPlacement p;
    const std::int64_t room = contentFrames_ - written_;
    p.silenceBefore = std::clamp<std::int64_t>(target - written_, 0, room);
    p.skip = static_cast<std::size_t>(std::clamp<std::int64_t>(written_ - target, 0, frames));
    p.keep = static_cast<std::size_t>(
        std::clamp<std::int64_t>(room - p.silenceBefore, 0, static_cast<std::int64_t>(frames - p.skip)));
    written_ += p.silenceBefore + static_cast<std::int64_t>(p.keep);
    return p;
}

}  // namespace ostrevane::cli
