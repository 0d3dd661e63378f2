// Debian's Ardour 7, run headless by ardour7-lua. On a busy machine it at
// times dies of heap corruption in its own export and session code (under
// gdb: freeing its export channels when Lua collects a SimpleExport, or in
// the session's save; no frame of ours). Such a run says nothing of the
// plug-ins, so a script Ardour dies in before it says "exported" runs again,
// at most twice; every check still needs one whole run.
#pragma once

#include "child_process.hpp"
#include "cli_support.hpp"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace ardour_test {

struct ArdourRun {
    int exit;         // -1: killed by a signal, or still running after 90 s
    std::string log;  // its standard output and error
};

// `sessionMade`: the folder the script creates its session in, emptied
// before each run; none for a script that loads a saved session.
inline ArdourRun runArdourScript(const std::vector<std::string>& command, const std::filesystem::path& log,
                                 const std::optional<std::filesystem::path>& sessionMade) {
    constexpr int kRuns = 3;
    for (int run = 1;; ++run) {
        if (sessionMade) std::filesystem::remove_all(*sessionMade);
        e2e::Child child(command, log);
        const int exit = child.wait(std::chrono::seconds(90));
        std::string text = cli_test::readText(log);
        if (exit != -1 || text.find("exported") != std::string::npos || run == kRuns) return {exit, text};
        std::fprintf(stderr, "Ardour died before its script said \"exported\" (run %d of %d); again:\n%s\n", run,
                     kRuns, text.c_str());
    }
}

// The export of the time probe and a gain at 0.25 while the transport rolls:
// each block holds the position of its first frame, halved by the gain, the
// sample position and the quarter notes at 90 a minute (which Ardour gives in
// ticks of 1/1920 beat).
inline void expectHalvedPositions(const cli_test::Sound& sound) {
    ASSERT_EQ(sound.channels, 2);
    ASSERT_EQ(sound.frames(), 96000);
    double last = -1.0;
    for (std::int64_t frame = 0; frame < sound.frames(); frame += 1000) {
        const double position = 2.0 * sound.at(frame, 0);
        const double quarters = 2.0 * sound.at(frame, 1);
        ASSERT_EQ(position, std::floor(position)) << frame;
        ASSERT_LE(position, frame) << frame;
        ASSERT_GT(position, frame - 4096.0) << frame;
        ASSERT_GE(position, last) << frame;
        ASSERT_NEAR(quarters, position / 48000.0 * 1.5, 1e-3) << frame;
        last = position;
    }
    EXPECT_GT(last, 90000.0);
}

}  // namespace ardour_test
