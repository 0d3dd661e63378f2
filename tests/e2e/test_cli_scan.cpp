// `ostrevane scan` over a folder of fixture plug-ins: every plug-in found once
// (a VST3 bundle as one), classified without a person answering its dialogs,
// and the answers reused from the cache on the next scan.
#include "cli_support.hpp"
#include "x11_support.hpp"

#include <nlohmann/json.hpp>

#include <signal.h>

#include <fstream>

using namespace cli_test;

namespace {

// Runs the scan command as a child process over a tree of fixture plug-ins and checks its table,
// JSON report, messages, exit code and use of the cache. ScanFolder builds the tree and points
// each child it starts at one cache folder beside it, so that a later scan by the same object can
// reuse what an earlier one stored. The first test uses the full tree; the others that need a
// ScanFolder empty it and copy in a few fixtures of their own. Tests that must control DISPLAY and
// PATH call runTool with their own environment instead of going through scan.
struct ScanFolder {
    e2e::Xvfb xvfb;  // the probes inherit its DISPLAY
    // Members are initialised in the order they are declared, so root has to stay ahead of the
    // three paths built from it.
    fs::path root = scratchDir();
    fs::path plugins = root / "plugins";
    fs::path cache = root / "cache";
    // Given to the tool as OSTREVANE_WINE. The row for old32.dll, "cannot run 32-bit here", is
    // what the scan has to say under this Wine.
    fs::path wine64 = e2e::wineWithoutI386(root);

    // Lays out what the scan must count as 15 plug-ins: three under instruments, five under
    // effects, Empty.vst3, three VST3 bundles and three CLAP files. A fixture added here needs a
    // row in the first test's table, changes its totals, and can shift the report entries that
    // test reads by index.
    ScanFolder() {
        fs::create_directories(plugins / "instruments");
        fs::create_directories(plugins / "effects" / "nested");
        fs::copy_file(plugin("synth"), plugins / "instruments" / "synth.dll");
        fs::copy_file(plugin("message_box_question"), plugins / "instruments" / "licence_question.dll");
        // The upper-case extension here, and the one on two_plugins.CLAP below, check that files
        // are picked by extension whatever its case.
        fs::copy_file(plugin("dialog_boxes"), plugins / "instruments" / "first_run_dialogs.DLL");
        fs::copy_file(plugin("gain"), plugins / "effects" / "gain.dll");
        fs::copy_file(plugin("crash_open"), plugins / "effects" / "nested" / "crash_open.dll");
        fs::copy_file(plugin("bad_magic"), plugins / "effects" / "nested" / "bad_magic.dll");
        e2e::writeI386LibraryHeader(plugins / "effects" / "old32.dll");
        std::ofstream(plugins / "effects" / "readme.txt") << "not a plug-in\n";
        // Has the right extension but plain text inside, so it must get a row as unusable with "-"
        // for its architecture. The readme.txt above must get no row at all.
        std::ofstream(plugins / "effects" / "notes.dll") << "not a library either\n";
        // A bundle without a library for this machine: one plug-in, not a folder to search.
        fs::create_directories(plugins / "Empty.vst3" / "Contents" / "Resources");
        // A real library, so a scan that searched inside the bundle would find it and report a
        // sixteenth plug-in.
        fs::copy_file(plugin("gain"), plugins / "Empty.vst3" / "Contents" / "Resources" / "inner.dll");
        fs::create_directories(plugins / "vst3");
        for (const char* bundle : {"instrument_subcategory", "delay_subcategory", "crash_factory"}) {
            const std::string name = std::string(bundle) + ".vst3";
            // A bundle is a directory tree; without the recursive option fs::copy would leave out
            // its subdirectories and the library in them.
            fs::copy(e2e::pluginDir() / "vst3" / name, plugins / "vst3" / name, fs::copy_options::recursive);
        }
        fs::create_directories(plugins / "clap");
        fs::copy_file(e2e::pluginDir() / "event_synth.clap", plugins / "clap" / "event_synth.clap");
        fs::copy_file(e2e::pluginDir() / "two_plugins.clap", plugins / "clap" / "two_plugins.CLAP");
        fs::copy_file(e2e::pluginDir() / "crash_factory.clap", plugins / "clap" / "crash_factory.clap");
    }

