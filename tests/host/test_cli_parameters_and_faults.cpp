// --set resolution and the reading of the bridge's fault lines: a wrong match
// would silently change the wrong parameter, a wrong line would tell the user
// the wrong reason.
#include "bridge_faults.hpp"
#include "cli_error.hpp"
#include "parameter_lookup.hpp"

#include <gtest/gtest.h>

#include <ostrevane/protocol/parameter_flags.hpp>

using namespace ostrevane;
using namespace ostrevane::cli;

namespace {

std::vector<ParameterInfo> params() {
    return {{0, "Gain", 0.5, 0.0, 1.0, 0}, {1, "Mix", 1.0, 0.0, 1.0, 0}, {7, "3", 0.0, 0.0, 1.0, 0},
            {12, "Cutoff", 440.0, 20.0, 20000.0, 0}, {13, "cutoff", 0.0, 0.0, 1.0, 0}, {20, "Drive", 0, 0, 1, 0}};
}

// A plug-in with a meter that shares its name with the level it shows, as
// JUCE plug-ins often have.
std::vector<ParameterInfo> withMeter() {
    return {{2, "Level", 0.8, 0.0, 1.0, 0},
            {3, "Level", 0.0, 0.0, 1.0, protocol::kParamReadOnly | protocol::kParamNotAutomatable},
            {4, "Peak", 0.0, 0.0, 1.0, protocol::kParamReadOnly},
            {5, "MIDI CC 0|1", 0.0, 0.0, 1.0, protocol::kParamNotAutomatable}};
}

std::string errorOf(const std::vector<ParameterInfo>& list, const std::string& key) {
    try {
        findParameter(list, key, PluginKind::vst3);
    } catch (const CliError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(CliParameterLookup, NameThenNumberThenNameIgnoringCase) {
    auto list = params();
    EXPECT_EQ(findParameter(list, "Mix", PluginKind::vst3).id, 1u);
    EXPECT_EQ(findParameter(list, "3", PluginKind::vst3).id, 7u);   // an exact name beats a number
    EXPECT_EQ(findParameter(list, "12", PluginKind::vst3).id, 12u);  // an id, not a position
    EXPECT_EQ(findParameter(list, "0", PluginKind::vst3).id, 0u);
    // exact, although "Cutoff" also matches ignoring case
    EXPECT_EQ(findParameter(list, "cutoff", PluginKind::vst3).id, 13u);
    EXPECT_EQ(findParameter(list, "DRIVE", PluginKind::vst3).id, 20u);
}

TEST(CliParameterLookup, UnknownAndAmbiguousNamesAreErrors) {
    auto list = params();
    try {
        findParameter(list, "Volume", PluginKind::vst3);
        FAIL() << "no error";
    } catch (const CliError& e) {
        EXPECT_NE(std::string(e.what()).find("unknown parameter \"Volume\""), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("\"Gain\""), std::string::npos);
    }
    EXPECT_THROW(findParameter(list, "CUTOFF", PluginKind::vst3), CliError);
    EXPECT_THROW(findParameter(list, "5", PluginKind::vst3), CliError);   // no parameter has id 5
    EXPECT_THROW(findParameter(list, "-1", PluginKind::vst3), CliError);
    EXPECT_THROW(findParameter(list, "1x", PluginKind::vst3), CliError);
    EXPECT_THROW(findParameter({}, "Gain", PluginKind::vst3), CliError);
}

// A read-only parameter is the plug-in's output: setting it would be ignored
// at best; a shared name must not pick one of the two silently.
TEST(CliParameterLookup, ReadOnlyParametersAndSharedNamesAreRefused) {
    const auto list = withMeter();
    const struct {
        const char* key;
        const char* error;
    } cases[] = {
        {"Level", "parameter name \"Level\" is ambiguous: \"Level\" (id 2), \"Level\" (id 3, read-only); give the id "
                  "instead"},
        {"level", "parameter name \"level\" is ambiguous: \"Level\" (id 2), \"Level\" (id 3, read-only)"},
        {"3", "parameter \"Level\" (id 3) is read-only: the plug-in sets it itself"},
        {"Peak", "parameter \"Peak\" (id 4) is read-only"},
        {"peak", "parameter \"Peak\" (id 4) is read-only"},
    };
    for (const auto& c : cases)
        EXPECT_NE(errorOf(list, c.key).find(c.error), std::string::npos) << errorOf(list, c.key);
    EXPECT_EQ(findParameter(list, "2", PluginKind::vst3).id, 2u);  // the id settles it
    // Not automatable is no reason to refuse: the user asked for it by name.
    EXPECT_EQ(findParameter(list, "MIDI CC 0|1", PluginKind::vst3).id, 5u);
}

TEST(CliParameterLookup, ValuesOutsideTheRangeAreRefused) {
    auto list = params();
    EXPECT_NO_THROW(checkParameterValue(list[0], 0.0));
    EXPECT_NO_THROW(checkParameterValue(list[0], 1.0));
    EXPECT_THROW(checkParameterValue(list[0], 1.5), CliError);
    EXPECT_THROW(checkParameterValue(list[0], -0.1), CliError);
    EXPECT_NO_THROW(checkParameterValue(list[3], 1000.0));
    EXPECT_THROW(checkParameterValue(list[3], 10.0), CliError);
}

TEST(CliBridgeFaults, FindsTheDescriptionOfEachKindOfFault) {
    std::vector<std::string> log{
        "main: started, cmdline=x",
        "load: LoadLibrary /p/crash.dll",
        "LOAD id=11 FAULTED access violation in other.dll+0x10 (read @0x0)",
        "LOAD id=1 FAULTED access violation in crash.dll+0x1234 (write @0x8)",
        "process fault: illegal instruction in crash.dll+0x99",
        "process FAULTED id=1 0xC000001D",
        "LOADSTATE id=1 FAULTED divide by zero in chunk.dll+0x40",
    };
    EXPECT_EQ(loadFaultOf(log, 1), "access violation in crash.dll+0x1234 (write @0x8)");
    EXPECT_EQ(loadFaultOf(log, 11), "access violation in other.dll+0x10 (read @0x0)");
    EXPECT_EQ(loadFaultOf(log, 2), std::nullopt);
    EXPECT_EQ(processFaultOf(log), "illegal instruction in crash.dll+0x99");
    EXPECT_EQ(commandFaultOf(log, "LOADSTATE", 1), "divide by zero in chunk.dll+0x40");
    EXPECT_EQ(processFaultOf({"run: x"}), std::nullopt);
}

TEST(CliBridgeFaults, LoadFailureReasonSkipsTheAnnouncement) {
    EXPECT_EQ(loadFailureOf({"load: LoadLibrary Z:\\p\\a.dll", "load: no VSTPluginMain/main export", "LOAD id=1 FAILED"}),
              "load: no VSTPluginMain/main export");
    EXPECT_EQ(loadFailureOf({"load: LoadLibrary /p/a.dll", "load: LoadLibrary FAILED gle=193"}),
              "load: LoadLibrary FAILED gle=193");
    EXPECT_EQ(loadFailureOf({"clap load: no clap_entry export"}), "clap load: no clap_entry export");
    EXPECT_EQ(loadFailureOf({"load: LoadLibrary /p/a.dll", "LOAD id=1 FAILED"}), std::nullopt);
}
