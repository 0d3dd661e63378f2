// What hosts that died leave behind: names that carry a pid, and the sweep
// that removes those of dead hosts and nothing else.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <ostrevane/leftovers.hpp>
#include <ostrevane/temp_directory.hpp>

namespace fs = std::filesystem;
using ostrevane::leftoverOwner;

TEST(Leftovers, OwnerIsThePidInTheName) {
    EXPECT_EQ(leftoverOwner("OstrevaneVST2Shm_4242_7"), 4242);
    EXPECT_EQ(leftoverOwner("OstrevaneVST2Req_4242_-1"), 4242);
    EXPECT_EQ(leftoverOwner("OstrevaneVST2Resp_17_3"), 17);
    EXPECT_EQ(leftoverOwner("OstrevaneChannel_99_1"), 99);
    EXPECT_EQ(leftoverOwner("ostrevane-1234-aB3xYz"), 1234);
    for (const char* name : {"OstrevaneVST2Shm_0_1",    // host pid 0: no process to ask about
                             "OstrevaneVST2Shm_42",     // no id
                             "OstrevaneVST2Shm_x1_2",   // not a number
                             "OstrevaneVST2Shm_-5_2",   // not a pid
                             "ostrevane-AbCdEf",        // an old directory without a pid
                             "OstrevaneVST2State_42_1.bin", "pulse-shm-42", ""})
        EXPECT_FALSE(leftoverOwner(name)) << name;
}

TEST(Leftovers, SweepRemovesWhatDeadHostsLeftAndKeepsTheLiving) {
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ASSERT_GT(dead, 0);
    ::waitpid(dead, nullptr, 0);
    const std::string deadKey = std::to_string(dead);
    const std::string liveKey = std::to_string(::getpid());

    ostrevane::TempDirectory folder;
    const fs::path deadObject = "/dev/shm/OstrevaneVST2Shm_" + deadKey + "_7";
    const fs::path deadChannel = "/dev/shm/OstrevaneChannel_" + deadKey + "_1";
    const fs::path liveObject = "/dev/shm/OstrevaneVST2Shm_" + liveKey + "_987654";
    const fs::path deadDirectory = folder.path() / ("ostrevane-" + deadKey + "-abcdef");
    const fs::path liveDirectory = folder.path() / ("ostrevane-" + liveKey + "-abcdef");
    for (const auto& file : {deadObject, deadChannel, liveObject}) std::ofstream(file) << "x";
    fs::create_directories(deadDirectory / "inside");
    fs::create_directories(liveDirectory);

    EXPECT_GE(ostrevane::removeLeftoversOfDeadHosts({folder.path()}), 3u);
    EXPECT_FALSE(fs::exists(deadObject));
    EXPECT_FALSE(fs::exists(deadChannel));
    EXPECT_FALSE(fs::exists(deadDirectory));
    EXPECT_TRUE(fs::exists(liveObject));
    EXPECT_TRUE(fs::exists(liveDirectory));
    fs::remove(liveObject);
}
