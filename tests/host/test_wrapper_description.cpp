// The description every synced wrapper carries: what the tool writes is what
// each format's core reads, and bundles synced before the other formats
// existed still read as LV2 ones.
#include <gtest/gtest.h>

#include <wrapper_description.hpp>

#include <ostrevane/errors.hpp>

using namespace ostrevane;
using namespace ostrevane::wrapping;

TEST(WrapperDescription, EachFormatNamesItsCoreAndKeepsThePluginsIdentity) {
    for (const char* format : {"lv2", "vst3", "clap"}) {
        WrapperDescription d;
        d.format = format;
        d.identity = "com.example.synth";
        d.pluginPath = "/home/u/plug ins/Synth.clap";
        d.kind = "CLAP";
        d.arch = BridgeArch::i386;
        d.coreLibrary = std::string("/opt/lib/libostrevane_") + format + "_core.so";
        d.parameters = {{3, "Gain", 0.1, 0.0, 1.0, 0}};
        const std::string text = describe(d);
        EXPECT_EQ(lineValue(text, coreKey(format)), d.coreLibrary.string()) << text;
        const WrapperDescription back = parseDescription(text);
        EXPECT_EQ(back.format, format);
        EXPECT_EQ(back.coreLibrary, d.coreLibrary);
        EXPECT_EQ(back.identity, d.identity);
        EXPECT_EQ(back.arch, BridgeArch::i386);
        ASSERT_EQ(back.parameters.size(), 1u);
        EXPECT_EQ(back.parameters[0].value, 0.1);  // exactly: the default a host shows
    }
}

TEST(WrapperDescription, AnLv2BundleSyncedEarlierReadsAsLv2) {
    const WrapperDescription d = parseDescription(
        "OstrevaneLv2 1\nuri urn:ostrevane:vst2:AbCd:gain\nplugin /p/gain.dll\nkind VST2\n"
        "lv2-core /usr/lib/ostrevane/libostrevane_lv2_core.so\ninputs 2\n");
    EXPECT_EQ(d.format, "lv2");
    EXPECT_EQ(d.coreLibrary, "/usr/lib/ostrevane/libostrevane_lv2_core.so");
    EXPECT_EQ(d.inputs, 2u);
    EXPECT_THROW(parseDescription("Ostrevane wrapper 1\nkind VST2\n"), Error);  // no plug-in
}
