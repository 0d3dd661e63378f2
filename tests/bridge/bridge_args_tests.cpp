/*
 * Checks how the bridge's command line is read, with whole command lines passed as one wide
 * string, program name first, so splitting and quoting are exercised too. probePathOf and
 * shotRequestOf each look for one special mode, and report nothing when a value is missing or
 * empty. parseArgs fills a BridgeArgs for normal running and insists on a pipe name, while
 * optionNumber covers number text on its own.
 */
#include <doctest.h>

#include <cwchar>

#include "core/bridge_args.hpp"

using namespace ostrevane;

TEST_CASE("probe requests need a non-empty value after --probe") {
    CHECK(probePathOf(L"host.exe --probe /p/Synth.dll") == L"/p/Synth.dll");
    // The quotes are removed and the space inside them is kept, with other options on either side.
    CHECK(probePathOf(L"host.exe --pipe x --probe \"C:\\a b\\c.vst3\" --host-pid 3") == L"C:\\a b\\c.vst3");
    CHECK(probePathOf(L"host.exe --pipe x --probe").empty());  // last element: no value
    CHECK(probePathOf(L"host.exe --probe \"\" --pipe x").empty());
    CHECK(probePathOf(L"host.exe --PROBE /x.dll").empty());
}

TEST_CASE("shot requests need two non-empty values") {
    const auto shot = shotRequestOf(L"host.exe --shot a b 5");
    REQUIRE(shot.has_value());
    CHECK(shot->first == L"a");
    CHECK(shot->second == L"b");
    CHECK(shotRequestOf(L"host.exe --shot a b").has_value());
    CHECK_FALSE(shotRequestOf(L"host.exe --shot a").has_value());
    // The quoted empty string counts as the second value, so the request fails instead of moving
    // on to --pipe.
    CHECK_FALSE(shotRequestOf(L"host.exe --shot a \"\" --pipe x").has_value());
}

TEST_CASE("parseArgs walks options with their values; later ones win") {
    BridgeArgs args;
    // -3 is taken as the value of --host-id despite its dash, and stray is skipped alone, so
    // --host-pid still pairs with 12x.
    REQUIRE(parseArgs(L"host.exe --pipe a --host-id -3 stray --host-pid 12x --sample-rate 48000 --pipe b "
                      L"--max-block",
                      args));
    CHECK(args.pipe == L"b");
    CHECK(args.hostId == -3);
    CHECK(args.hostPid == 12);      // _wtoi stops at the first non-digit
    CHECK(args.sampleRate == 48000);
    CHECK(args.maxBlock == 0);      // last element: empty value
}

TEST_CASE("parseArgs keeps defaults and skips the other modes' options") {
    BridgeArgs args;
    REQUIRE(parseArgs(L"host.exe --shot a --pipe \\\\.\\pipe\\bridge-77 --probe", args));
    CHECK(args.pipe == L"\\\\.\\pipe\\bridge-77");
    CHECK(args.hostPid == 0);
    CHECK(args.sampleRate == 44100);
    CHECK(args.maxBlock == 2048);
}

TEST_CASE("parseArgs fails without a pipe") {
    BridgeArgs args;
    CHECK_FALSE(parseArgs(L"host.exe", args));
    CHECK_FALSE(parseArgs(L"host.exe --pipe", args));
    CHECK_FALSE(parseArgs(L"host.exe --pipe \"\"", args));
    CHECK_FALSE(parseArgs(L"host.exe --host-id --pipe p", args));  // --pipe is the value of --host-id
}

TEST_CASE("number options read as atoi does, saturating at 32 bits") {
    struct Case {
        const wchar_t* text;
        std::int32_t value;
    };
    // Values one step outside the range clamp to the nearest end. The minimum is written as
    // -2147483647 - 1 because 2147483648 does not fit a 32-bit int before the minus sign applies.
    const Case cases[] = {
        {L"", 0},           {L"x", 0},          {L"-", 0},
        {L" \t 42", 42},    {L"+7", 7},         {L"-3abc", -3},
        {L"2147483647", 2147483647},            {L"2147483648", 2147483647},
        {L"-2147483648", -2147483647 - 1},      {L"-2147483649", -2147483647 - 1},
        {L"99999999999999999999999999", 2147483647},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.text, c.text + std::wcslen(c.text)));
        CHECK(optionNumber(c.text) == c.value);
    }
}