    // Returns while the tool is still running, which lets a test send it a signal; the result then
    // has to be collected with finishTool. The options follow the folder, so {"--jobs", "1"} runs
    // "scan <plugins> --jobs 1".
    StartedTool startScan(std::vector<std::string> options) const {
        std::vector<std::string> args{"scan", plugins.string()};
        args.insert(args.end(), options.begin(), options.end());
        return startTool(args, {{"XDG_CACHE_HOME", cache.string()},
                                {"WINEPREFIX", e2e::windowedWine().prefix.string()},
                                {"OSTREVANE_WINE", wine64.string()}});
    }

    // Blocks until the tool has ended, so that one scan's cache is complete before the next scan
    // starts.
    ToolRun scan(std::vector<std::string> options) const { return finishTool(startScan(std::move(options))); }
};

// Builds one table line in the form squeezed leaves it, without the line end. An architecture that
// could not be determined is written "-".
std::string row(const fs::path& path, const char* format, const char* arch, const char* probeClass) {
    return path.string() + " " + format + " " + arch + " " + probeClass;
}

// The table's columns are padded: compare it with single spaces.
std::string squeezed(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Drops a space only when the last character kept is a space too: "a   b" becomes "a b".
        // Line ends are kept, so padding after the last column would still show up as one space
        // and fail the comparison.
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

}  // namespace

// Three scans share one cache: the first fills it, the second must be answered from it entirely,
// and the third must probe just the one file replaced in between.
TEST(CliScan, FolderOfFixturesGivesTheExpectedTableAndTheCacheAnswersTheSecondScan) {
    ScanFolder folder;
    const ToolRun first = folder.scan({"--jobs", "2", "--timeout", "60"});
    // Crashed and unusable plug-ins are results, not failures of the scan, so the exit code is
    // still 0.
    ASSERT_EQ(first.exitCode, 0) << first.err;

    const fs::path p = folder.plugins;
    // The rows are in path order with upper case before lower case, which puts Empty.vst3 ahead of
    // clap. A CLAP file gets one row, even two_plugins.CLAP.
    const std::string expected =
        "PATH FORMAT ARCH CLASS\n" +
        row(p / "Empty.vst3", "VST3", "-", "unusable") + "\n" +
        row(p / "clap" / "crash_factory.clap", "CLAP", "x86_64", "crashed") + "\n" +
        row(p / "clap" / "event_synth.clap", "CLAP", "x86_64", "instrument") + "\n" +
        row(p / "clap" / "two_plugins.CLAP", "CLAP", "x86_64", "effect") + "\n" +
        row(p / "effects" / "gain.dll", "VST2", "x86_64", "effect") + "\n" +
        row(p / "effects" / "nested" / "bad_magic.dll", "VST2", "x86_64", "unusable") + "\n" +
        row(p / "effects" / "nested" / "crash_open.dll", "VST2", "x86_64", "crashed") + "\n" +
        row(p / "effects" / "notes.dll", "VST2", "-", "unusable") + "\n" +
        row(p / "effects" / "old32.dll", "VST2", "x86", "cannot run 32-bit here") + "\n" +
        row(p / "instruments" / "first_run_dialogs.DLL", "VST2", "x86_64", "instrument") + "\n" +
        row(p / "instruments" / "licence_question.dll", "VST2", "x86_64", "instrument") + "\n" +
        row(p / "instruments" / "synth.dll", "VST2", "x86_64", "instrument") + "\n" +
        row(p / "vst3" / "crash_factory.vst3", "VST3", "x86_64", "crashed") + "\n" +
        row(p / "vst3" / "delay_subcategory.vst3", "VST3", "x86_64", "effect") + "\n" +
        row(p / "vst3" / "instrument_subcategory.vst3", "VST3", "x86_64", "instrument") + "\n" +
        // Each unusable one says why.
        "unusable: " + (p / "Empty.vst3").string() + ": no x86 or x86-64 Windows library in the bundle\n" +
        "unusable: " + (p / "effects" / "nested" / "bad_magic.dll").string() +
        ": no VST2 entry point (VSTPluginMain or main), or it gave no valid plug-in\n" +
        "unusable: " + (p / "effects" / "notes.dll").string() + ": not an x86 or x86-64 Windows library\n" +
        "15 plug-ins: 15 probed, 0 from the cache\n";
    // The expected text is squeezed as well, so a run of spaces inside the scratch path cannot
    // make the two differ.
    EXPECT_EQ(squeezed(first.out), squeezed(expected));

    const ToolRun second = folder.scan({"--json"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // The whole standard output is parsed, so anything printed there besides the JSON fails the
    // test.
    const auto report = nlohmann::json::parse(second.out);
    EXPECT_EQ(report["probed"], 0);
    EXPECT_EQ(report["cached"], 15);
    // An assertion rather than an expectation, because entries 0 and 4 are read by index below.
    ASSERT_EQ(report["plugins"].size(), 15u);
    for (const auto& entry : report["plugins"]) EXPECT_EQ(entry["cached"], true) << entry.dump();
    // The reasons come from the cache too.
    EXPECT_EQ(report["plugins"][0]["reason"], "no x86 or x86-64 Windows library in the bundle");
    // Entry 4 is gain.dll, which has a usable class. The report is const here, and reading an
    // absent key from a const object is not allowed, so "reason" has to be present with the value
    // null.
    EXPECT_EQ(report["plugins"][4]["reason"], nullptr);
    EXPECT_EQ(report["plugins"][4]["path"], (p / "effects" / "gain.dll").string());
    EXPECT_EQ(report["plugins"][4]["class"], "effect");
    EXPECT_EQ(report["plugins"][4]["architecture"], "x86_64");
    EXPECT_TRUE(report["plugins"][0]["architecture"].is_null());

    // A changed file is probed again.
    fs::copy_file(plugin("synth"), p / "effects" / "gain.dll", fs::copy_options::overwrite_existing);
    // The path is the same but the contents are now the synth's, so the class must change from
    // effect to instrument while the other 14 answers still come from the cache.
    const ToolRun third = folder.scan({});
    EXPECT_NE(squeezed(third.out).find(row(p / "effects" / "gain.dll", "VST2", "x86_64", "instrument")),
              std::string::npos)
        << third.out;
    EXPECT_NE(third.out.find("15 plug-ins: 1 probed, 14 from the cache\n"), std::string::npos) << third.out;
}

// Scans the same hanging plug-in twice with one cache. If the first scan had stored "hung", the
// second would report 0 probed.
TEST(CliScan, APluginPastTheTimeLimitIsHungAndAskedAgainNextTime) {
    ScanFolder folder;
    // Removes the fixtures but not the cache folder beside them, and leaves entry 0 of the report
    // to the single plug-in copied in next.
    fs::remove_all(folder.plugins);
    fs::create_directories(folder.plugins);
    fs::copy_file(plugin("hang_entry"), folder.plugins / "hang_entry.dll");
    for (int scan = 0; scan < 2; ++scan) {
        const ToolRun run = folder.scan({"--timeout", "2", "--json"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto report = nlohmann::json::parse(run.out);
        EXPECT_EQ(report["plugins"][0]["class"], "hung");
        EXPECT_EQ(report["probed"], 1) << "a hang is not cached";
    }
}

// The second scan proves that the answer is in the cache, so the third one's "1 probed" can only
// come from --rescan.
TEST(CliScan, RescanProbesWhatTheCacheKnows) {
    ScanFolder folder;
    fs::remove_all(folder.plugins);
    fs::create_directories(folder.plugins);
    fs::copy_file(plugin("gain"), folder.plugins / "gain.dll");
    EXPECT_NE(folder.scan({}).out.find("1 plug-in: 1 probed, 0 from the cache\n"), std::string::npos);
    EXPECT_NE(folder.scan({}).out.find("1 plug-in: 0 probed, 1 from the cache\n"), std::string::npos);
    EXPECT_NE(folder.scan({"--rescan"}).out.find("1 plug-in: 1 probed, 0 from the cache\n"), std::string::npos);
}

// Ctrl-C ends the probes under way by killing their bridges: what they return
// then is no answer about the plug-in, and caching it as "crashed" would
// serve it to every later scan.
TEST(CliScan, AnInterruptedScanPrintsAndCachesOnlyWhatItFinished) {
    // The names matter: with one job in path order, gain.dll is finished, slow_open.dll is under
    // way and synth.dll has not begun when the signal arrives. That gives the "2 of 3" in the
    // message.
    ScanFolder folder;
    fs::remove_all(folder.plugins);
    fs::create_directories(folder.plugins);
    fs::copy_file(plugin("gain"), folder.plugins / "gain.dll");
    fs::copy_file(plugin("slow_open"), folder.plugins / "slow_open.dll");  // a minute in effOpen
    fs::copy_file(plugin("synth"), folder.plugins / "synth.dll");

    StartedTool tool = folder.startScan({"--jobs", "1"});
    // A pid of 0 or -1 would make the kill below signal a whole process group or every process it
    // may reach.
    ASSERT_GT(tool.pid, 0);
    // The outcome is kept and asserted only after finishTool, so the tool is still interrupted and
    // waited for when the probe never appeared.
    const bool probing = waitFor([&] { return childRunsWith(tool.pid, "slow_open"); });
    ::kill(tool.pid, SIGINT);
    const ToolRun interrupted = finishTool(tool);
    ASSERT_TRUE(probing) << interrupted.err;
    // 130 is the shell convention for an end by SIGINT: 128 plus signal number 2.
    EXPECT_EQ(interrupted.exitCode, 130) << interrupted.err;
    EXPECT_EQ(interrupted.err,
              "ostrevane: error: interrupted by SIGINT (Ctrl-C); 2 of 3 plug-ins were not probed; "
              "scan again to probe them\n");
    // Only the finished plug-in has a row; the other two appear just in the "2 not probed" count.
    EXPECT_EQ(squeezed(interrupted.out), "PATH FORMAT ARCH CLASS\n" +
                                             row(folder.plugins / "gain.dll", "VST2", "x86_64", "effect") + "\n" +
                                             "3 plug-ins: 1 probed, 0 from the cache, 2 not probed\n");

    // Probed again, not served from the cache: the slow one past a time
    // limit that leaves the synth time to load on a busy machine.
    const ToolRun next = folder.scan({"--timeout", "10", "--jobs", "2", "--json"});
    ASSERT_EQ(next.exitCode, 0) << next.err;
    const auto report = nlohmann::json::parse(next.out);
    // The one cached answer is gain.dll, finished before the signal. Entries 1 and 2 are
    // slow_open.dll and synth.dll, in path order.
    EXPECT_EQ(report["cached"], 1);
    EXPECT_EQ(report["probed"], 2);
    ASSERT_EQ(report["plugins"].size(), 3u);
    EXPECT_EQ(report["plugins"][1]["class"], "hung");
    EXPECT_EQ(report["plugins"][2]["class"], "instrument");
}

TEST(CliScan, AMissingFolderIsNamedInTheError) {
    const ToolRun run = runTool({"scan", "/nonexistent/plugins"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "ostrevane: error: folder not found: /nonexistent/plugins\n");
}

// Runs the scan twice with one cache: had the first stored its answer, the second would report 0
// probed. The folder's own Xvfb is running, so DISPLAY has to be emptied explicitly.
TEST(CliScan, AnswersGivenWithoutAnyDisplayAreWarnedAboutAndNotCached) {
    ScanFolder folder;
    fs::remove_all(folder.plugins);
    fs::create_directories(folder.plugins);
    fs::copy_file(plugin("gain"), folder.plugins / "gain.dll");
    // No DISPLAY, and no Xvfb on the PATH to start one with.
    const fs::path emptyPath = folder.root / "bin";
    fs::create_directories(emptyPath);
    for (int scan = 0; scan < 2; ++scan) {
        const ToolRun run = runTool({"scan", folder.plugins.string()},
                                    {{"XDG_CACHE_HOME", folder.cache.string()},
                                     {"WINEPREFIX", e2e::windowedWine().prefix.string()},
                                     {"OSTREVANE_WINE", folder.wine64.string()},
                                     {"DISPLAY", ""},
                                     {"PATH", emptyPath.string()}});
        // A missing display is a warning only: the plug-in is still probed and the scan still
        // succeeds.
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("1 plug-in: 1 probed, 0 from the cache\n"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("warning: no X display"), std::string::npos) << run.err;
    }
}

// Puts a wrapper script named Xvfb on the PATH that notes which display the scan asked for, then
// looks for that display's lock file after the scan has ended.
TEST(CliScan, TheXServerStartedForTheProbesEndsWithTheScanAndLeavesNoLockBehind) {
    // A server killed outright leaves its lock and socket behind; enough of
    // those, and no display number is left for the next scan's probes.
    ScanFolder folder;
    fs::remove_all(folder.plugins);
    fs::create_directories(folder.plugins);
    fs::copy_file(plugin("gain"), folder.plugins / "gain.dll");
    const fs::path bin = folder.root / "bin";
    const fs::path displayNote = folder.root / "display";
    fs::create_directories(bin);
    {
        // The inner block closes the stream, so the whole script is written before the scan can
        // run it.
        std::ofstream xvfb(bin / "Xvfb");
        // exec keeps the process id, so a signal meant for the script reaches the real server.
        // That one is named by its full path because the PATH holds only this script, which would
        // otherwise start itself.
        xvfb << "#!/bin/sh\necho \"$1\" >'" << displayNote.string() << "'\nexec /usr/bin/Xvfb \"$@\"\n";
    }
    // A newly written file has no execute permission, and without it the script could not be
    // started.
    fs::permissions(bin / "Xvfb", fs::perms::owner_all);
    const ToolRun run = runTool({"scan", folder.plugins.string()},
                                {{"XDG_CACHE_HOME", folder.cache.string()},
                                 {"WINEPREFIX", e2e::windowedWine().prefix.string()},
                                 {"OSTREVANE_WINE", folder.wine64.string()},
                                 {"DISPLAY", ""},
                                 {"PATH", bin.string()}});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("warning: no X display"), std::string::npos) << run.err;

    std::string display;
    std::ifstream(displayNote) >> display;
    // True only when the text begins with a colon. If the script never ran, display is empty, and
    // substr(1) below would throw.
    ASSERT_EQ(display.rfind(':', 0), 0u) << "the scan started no X server of its own";
    // Display ":99", for example, has the lock file /tmp/.X99-lock.
    const fs::path lock = "/tmp/.X" + display.substr(1) + "-lock";
    // The lock file holds its server's process id. Signal 0 below only asks whether that process
    // exists, and the check for a positive number keeps kill from addressing a process group.
    long owner = -1;
    std::ifstream(lock) >> owner;
    // Another server may have taken the number since; then it is alive.
    EXPECT_TRUE(!fs::exists(lock) || (owner > 0 && ::kill(static_cast<pid_t>(owner), 0) == 0))
        << lock << " names a server that has ended";
}
