// `ostrevane render` against the fixture plug-ins: exact samples through the
// gain, MIDI at exact frames through the synth, state round trips, latency
// compensation, and the summary.
#include "cli_support.hpp"

#include <nlohmann/json.hpp>

using namespace cli_test;

namespace {

void expectScaled(const Sound& in, const Sound& out, float factor, const std::string& what) {
    ASSERT_EQ(out.channels, 2) << what;
    ASSERT_EQ(out.rate, in.rate) << what;
    ASSERT_EQ(out.frames(), in.frames()) << what;
    for (std::size_t i = 0; i < in.samples.size(); ++i)
        ASSERT_EQ(out.samples[i], in.samples[i] * factor) << what << " sample " << i;
}

}  // namespace

TEST(CliRender, GainOutputIsExactForEveryWayOfSettingIt) {
    // gain.dll: out = in * 2 * Gain.
    struct Case {
        std::vector<std::string> options;
        float factor;
    };
    const Case cases[] = {
        {{"--block", "300"}, 1.0f},
        {{"--set", "Gain=0.25", "--block", "1"}, 0.5f},
        {{"--set", "0=0.125", "--block", "64"}, 0.25f},
        {{"--set", "gain=0", "--block", "2048"}, 0.0f},
    };
    fs::path dir = scratchDir();
    Sound in = ramp(5000);  // not a multiple of any block size used
    writeSound(dir / "in.wav", in);
    for (const Case& c : cases) {
        std::vector<std::string> args{"render", plugin("gain").string(), "-i", (dir / "in.wav").string(), "-o",
                                      (dir / "out.wav").string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ToolRun run = runTool(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        expectScaled(in, readSound(dir / "out.wav"), c.factor, run.out);
    }
    fs::remove_all(dir);
}

TEST(CliRender, SummaryLineAndJsonReportLevels) {
    fs::path dir = scratchDir();
    Sound in{48000, 2, {}};
    for (int i = 0; i < 4800; ++i) {
        in.samples.push_back(0.5f);
        in.samples.push_back(i % 2 ? 0.25f : -0.25f);
    }
    writeSound(dir / "in.wav", in);
    ToolRun text = runTool({"render", plugin("gain").string(), "-i", (dir / "in.wav").string(), "-o",
                        (dir / "out.wav").string()});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("out.wav: 4800 frames (0.100 s at 48000 Hz); ch1 peak -6.0 dBFS rms -6.0 dBFS; "
                            "ch2 peak -12.0 dBFS rms -12.0 dBFS; "),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("x real time\n"), std::string::npos) << text.out;

    ToolRun json = runTool({"render", plugin("gain").string(), "-i", (dir / "in.wav").string(), "-o",
                        (dir / "out.wav").string(), "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    auto j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["frames"], 4800);
    EXPECT_EQ(j["sampleRate"], 48000);
    EXPECT_DOUBLE_EQ(j["channels"][0]["peak"].get<double>(), 0.5);
    EXPECT_DOUBLE_EQ(j["channels"][1]["rms"].get<double>(), 0.25);
    EXPECT_EQ(j["latency"], 0);
    fs::remove_all(dir);
}

TEST(CliRender, SynthNotesStartAndStopAtTheirExactFrames) {
    // 120 BPM, then 60 BPM from the second beat on (pulse 960 = 1.0 s): the
    // tempo map must be applied, not a single tempo. Blocks of 500 frames put
    // every edge inside a block.
    fs::path dir = scratchDir();
    writeMidi(dir / "notes.mid", {{0, 120.0}, {960, 60.0}},
              {{480, 960, 60, 127},     // 0.5 s to 1.0 s: frames 24000 to 48000
               {1200, 1440, 64, 64}});  // 1.5 s to 2.0 s: frames 72000 to 96000
    ToolRun run = runTool({"render", plugin("synth").string(), "--midi", (dir / "notes.mid").string(), "-o",
                       (dir / "out.wav").string(), "--rate", "48000", "--block", "500", "--tail", "0.1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Sound out = readSound(dir / "out.wav");
    ASSERT_EQ(out.frames(), 96000 + 4800);
    auto expected = [](std::int64_t frame) {
        if (frame >= 24000 && frame < 48000) return 1.0f;
        if (frame >= 72000 && frame < 96000) return 64.0f / 127.0f;
        return 0.0f;
    };
    for (std::int64_t f = 0; f < out.frames(); ++f) {
        ASSERT_EQ(out.at(f, 0), expected(f)) << "frame " << f;
        ASSERT_EQ(out.at(f, 1), expected(f)) << "frame " << f;
    }
    fs::remove_all(dir);
}

TEST(CliRender, StateOutThenStateInRestoresTheParameters) {
    fs::path dir = scratchDir();
    Sound in = ramp(2000);
    writeSound(dir / "in.wav", in);
    const std::string inWav = (dir / "in.wav").string();
    const std::string outWav = (dir / "out.wav").string();

    // Parameter-list state (gain).
    ToolRun save = runTool({"render", plugin("gain").string(), "-i", inWav, "-o", outWav, "--set", "Gain=0.25",
                        "--state-out", (dir / "gain.state").string()});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    EXPECT_EQ(fs::file_size(dir / "gain.state"), 12u);  // "OPF0", count 1, one float
    ToolRun restore = runTool({"render", plugin("gain").string(), "-i", inWav, "-o", outWav, "--state-in",
                           (dir / "gain.state").string()});
    ASSERT_EQ(restore.exitCode, 0) << restore.err;
    expectScaled(in, readSound(dir / "out.wav"), 0.5f, "gain state");

    // Chunk state: output 0 is Level, output 1 the number of chunks accepted.
    save = runTool({"render", plugin("chunk_state").string(), "--tail", "0.01", "-o", outWav, "--set",
                    "Level=0.75", "--state-out", (dir / "chunk.state").string()});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    restore = runTool({"render", plugin("chunk_state").string(), "--tail", "0.01", "-o", outWav, "--state-in",
                       (dir / "chunk.state").string()});
    ASSERT_EQ(restore.exitCode, 0) << restore.err;
    Sound chunk = readSound(dir / "out.wav");
    ASSERT_EQ(chunk.frames(), 480);
    EXPECT_EQ(chunk.at(0, 0), 0.75f);
    EXPECT_EQ(chunk.at(479, 1), 1.0f);
    fs::remove_all(dir);
}

TEST(CliRender, LatencyCompensationLinesTheOutputUpWithTheInput) {
    // latency_delay delays by 64 frames and says so.
    fs::path dir = scratchDir();
    Sound in = ramp(3000);
    writeSound(dir / "in.wav", in);
    const std::string inWav = (dir / "in.wav").string();

    ToolRun plain = runTool({"render", plugin("latency_delay").string(), "-i", inWav, "-o", (dir / "plain.wav").string(),
                         "--block", "256"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.out.find("latency: 64 samples (not compensated)"), std::string::npos) << plain.out;
    Sound delayed = readSound(dir / "plain.wav");
    ASSERT_EQ(delayed.frames(), in.frames());
    for (std::int64_t f = 0; f < delayed.frames(); ++f)
        ASSERT_EQ(delayed.at(f, 0), f < 64 ? 0.0f : in.at(f - 64, 0)) << "frame " << f;

    ToolRun compensated = runTool({"render", plugin("latency_delay").string(), "-i", inWav, "-o",
                               (dir / "aligned.wav").string(), "--block", "256", "--compensate-latency"});
    ASSERT_EQ(compensated.exitCode, 0) << compensated.err;
    EXPECT_NE(compensated.out.find("latency: 64 samples (compensated)"), std::string::npos) << compensated.out;
    expectScaled(in, readSound(dir / "aligned.wav"), 1.0f, "compensated");
    fs::remove_all(dir);
}
