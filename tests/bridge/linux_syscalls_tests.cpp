#include <doctest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/linux_syscalls.hpp"

using namespace ostrevane;

TEST_CASE("raw system calls need Wine on Linux and a plausible parent pid") {
    struct Case {
        const char* sysname;
        std::intptr_t getppid;
        bool available;
        int probes;
    };
    const Case cases[] = {
        {"Linux", 1, true, 1},         // parent is init
        {"Linux", 4242, true, 1},
        {"Linux", 8388607, true, 1},
        {"Linux", 0, false, 1},
        {"Linux", 8388608, false, 1},
        {"Linux", -38, false, 1},      // -ENOSYS
        {"Darwin", 4242, false, 0},    // never issue the instruction elsewhere
        {"FreeBSD", 4242, false, 0},
        {"", 4242, false, 0},          // not under Wine at all
    };
    for (const Case& c : cases) {
        CAPTURE(c.sysname);
        CAPTURE(c.getppid);
        int probes = 0;
        const bool available = decideLinuxSyscalls(c.sysname, [&] {
            ++probes;
            return c.getppid;
        });
        CHECK(available == c.available);
        CHECK(probes == c.probes);
    }
}

// These run against the real kernel behind wine64; they prove the call
// numbers, the register convention and the kernel timespec layout.
TEST_CASE("raw system calls reach the Linux kernel") {
    REQUIRE(linuxSyscallsAvailable());
    const long pid = sysGetpid();
    CHECK(isLinuxParentPid(pid));
    CHECK(sysGettid() > 0);
    CHECK(sysKill(static_cast<std::int32_t>(pid), 0) == 0);
    CHECK(sysGetScheduler() >= 0);
    CHECK(sysNanosleep(50000) == 0);
}

TEST_CASE("futex wait honours the value and the relative time-out") {
    REQUIRE(linuxSyscallsAvailable());
    constexpr long kEagain = 11;
    constexpr long kEtimedout = 110;
    std::uint32_t word = 1;
    CHECK(sysFutexWait(&word, 0, 1000) == -kEagain);  // the word is not the expected value

    word = 0;
    const auto start = std::chrono::steady_clock::now();
    CHECK(sysFutexWait(&word, 0, 30) == -kEtimedout);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    CHECK(elapsed >= std::chrono::milliseconds(25));
    CHECK(elapsed < std::chrono::seconds(1));  // a wrong timespec layout waits seconds or forever

    CHECK(sysFutexWake(&word, 1) == 0);  // nobody waits
}

// The log's way to its file: each call opens, appends and closes, so a file
// deleted in between comes back with the next line.
TEST_CASE("appending to a file through the kernel creates it, adds at the end and reports errors") {
    REQUIRE(linuxSyscallsAvailable());
    const std::string path = "/tmp/ostrevane_test_append_" + std::to_string(sysGetpid()) + ".txt";
    const std::string dosPath = "Z:" + path;
    auto contents = [&] {
        std::string text;
        if (FILE* file = std::fopen(dosPath.c_str(), "rb")) {
            char buffer[256];
            text.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
            std::fclose(file);
        }
        return text;
    };
    std::remove(dosPath.c_str());

    CHECK(sysAppendToFile(path.c_str(), "one\n", 4) == 4);
    CHECK(sysAppendToFile(path.c_str(), "two\n", 4) == 4);
    CHECK(contents() == "one\ntwo\n");

    REQUIRE(std::remove(dosPath.c_str()) == 0);
    CHECK(sysAppendToFile(path.c_str(), "three\n", 6) == 6);
    CHECK(contents() == "three\n");
    std::remove(dosPath.c_str());

    constexpr long kEnoent = 2;
    CHECK(sysAppendToFile("/tmp/ostrevane_no_such_directory/x.log", "x\n", 2) == -kEnoent);
}
