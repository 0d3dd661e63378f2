// The tool's state files must keep the plug-in's bytes exactly, say which
// plug-in they belong to, and refuse a damaged header rather than hand the
// plug-in something else.
#include "cli_error.hpp"
#include "state_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ostrevane::cli;

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

TEST(CliStateFile, IdentityAndBytesSurviveARoundTrip) {
    const PluginIdentity gain{PluginKind::vst2, "4F734678", "Gain\nwith a line break"};
    const std::vector<std::uint8_t> state{0, 1, '\n', '\n', 255};
    const auto file = encodeStateFile(gain, state);
    StateFileContents back = decodeStateFile(file, "x.state");
    ASSERT_TRUE(back.identity);
    EXPECT_EQ(back.identity->kind, PluginKind::vst2);
    EXPECT_EQ(back.identity->id, "4F734678");
    EXPECT_EQ(back.identity->name, "Gain with a line break");
    EXPECT_EQ(back.state, state);

    StateFileContents raw = decodeStateFile(state, "raw.state");
    EXPECT_FALSE(raw.identity);
    EXPECT_EQ(raw.state, state);
}

TEST(CliStateFile, DamagedHeadersAreRefusedByName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"OstrevaneState 1\nkind VST2\nbytes 2\n", "has no end"},
        {"OstrevaneState 1\nkind VST9\nbytes 0\n\n", "unknown kind \"VST9\""},
        {"OstrevaneState 1\nkind VST2\n\nab", "no kind or no byte count"},
        {"OstrevaneState 1\nkind VST2\nbytes 2x\n\nab", "bad byte count"},
        {"OstrevaneState 1\nkind VST2\nbytes 3\n\nab", "is truncated: its header announces 3 bytes"},
        {"OstrevaneState 1\nkind VST2\nbytes 1\n\nab", "is damaged: its header announces 1 bytes"},
        {"OstrevaneState 7\nkind VST2\nbytes 0\n\n", "has the format 7"},
    };
    for (const auto& [text, why] : cases) {
        try {
            decodeStateFile(bytesOf(text), "x.state");
            ADD_FAILURE() << text;
        } catch (const CliError& e) {
            EXPECT_NE(std::string(e.what()).find("the state file x.state "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        }
    }
}

TEST(CliStateFile, IdentityComesFromTheLoadersLine) {
    const std::vector<std::string> log = {"load: LoadLibrary Z:\\p\\gain.dll", "load: SUCCESS (params=1)",
                                          "load: identity uid=4F734678 name=Gain"};
    EXPECT_EQ(identityFromLog(log, PluginKind::vst2, "gain"), (PluginIdentity{PluginKind::vst2, "4F734678", "Gain"}));
    // A plug-in without a name is known by its file's name.
    EXPECT_EQ(identityFromLog({"load: identity uid=00000000 name="}, PluginKind::vst2, "gain"),
              (PluginIdentity{PluginKind::vst2, "00000000", "gain"}));
    EXPECT_EQ(identityFromLog({}, PluginKind::clap, "synth"), (PluginIdentity{PluginKind::clap, "", "synth"}));
}
