// `ostrevane info` against the fixture plug-ins: the facts the bridge
// publishes must reach the user unchanged, in text and in JSON.
#include "cli_support.hpp"

#include <nlohmann/json.hpp>

using namespace cli_test;

TEST(CliInfo, GainIsDescribedInText) {
    ToolRun run = runTool({"info", plugin("gain").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const char* architecture =
        e2e::arch() == ostrevane::BridgeArch::i386 ? "Architecture:  x86 (32-bit)\n" : "Architecture:  x86-64 (64-bit)\n";
    for (const char* expected : {"Kind:          VST2\n", architecture, "Audio inputs:  2\n",
                                 "Audio outputs: 2\n", "Extra outputs: none\n", "Latency:       0 samples\n",
                                 "Editor:        no\n", "Parameters:    1\n"})
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    EXPECT_NE(run.out.find("  index   name  value\n  0       Gain  0.500000\n"), std::string::npos) << run.out;
}

TEST(CliInfo, JsonCarriesPortsLatencyAndParameters) {
    struct Case {
        const char* plugin;
        int inputs;
        int outputs;
        int latency;
        std::size_t params;
    };
    const Case cases[] = {
        {"gain", 2, 2, 0, 1},
        {"synth", 0, 2, 0, 0},
        {"latency_delay", 2, 2, 64, 0},
        {"latency_negative", 2, 2, 0, 0},  // a negative delay is published as 0
        {"latency_late", 2, 2, 1000, 0},   // reported in the first block, not at load
    };
    for (const Case& c : cases) {
        ToolRun run = runTool({"info", "--json", plugin(c.plugin).string()});
        ASSERT_EQ(run.exitCode, 0) << c.plugin << ": " << run.err;
        auto j = nlohmann::json::parse(run.out);
        EXPECT_EQ(j["kind"], "VST2") << c.plugin;
        EXPECT_EQ(j["architecture"], e2e::arch() == ostrevane::BridgeArch::i386 ? "x86" : "x86_64") << c.plugin;
        EXPECT_EQ(j["inputs"], c.inputs) << c.plugin;
        EXPECT_EQ(j["outputs"], c.outputs) << c.plugin;
        EXPECT_EQ(j["latency"], c.latency) << c.plugin;
        EXPECT_EQ(j["editor"], false) << c.plugin;
        EXPECT_EQ(j["parameters"].size(), c.params) << c.plugin;
    }
    auto gain = nlohmann::json::parse(runTool({"info", "--json", plugin("gain").string()}).out);
    EXPECT_EQ(gain["parameters"][0]["index"], 0);
    EXPECT_EQ(gain["parameters"][0]["name"], "Gain");
    EXPECT_DOUBLE_EQ(gain["parameters"][0]["value"].get<double>(), 0.5);
}
