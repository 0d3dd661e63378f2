// `ostrevane sync` over several formats at once: one probe and one
// description per plug-in, a wrapper in each chosen format laid out the way
// its hosts look for it, and the list followed in every format. The wrappers'
// stubs here are stand-ins: what the stubs do in a host is tested with each
// format's wrapper.
#include "cli_support.hpp"

#include <wrapper_description.hpp>

using namespace cli_test;

namespace {

// Stand-in stubs, each with its core beside it, as an installed tool has them.
struct FormatHome {
    fs::path root = scratchDir();
    fs::path config = root / "config";
    fs::path stubs = root / "stubs";
    fs::path lv2 = root / "lv2";
    fs::path vst3 = root / "vst3";
    fs::path clap = root / "clap";

    FormatHome() {
        fs::create_directories(stubs);
        for (const char* format : {"vst3", "clap"}) {
            std::ofstream(stubs / ("ostrevane_" + std::string(format) + ".so")) << format << " stub\n";
            std::ofstream(stubs / ("libostrevane_" + std::string(format) + "_core.so")) << format << " core\n";
        }
    }

    ToolRun tool(std::vector<std::string> args) const {
        if (args[0] == "sync" || args[0] == "status")
            args.insert(args.end(), {"--lv2-dir", lv2.string(), "--vst3-dir", vst3.string(), "--clap-dir",
                                     clap.string()});
        return finishTool(startTool(args, {{"XDG_CONFIG_HOME", config.string()},
                                           {"OSTREVANE_VST3_WRAPPER", (stubs / "ostrevane_vst3.so").string()},
                                           {"OSTREVANE_CLAP_WRAPPER", (stubs / "ostrevane_clap.so").string()}}));
    }
};

std::vector<fs::path> entries(const fs::path& dir) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

TEST(CliSyncFormats, EveryFormatGetsItsWrapperFromOneProbeAndFollowsTheList) {
    FormatHome home;
    const fs::path gain = home.root / "gain.dll";
    fs::copy_file(plugin("gain"), gain);
    ASSERT_EQ(home.tool({"add", gain.string()}).exitCode, 0);

    const ToolRun sync = home.tool({"sync"});
    ASSERT_EQ(sync.exitCode, 0) << sync.out << sync.err;
    const std::string stem = entries(home.lv2).at(0).stem().string();  // ostrevane-gain-<hash>
    const fs::path lv2 = home.lv2 / (stem + ".lv2");
    const fs::path vst3 = home.vst3 / (stem + ".vst3");
    const fs::path clap = home.clap / (stem + ".clap");
    EXPECT_EQ(sync.out, "synced " + gain.string() + " -> " + lv2.string() + ", " + vst3.string() + ", " +
                            clap.string() + " (VST2 effect, 2 in, 2 out, 1 parameter)\n1 plug-in: 1 synced, 0 not synced\n");

    // A VST3 bundle: the library named as the bundle, in the host's
    // architecture's folder, and the description among its resources.
    EXPECT_EQ(readText(vst3 / "Contents" / "x86_64-linux" / (stem + ".so")), "vst3 stub\n");
    const auto vst3Description =
        ostrevane::wrapping::readDescription(vst3 / "Contents" / "Resources" / "ostrevane.conf");
    EXPECT_EQ(vst3Description.format, "vst3");
    EXPECT_EQ(vst3Description.coreLibrary, home.stubs / "libostrevane_vst3_core.so");
    EXPECT_EQ(vst3Description.kind, "VST2");
    EXPECT_EQ(vst3Description.pluginPath, gain);
    ASSERT_EQ(vst3Description.parameters.size(), 1u);
    // A CLAP plug-in is one file; its description lies beside it.
    EXPECT_EQ(entries(home.clap), (std::vector<fs::path>{stem + ".clap", stem + ".clap.conf"}));
    EXPECT_EQ(readText(clap), "clap stub\n");
    EXPECT_EQ(ostrevane::wrapping::readDescription(home.clap / (stem + ".clap.conf")).format, "clap");

    const ToolRun again = home.tool({"sync"});
    EXPECT_EQ(again.out, "unchanged " + gain.string() + " -> " + lv2.string() + ", " + vst3.string() + ", " +
                             clap.string() + "\n1 plug-in: 1 synced (1 unchanged), 0 not synced\n");
    EXPECT_EQ(home.tool({"status"}).out, gain.string() + ": synced " + lv2.string() + ", " + vst3.string() + ", " +
                                             clap.string() + "\n");

    // A format chosen later is added without touching the others; status
    // names what a format still lacks.
    fs::remove_all(vst3);
    EXPECT_EQ(home.tool({"status"}).out, gain.string() + ": synced " + lv2.string() + ", " + clap.string() +
                                             " (not yet as VST3; run ostrevane sync)\n");
    const auto lv2Written = fs::last_write_time(lv2 / "ostrevane.conf");
    const ToolRun onlyVst3 = home.tool({"sync", "--formats", "vst3"});
    EXPECT_EQ(onlyVst3.exitCode, 0) << onlyVst3.out << onlyVst3.err;
    EXPECT_TRUE(fs::is_directory(vst3));
    EXPECT_EQ(fs::last_write_time(lv2 / "ostrevane.conf"), lv2Written);

    // Removed from the list: the next sync removes it in every format.
    ASSERT_EQ(home.tool({"remove", gain.string()}).exitCode, 0);
    const ToolRun removed = home.tool({"sync"});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    for (const fs::path& wrapper : {lv2, vst3, clap})
        EXPECT_NE(removed.out.find("removed " + wrapper.string() + " (no longer listed)"), std::string::npos)
            << removed.out;
    EXPECT_TRUE(entries(home.lv2).empty() && entries(home.vst3).empty() && entries(home.clap).empty());
}

TEST(CliSyncFormats, UnknownFormatsAndMissingWrappersAreNamed) {
    FormatHome home;
    const ToolRun unknown = home.tool({"sync", "--formats", "lv2,vst"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.err, "ostrevane: error: unknown plug-in format \"vst\" (the formats are lv2, vst3 and clap)\n");
    fs::remove(home.stubs / "libostrevane_clap_core.so");
    const ToolRun noCore = home.tool({"sync", "--formats", "clap"});
    EXPECT_EQ(noCore.exitCode, 1);
    EXPECT_EQ(noCore.err, "ostrevane: error: cannot find " + (home.stubs / "libostrevane_clap_core.so").string() +
                              ", which the CLAP wrapper " + (home.stubs / "ostrevane_clap.so").string() + " needs\n");
}
