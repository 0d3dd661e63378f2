// Which bridge the tool starts depends on reading a plug-in's PE header right;
// a wrong answer starts the wrong bridge or calls a text file a plug-in.
#include "plugin_binary.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace ostrevane::cli;

namespace {

// A minimal image: DOS header with e_lfanew, "PE\0\0", machine, characteristics.
std::vector<std::uint8_t> image(std::uint16_t machine, std::uint16_t characteristics, std::uint32_t peOffset = 0x80,
                                std::size_t size = 0x200) {
    // The zero fill supplies the two zero bytes after "PE", so only the letters are written below.
    // `size` must reach past 0x3F, where the header offset ends.
    std::vector<std::uint8_t> bytes(size, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    for (int i = 0; i < 4; ++i) bytes[0x3C + i] = static_cast<std::uint8_t>(peOffset >> (8 * i));
    // 24 bytes are the 4-byte signature and the 20-byte file header. If they do not fit, only the
    // DOS header is written and its offset points outside the buffer. The sum is made in
    // std::size_t because 0xFFFFFFF0 + 24 would wrap to 8 in 32 bits and seem to fit.
    if (std::size_t{peOffset} + 24 <= size) {
        bytes[peOffset] = 'P';
        bytes[peOffset + 1] = 'E';
        bytes[peOffset + 4] = static_cast<std::uint8_t>(machine);
        bytes[peOffset + 5] = static_cast<std::uint8_t>(machine >> 8);
        // The characteristics are the last field of the file header: 4 bytes of signature and 18
        // of earlier fields put them at 22.
        bytes[peOffset + 22] = static_cast<std::uint8_t>(characteristics);
        bytes[peOffset + 23] = static_cast<std::uint8_t>(characteristics >> 8);
    }
    return bytes;
}

constexpr std::uint16_t kDll = 0x2102;  // DLL | 32BIT_MACHINE | EXECUTABLE_IMAGE
// Differs from kDll only in the DLL bit, 0x2000, so the exe case shows that this bit alone decides
// isDll.
constexpr std::uint16_t kExe = 0x0102;

}  // namespace

TEST(CliPluginBinary, ReadsMachineAndDllFlagFromPeHeaders) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool isPe;
        std::uint16_t machine;
        bool isDll;
    };
    // The last case is the upper limit: a header at 0x200 - 24 = 0x1E8 ends at 0x200, exactly the
    // buffer size, and must still be accepted.
    std::vector<Case> cases = {
        {"i386 dll", image(0x014C, kDll), true, 0x014C, true},
        {"amd64 dll", image(0x8664, kDll), true, 0x8664, true},
        {"amd64 exe", image(0x8664, kExe), true, 0x8664, false},
        {"arm64 dll", image(0xAA64, kDll), true, 0xAA64, true},
        {"header far into the file", image(0x8664, kDll, 0x1000, 0x1100), true, 0x8664, true},
        {"header ends exactly at the buffer end", image(0x014C, kDll, 0x200 - 24), true, 0x014C, true},
    };
    for (const Case& c : cases) {
        auto pe = readPeImage(c.bytes);
        // Must stop the test on failure, since the next lines dereference `pe`.
        ASSERT_EQ(pe.has_value(), c.isPe) << c.what;
        EXPECT_EQ(pe->machine, c.machine) << c.what;
        EXPECT_EQ(pe->isDll, c.isDll) << c.what;
    }
}

TEST(CliPluginBinary, RejectsWhatIsNoPeImage) {
    // As long as a normal test image, so it must be refused for its content and not for its
    // length.
    std::vector<std::uint8_t> text(0x200, 'a');
    auto badSignature = image(0x8664, kDll);
    // 0x81 is the 'E' of the signature, as image() puts the header at 0x80 by default.
    badSignature[0x81] = 'X';
    auto truncated = image(0x8664, kDll);
    truncated.resize(0x80 + 23);  // one byte short of the file header
    std::vector<std::uint8_t> tiny{'M', 'Z'};

    EXPECT_FALSE(readPeImage(text));
    EXPECT_FALSE(readPeImage(badSignature));
    EXPECT_FALSE(readPeImage(truncated));
    EXPECT_FALSE(readPeImage(tiny));
    EXPECT_FALSE(readPeImage(image(0x8664, kDll, 0xFFFFFFF0u)));  // e_lfanew far past the end
    EXPECT_FALSE(readPeImage({}));
}

TEST(CliPluginBinary, MachinesMapToTheTwoBridges) {
    EXPECT_EQ(architectureOf(0x014C), Architecture::x86);
    EXPECT_EQ(architectureOf(0x8664), Architecture::x86_64);
    // An arm64 file is a valid PE image, as tested above, yet neither bridge can load it; the
    // answer is empty rather than a guess.
    EXPECT_EQ(architectureOf(0xAA64), std::nullopt);
    EXPECT_EQ(architectureOf(0x0200), std::nullopt);  // Itanium
}

TEST(CliPluginBinary, KindFollowsTheExtensionLikeTheBridge) {
    struct Case {
        const char* path;
        PluginKind kind;
    };
    // Case and trailing slashes of both kinds are ignored, and only the last extension counts, so
    // fx.clap.dll is VST2. A path without a known extension is VST2 too.
    const Case cases[] = {
        {"/p/Gain.dll", PluginKind::vst2},       {"/p/Synth.vst3", PluginKind::vst3},
        {"/p/Synth.VST3/", PluginKind::vst3},    {"/p/Synth.vst3//", PluginKind::vst3},
        {"/p/fx.CLAP", PluginKind::clap},        {"/p/fx.clap.dll", PluginKind::vst2},
        {"/p/noextension", PluginKind::vst2},    {"C:\\p\\Delay.vst3\\", PluginKind::vst3},
    };
    for (const Case& c : cases) EXPECT_EQ(pluginKindOf(c.path), c.kind) << c.path;
}
