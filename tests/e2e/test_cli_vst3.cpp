// `ostrevane info` and `render` on VST3 bundles: class choice, sidechain,
// every output port, and the errors a user meets.
#include "cli_support.hpp"

#include <nlohmann/json.hpp>

using namespace cli_test;

namespace {

// Gives the bundle's outer folder, so bundle("gain") ends in vst3/gain.vst3. The path is only put
// together here; whether it exists shows when the tool opens it.
fs::path bundle(const std::string& name) { return e2e::pluginDir() / "vst3" / (name + ".vst3"); }

// Samples are interleaved, one value per channel in each frame, and the channel count follows from
// the list. Thus 2000 frames of {0.25, -0.25} give 4000 samples alternating between the two
// values, and a one-value list gives a mono sound.
Sound constantSound(std::int64_t frames, std::vector<float> channelValues) {
    Sound s{48000, static_cast<int>(channelValues.size()), {}};
    for (std::int64_t i = 0; i < frames; ++i)
        for (float value : channelValues) s.samples.push_back(value);
    return s;
}

}  // namespace

// The plug-in's own buses, not the channels the bridge's blocks carry; an
// editor only where the controller makes a view (the gain's makes none).
TEST(CliVst3, InfoDescribesBundlesAndSingleFiles) {
    struct Case {
        fs::path plugin;
        std::vector<std::string> options;
        int inputs;
        int sidechainInputs;
        int outputs;
        std::vector<std::string> ports;
        bool editor;
    };
    // The second row names the library inside the bundle instead of the bundle folder, so both
    // ways of giving a VST3 path are covered. The third needs --plugin-id to pick a class other
    // than the first.
    const Case cases[] = {
        {bundle("aux_buses"), {}, 2, 2, 2, {"Aux", "Surround 1-2", "Surround 3-4", "Surround 5-6"}, false},
        {bundle("gain") / "Contents" / e2e::vst3ArchFolder() / "gain.vst3", {}, 2, 0, 2, {}, false},
        {bundle("first_class_fails"), {"--plugin-id", "01001c0f000000000000000000000001"}, 2, 0, 2, {}, false},
        {bundle("editor_solid_colour"), {}, 2, 0, 2, {}, true},
        {bundle("mono_main"), {}, 1, 0, 1, {}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"info", "--json", c.plugin.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ToolRun run = runTool(args);
        // Stops before the parse, which would throw on output that is not JSON.
        ASSERT_EQ(run.exitCode, 0) << c.plugin << ": " << run.err;
        auto j = nlohmann::json::parse(run.out);
        // Indexing a missing key of a non-const object yields null, so an absent field fails its
        // comparison instead of throwing.
        EXPECT_EQ(j["kind"], "VST3") << c.plugin;
        EXPECT_EQ(j["inputs"], c.inputs) << c.plugin;
        EXPECT_EQ(j["sidechainInputs"], c.sidechainInputs) << c.plugin;
        EXPECT_EQ(j["outputs"], c.outputs) << c.plugin;
        EXPECT_EQ(j["editor"], c.editor) << c.plugin;
        EXPECT_EQ(j.dump().find("Zoom") != std::string::npos, true) << c.plugin;
        // Port names are looked for anywhere in the JSON text, so their place in the structure is
        // left open. A row with an empty list checks no names.
        for (const std::string& port : c.ports) EXPECT_NE(j.dump().find(port), std::string::npos) << port;
    }
    ToolRun text = runTool({"info", bundle("aux_buses").string()});
    EXPECT_NE(text.out.find("Audio inputs:  2, sidechain 2\n"), std::string::npos) << text.out;
}

// Setting parameter 0 to 0.25 must halve the signal. The 3000 frames do not divide into blocks of
// 256: eleven full blocks cover 2816 and the last holds 184, so the equal length also shows that a
// short final block is neither padded nor dropped.
TEST(CliVst3, RenderRunsTheGainBundle) {
    fs::path dir = scratchDir();
    Sound in = ramp(3000);
    writeSound(dir / "in.wav", in);
    ToolRun run = runTool({"render", bundle("gain").string(), "-i", (dir / "in.wav").string(), "-o",
                           (dir / "out.wav").string(), "--set", "0=0.25", "--block", "256"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Sound out = readSound(dir / "out.wav");
    ASSERT_EQ(out.channels, 2);
    ASSERT_EQ(out.frames(), in.frames());
    for (std::int64_t f = 0; f < in.frames(); ++f) {
        // Halving a float of ordinary size is exact, so the samples are compared without a
        // tolerance.
        ASSERT_EQ(out.at(f, 0), in.at(f, 0) * 0.5f) << f;
        ASSERT_EQ(out.at(f, 1), in.at(f, 1) * 0.5f) << f;
    }
    fs::remove_all(dir);
}

// aux_buses: the Aux port plays the sidechain; the surround ports (c + 1) / 10.
TEST(CliVst3, SidechainAndAllOutputsReachTheFile) {
    fs::path dir = scratchDir();
    writeSound(dir / "in.wav", constantSound(2000, {0.25f, -0.25f}));
    // The sidechain file is mono, yet its 0.125 is expected on both Aux channels below.
    writeSound(dir / "side.wav", constantSound(2000, {0.125f}));
    ToolRun run = runTool({"render", bundle("aux_buses").string(), "-i", (dir / "in.wav").string(), "--sidechain",
                           (dir / "side.wav").string(), "--all-outputs", "-o", (dir / "all.wav").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Sound all = readSound(dir / "all.wav");
    ASSERT_EQ(all.channels, 10);
    // Channels follow port order: the main pair, the Aux pair, then six surround channels, where c
    // = 0 gives 0.1 and c = 5 gives 0.6. That makes 2 + 2 + 6 = 10.
    const float expected[10] = {0.25f, -0.25f, 0.125f, 0.125f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    // The signal is constant, so every 97th frame is enough: 0, 97 and so on up to 1940 for 2000
    // frames.
    for (std::int64_t f = 0; f < all.frames(); f += 97)
        for (int c = 0; c < 10; ++c) ASSERT_EQ(all.at(f, c), expected[c]) << f << " " << c;

    // Without --all-outputs the same plug-in writes its main pair alone, and leaving out
    // --sidechain is no error although it has such an input.
    run = runTool({"render", bundle("aux_buses").string(), "-i", (dir / "in.wav").string(), "-o",
                   (dir / "main.wav").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readSound(dir / "main.wav").channels, 2);
    fs::remove_all(dir);
}

TEST(CliVst3, ErrorsNameTheProblemInOneLine) {
    fs::path dir = scratchDir();
    // The architecture folder exists but is empty, so the lookup must fail for want of a library,
    // not of a folder.
    fs::create_directories(dir / "Empty.vst3" / "Contents" / "x86-win");
    writeSound(dir / "in.wav", ramp(100));
    std::ofstream(dir / "bad.state") << "not a state";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    // Exit code 2 is expected where the option's value is malformed, as "Gain" is no class id. A
    // well-formed id whose class fails to load gives 1, like the other failures found while
    // working with the plug-in or its files.
    const Case cases[] = {
        {{"info", (dir / "Empty.vst3").string()}, 1, "has no Windows library in Contents/x86_64-win or Contents/x86-win"},
        {{"info", bundle("first_class_fails").string(), "--plugin-id", "C0DE1C0F000000000000000000000001"},
         1,
         "could not be loaded as a VST3 plug-in (vst3 load: no class gave an IComponent + IAudioProcessor)"},
        {{"info", bundle("gain").string(), "--plugin-id", "Gain"},
         2,
         "--plugin-id of a VST3 plug-in is its class id, 32 hexadecimal digits"},
        {{"render", bundle("gain").string(), "-i", (dir / "in.wav").string(), "--sidechain",
          (dir / "in.wav").string(), "-o", (dir / "out.wav").string()},
         1,
         "has no sidechain input"},
        {{"render", bundle("gain").string(), "-i", (dir / "in.wav").string(), "--state-in",
          (dir / "bad.state").string(), "-o", (dir / "out.wav").string()},
         1,
         "the plug-in rejected the state file"},
        // --set: the meter "Level" (id 3) shares its name with the level (id 2).
        {{"render", bundle("juce_instrument").string(), "-i", (dir / "in.wav").string(), "--set", "Level=0.5", "-o",
          (dir / "out.wav").string()},
         1,
         "parameter name \"Level\" is ambiguous: \"Level\" (id 2), \"Level\" (id 3, read-only); give the id instead"},
        {{"render", bundle("juce_instrument").string(), "-i", (dir / "in.wav").string(), "--set", "3=0.5", "-o",
          (dir / "out.wav").string()},
         1,
         "parameter \"Level\" (id 3) is read-only: the plug-in sets it itself"},
    };
    for (const Case& c : cases) {
        ToolRun run = runTool(c.args);
        // EXPECT rather than ASSERT, so one failing row does not hide the rest and the folder is
        // still removed.
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Finding the message does not show that it came once. Each search restarts one character
        // past the last match, so an error reported both where it arose and again by its caller
        // would count 2.
        std::size_t errorLines = 0;
        for (std::size_t at = run.err.find("ostrevane: error:"); at != std::string::npos;
             at = run.err.find("ostrevane: error:", at + 1))
            ++errorLines;
        EXPECT_EQ(errorLines, 1u) << run.err;
    }
    fs::remove_all(dir);
}
