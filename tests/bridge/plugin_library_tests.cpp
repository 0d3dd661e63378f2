/*
 * Checks that parentDirectory cuts at the last slash or backslash, keeps the backslash of a drive
 * root and returns nothing for a bare file name.
 */
#include <doctest.h>

#include "core/plugin_library.hpp"

using namespace ostrevane;

TEST_CASE("a plug-in's folder is the part before its last separator") {
    CHECK(parentDirectory(L"Z:\\plugins\\a.dll") == L"Z:\\plugins");
    CHECK(parentDirectory(L"C:\\a.dll") == L"C:\\");
    CHECK(parentDirectory(L"/home/u/a.dll") == L"/home/u");
    CHECK(parentDirectory(L"a.dll") == L"");
}
