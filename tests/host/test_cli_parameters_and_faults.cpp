// --set resolution and the reading of the bridge's fault lines: a wrong match
// would silently change the wrong parameter, a wrong line would tell the user
// the wrong reason.
#include "bridge_faults.hpp"
#include "cli_error.hpp"
#include "parameter_lookup.hpp"

#include <gtest/gtest.h>

using namespace ostrevane;
using namespace ostrevane::cli;

namespace {

std::vector<ParameterInfo> params() {
    return {{0, "Gain", 0.5, 0.0, 1.0, 0}, {1, "Mix", 1.0, 0.0, 1.0, 0}, {7, "3", 0.0, 0.0, 1.0, 0},
            {12, "Cutoff", 440.0, 20.0, 20000.0, 0}, {13, "cutoff", 0.0, 0.0, 1.0, 0}, {20, "Drive", 0, 0, 1, 0}};
}

}  // namespace

TEST(CliParameterLookup, NameThenNumberThenNameIgnoringCase) {
    auto list = params();
    EXPECT_EQ(findParameter(list, "Mix").id, 1u);
    EXPECT_EQ(findParameter(list, "3").id, 7u);   // an exact name beats a number
    EXPECT_EQ(findParameter(list, "12").id, 12u);  // an id, not a position
    EXPECT_EQ(findParameter(list, "0").id, 0u);
    EXPECT_EQ(findParameter(list, "cutoff").id, 13u);  // exact, although "Cutoff" also matches ignoring case
    EXPECT_EQ(findParameter(list, "DRIVE").id, 20u);
}

TEST(CliParameterLookup, UnknownAndAmbiguousNamesAreErrors) {
    auto list = params();
    try {
        findParameter(list, "Volume");
        FAIL() << "no error";
    } catch (const CliError& e) {
        EXPECT_NE(std::string(e.what()).find("unknown parameter \"Volume\""), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("\"Gain\""), std::string::npos);
    }
    EXPECT_THROW(findParameter(list, "CUTOFF"), CliError);
    EXPECT_THROW(findParameter(list, "5"), CliError);   // no parameter has id 5
    EXPECT_THROW(findParameter(list, "-1"), CliError);
    EXPECT_THROW(findParameter(list, "1x"), CliError);
    EXPECT_THROW(findParameter({}, "Gain"), CliError);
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
