/*
 * Checks the path and name conversions between Windows and Unix forms. shmFileName and zDrivePath
 * are tested on exact text, and unixToDosPath must give the same Z: form for plain absolute paths.
 */
#include <doctest.h>

#include "core/paths.hpp"

using namespace ostrevane;

TEST_CASE("shmFileName keeps the part after the last backslash, as bytes") {
    struct Case {
        const wchar_t* object;
        const char* file;
    };
    // Each replaced UTF-16 unit becomes one underscore, so the result is plain ASCII with a single
    // leading slash.
    const Case cases[] = {
        {L"Local\\OstrevaneVST2Shm_4242_7", "/OstrevaneVST2Shm_4242_7"},
        {L"Local\\OstrevaneVST2Resp_4242_-1", "/OstrevaneVST2Resp_4242_-1"},
        {L"\\\\.\\pipe\\abc", "/abc"},
        {L"abc", "/abc"},
        {L"caf\u00e9", "/caf_"},   // at or above U+0080
        {L"x\u20acy", "/x_y"},
        {L"a/b", "/a_b"},          // no subdirectories under /dev/shm
        {L"Local\\", "/"},         // no file matches: opening fails
        {L"", "/"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.file);
        CHECK(shmFileName(c.object) == c.file);
    }
}

TEST_CASE("zDrivePath turns a Unix path into a Z: path") {
    // Every slash is turned round, a trailing one included.
    CHECK(zDrivePath("/tmp") == L"Z:\\tmp");
    CHECK(zDrivePath("/run/user/1000/b/") == L"Z:\\run\\user\\1000\\b\\");
    CHECK(zDrivePath("/home/\xC3\xA9t\xC3\xA9") == L"Z:\\home\\\u00e9t\u00e9");  // UTF-8 in, UTF-16 out
    CHECK(zDrivePath("") == L"Z:");
}

TEST_CASE("unixToDosPath asks Wine, whose Z: drive is the root") {
    CHECK(unixToDosPath("/tmp") == L"Z:\\tmp");
    CHECK(unixToDosPath("/dev/shm/x") == L"Z:\\dev\\shm\\x");
    // Only a non-empty result is required here; its text is left open.
    CHECK_FALSE(unixToDosPath("").empty());
}
