// Where each rendered block goes in the output file so that, with latency
// compensation, the output lines up with the input by the latency in force
// when the block was rendered; without it, blocks go where they were
// rendered. Pure logic.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrevane::cli {

// The plug-in reported another latency while the block at `frame` ran.
struct LatencyChange {
    std::int64_t frame;
    std::int32_t from;
    std::int32_t to;
};

struct BlockPlacement {
    std::int64_t silenceBefore = 0;  // frames of silence first (the latency shrank)
    std::size_t skip = 0;            // leading frames of the block to drop (latency, or the latency grew)
    std::size_t keep = 0;            // frames of the block to write after those
};

class LatencyAlignment {
public:
    // `contentFrames`: the length of the output file.
    LatencyAlignment(std::int64_t contentFrames, bool compensate);

    // The block rendered at `renderFrame` with `frames` frames, while the
    // plug-in reported `latency` (negative counts as 0).
    BlockPlacement place(std::int64_t renderFrame, std::uint32_t frames, std::int32_t latency);

    std::int64_t written() const { return written_; }
    bool done() const { return written_ >= contentFrames_; }

private:
    std::int64_t contentFrames_;
    bool compensate_;
    std::int64_t written_ = 0;
};

}  // namespace ostrevane::cli
