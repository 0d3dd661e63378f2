#include <doctest.h>

#include "core/shared_file_mapping.hpp"
#include "shm_test_file.hpp"

using namespace ostrevane;
using testing::ShmTestFile;

namespace {

std::size_t mappedRegionBytes(const void* view) {
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(view, &info, sizeof info);
    return info.RegionSize;
}

bool released(const void* view) {
    MEMORY_BASIC_INFORMATION info{};
    return VirtualQuery(view, &info, sizeof info) != 0 && info.State == MEM_FREE;
}

}  // namespace

TEST_CASE("open fails on a file one byte short and leaves the object closed") {
    const ShmTestFile file("/ostrevane_test_short");
    REQUIRE(file.create(8192));
    SharedFileMapping mapping;
    CHECK_FALSE(mapping.open(file.name(), 8193));
    CHECK(mapping.view() == nullptr);
    CHECK(mapping.size() == 0);
    CHECK(mapping.open(file.name(), 8192));
    CHECK(mapping.size() == 8192);
}

TEST_CASE("open of a missing file fails with file-not-found") {
    SharedFileMapping mapping;
    CHECK_FALSE(mapping.open("/ostrevane_test_never_created", 64));
    CHECK(GetLastError() == ERROR_FILE_NOT_FOUND);
    CHECK_FALSE(mapping.open("/", 64));  // what a name ending in a backslash turns into
}

TEST_CASE("a longer file maps exactly the bytes asked for, shared with the file") {
    const ShmTestFile file("/ostrevane_test_long");
    REQUIRE(file.create(3 * 4096 + 100));
    SharedFileMapping mapping;
    REQUIRE(mapping.open(file.name(), 4096));
    CHECK(mapping.size() == 4096);
    CHECK(mappedRegionBytes(mapping.view()) == 4096);

    static_cast<char*>(mapping.view())[10] = 'Q';
    CHECK(file.readAll()[10] == 'Q');  // the other process sees the same memory
}

TEST_CASE("reopening releases the earlier view and handles first") {
    const ShmTestFile first("/ostrevane_test_reopen_a");
    const ShmTestFile second("/ostrevane_test_reopen_b");
    REQUIRE(first.create(4096));
    REQUIRE(second.create(4096));
    SharedFileMapping mapping;
    REQUIRE(mapping.open(first.name(), 4096));
    const void* firstView = mapping.view();
    CHECK_FALSE(first.remove());  // our handle does not share deletion

    REQUIRE(mapping.open(second.name(), 4096));
    // The new view may take the address the old one freed, which only works
    // if the old one went first.
    CHECK((mapping.view() == firstView || released(firstView)));
    CHECK(first.remove());  // no handle of ours keeps it any more

    // A failed reopen closes too.
    const void* secondView = mapping.view();
    CHECK_FALSE(mapping.open(first.name(), 4096));
    CHECK(released(secondView));
    CHECK(mapping.view() == nullptr);
}
