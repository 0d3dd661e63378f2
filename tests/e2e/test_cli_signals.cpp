// SIGINT, SIGTERM and SIGHUP must end every command in every phase the way a
// failure does: one error line, exit status 128 + the signal, and no shared object, temporary folder or
// child process left behind. A bridge that dies while rendering must be
// reported at once as gone, not after a timeout as "stopped answering".
#include "cli_support.hpp"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>

using namespace cli_test;

TEST(CliSignals, EveryPhaseOfEveryCommandCleansUpOnASignal) {
    fs::path dir = scratchDir();
    fs::path runtime = dir / "runtime";  // the tool's temporary folders go here
    fs::create_directories(runtime);
    writeSound(dir / "in.wav", ramp(1000));
    // A Wine that never starts the bridge: it says it runs, then sleeps.
    fs::path fakeWine = dir / "wine64";
    std::ofstream(fakeWine) << "#!/bin/sh\necho $$ > \"$FAKE_WINE_PID\"\nexec sleep 120\n";
    fs::permissions(fakeWine, fs::perms::owner_all);
    const fs::path fakePid = dir / "fake_wine.pid";
    const fs::path out = dir / "out.wav";

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        int signal;
        std::function<bool(pid_t)> reached;  // the phase has begun
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"info, while Wine starts",
         {"info", plugin("gain").string()},
         {{"OSTREVANE_WINE", fakeWine.string()}, {"FAKE_WINE_PID", fakePid.string()}},
         SIGINT,
         [&](pid_t) { return fs::exists(fakePid) && !readText(fakePid).empty(); },
         "interrupted by SIGINT (Ctrl-C); "},
        {"render, while the plug-in loads",
         {"render", plugin("slow_open").string(), "-i", (dir / "in.wav").string(), "-o", out.string()},
         {},
         SIGTERM,
         [](pid_t pid) {
             return fs::exists("/dev/shm/OstrevaneVST2Shm_" + std::to_string(pid) + "_1");
         },
         "interrupted by SIGTERM; "},
        {"info, while the plug-in loads",
         {"info", plugin("slow_open").string()},
         {},
         SIGHUP,
         [](pid_t pid) { return fs::exists("/dev/shm/OstrevaneVST2Shm_" + std::to_string(pid) + "_1"); },
         "interrupted by SIGHUP; "},
        {"render, while rendering",
         {"render", plugin("gain").string(), "--tail", "3600", "-o", out.string()},
         {},
         SIGHUP,
         [&](pid_t) { return fs::exists(out) && fs::file_size(out) > 100000; },
         "interrupted by SIGHUP; " + out.string() + " holds the "},
    };
    for (const Case& c : cases) {
        fs::remove(fakePid);
        fs::remove(out);
        auto env = c.env;
        env["XDG_RUNTIME_DIR"] = runtime.string();
        StartedTool tool = startTool(c.args, env);
        ASSERT_GT(tool.pid, 0);
        const bool reached = waitFor([&] { return c.reached(tool.pid); });
        ::kill(tool.pid, c.signal);
        ToolRun run = finishTool(tool);
        ASSERT_TRUE(reached) << c.what << ": " << run.err;
        EXPECT_EQ(run.exitCode, 128 + c.signal) << c.what << ": " << run.err;
        EXPECT_EQ(run.err.rfind("ostrevane: error: " + c.outcome, 0), 0u) << c.what << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
        EXPECT_EQ(sharedObjectsOf(tool.pid), std::vector<std::string>{}) << c.what;
        EXPECT_TRUE(fs::is_empty(runtime)) << c.what;
        if (fs::exists(fakePid)) {
            const pid_t wine = std::stoi(readText(fakePid));
            EXPECT_TRUE(waitFor([&] { return ::kill(wine, 0) != 0; }, std::chrono::seconds(10)))
                << c.what << ": the Wine it started still runs";
        }
    }
    Sound kept = readSound(out);
    EXPECT_GT(kept.frames(), 0);  // the interrupted render keeps a valid file
    fs::remove_all(dir);
}

TEST(CliSignals, ABridgeKilledWhileRenderingIsReportedAsExited) {
    fs::path dir = scratchDir();
    const fs::path out = dir / "out.wav";
    StartedTool tool = startTool({"render", plugin("gain").string(), "--tail", "3600", "-o", out.string()});
    ASSERT_GT(tool.pid, 0);
    const bool rendering = waitFor([&] { return fs::exists(out) && fs::file_size(out) > 100000; });
    for (pid_t child : childrenOf(tool.pid)) ::kill(child, SIGKILL);  // the bridge: the tool's only child
    if (!rendering) ::kill(tool.pid, SIGKILL);
    ToolRun run = finishTool(tool);
    ASSERT_TRUE(rendering) << run.err;
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("ostrevane: error: the bridge exited while rendering (killed by signal 9); "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(out.string() + " holds the "), std::string::npos) << run.err;
    EXPECT_EQ(sharedObjectsOf(tool.pid), std::vector<std::string>{});
    fs::remove_all(dir);
}

namespace {

// Processes whose environment names `prefix` as their WINEPREFIX.
std::vector<pid_t> processesOfPrefix(const fs::path& prefix) {
    const std::string wanted = "WINEPREFIX=" + prefix.string();
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        for (std::string var; std::getline(environ, var, '\0');)
            if (var == wanted) found.push_back(std::stoi(name));
    }
    return found;
}

}  // namespace

// Once wineboot's helpers and the prefix's server ran on for seconds after
// Ctrl-C, and the half-made prefix then looked finished to the next run.
TEST(CliSignals, CtrlCWhileTheFirstRunCreatesThePrefixEndsItsProcessesAndRemovesIt) {
    fs::path dir = scratchDir();
    const fs::path prefix = dir / "new-prefix";
    StartedTool tool = startTool({"info", plugin("gain").string()}, {{"WINEPREFIX", prefix.string()}});
    ASSERT_GT(tool.pid, 0);
    // Interrupt once Wine has begun to fill the prefix.
    const bool creating = waitFor([&] { return fs::exists(prefix / "drive_c"); });
    ::kill(tool.pid, SIGINT);
    ToolRun run = finishTool(tool);
    ASSERT_TRUE(creating) << run.err;
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_NE(run.err.find("creating the Wine prefix"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("ostrevane: error: interrupted by SIGINT (Ctrl-C); "), std::string::npos) << run.err;
    EXPECT_TRUE(waitFor([&] { return processesOfPrefix(prefix).empty(); }, std::chrono::seconds(5)))
        << processesOfPrefix(prefix).size() << " Wine processes of the prefix still run, the first "
        << (processesOfPrefix(prefix).empty() ? std::string()
                                              : readText("/proc/" + std::to_string(processesOfPrefix(prefix).front()) +
                                                         "/cmdline"));
    EXPECT_FALSE(fs::exists(prefix));
    for (pid_t left : processesOfPrefix(prefix)) ::kill(left, SIGKILL);  // ours, should the fix fail
    fs::remove_all(dir);
}
