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

}  // namespace ardour_test
