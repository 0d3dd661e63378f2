// The LV2 URI is what a host's project stores to find a plug-in again: the
// 64-bit build of a plug-in must keep the URI that projects saved, and its
// 32-bit build must get another, or lilv keeps only one of the two.
#include "sync_description.hpp"

#include <gtest/gtest.h>

using namespace ostrevane;
using namespace ostrevane::cli;

TEST(CliLv2Uri, OnlyThe32BitBuildOfAPluginCarriesItsArchitecture) {
    const ListedPlugin listed{"/plugins/Gain.dll", ""};
    struct Case {
        PluginIdentity identity;
        const char* uri64;
    };
    const Case cases[] = {
        {{PluginKind::vst2, "4F734678", "Gain Pro"}, "urn:ostrevane:vst2:4F734678:gain-pro"},
        {{PluginKind::vst3, "01001C0F000000000000000000000001", "Gain"},
         "urn:ostrevane:vst3:01001c0f000000000000000000000001"},
        {{PluginKind::clap, "ostrevane.fixture.gain", "Gain"}, "urn:ostrevane:clap:ostrevane-fixture-gain"},
        {{PluginKind::vst2, "", "Gain"}, "urn:ostrevane:vst2:file:0297c5cd"},  // no identity: by path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri64);
        EXPECT_EQ(lv2UriOf(c.identity, listed, BridgeArch::x86_64), c.uri64);
        EXPECT_EQ(lv2UriOf(c.identity, listed, BridgeArch::i386), std::string(c.uri64) + ":x86");
    }
}
