/*
 * Checks that asciiTitle replaces each non-ASCII UTF-16 unit with one '?', so the result has as
 * many characters as the title has units.
 */
#include <doctest.h>

#include "silentdialogs/dialog_dismiss.hpp"

using namespace ostrevane;

TEST_CASE("a dialog title is reported with '?' for every character past ASCII") {
    CHECK(silentdialogs::asciiTitle(L"Premi\u00e8re ex\u00e9cution") == "Premi?re ex?cution");
    CHECK(silentdialogs::asciiTitle(L"\u20ac\U0001F600") == "???");  // the emoji is two UTF-16 units
    CHECK(silentdialogs::asciiTitle(L"") == "");
}
