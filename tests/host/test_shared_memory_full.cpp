// A full /dev/shm: creating an instance's block must fail with an error that
// says so, never hand out a sparse file whose first write kills the writer
// with SIGBUS. Runs in a child with a private mount namespace and a 1 MiB
// tmpfs over /dev/shm, which nobody else sees.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <ostrevane/errors.hpp>
#include <ostrevane/protocol/block.hpp>
#include <ostrevane/shared_memory.hpp>

namespace {

enum ChildResult { kErrorNamedTheProblem = 0, kNoError = 1, kVagueError = 2, kNoPrivateMount = 77 };

int createBlockOnTinyShm() {
    if (::unshare(CLONE_NEWNS) != 0) return kNoPrivateMount;
    // Private first, so the small mount cannot propagate to the real /dev/shm.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kNoPrivateMount;
    if (::mount("tmpfs", "/dev/shm", "tmpfs", 0, "size=1m") != 0) return kNoPrivateMount;
    try {
        ostrevane::SharedMemoryFile block("OstrevaneFullShmTest", ostrevane::protocol::kBlockBytes);
        std::memset(block.data(), 1, block.size());  // what the host and the bridge then do
        return kNoError;
    } catch (const ostrevane::Error& e) {
        const std::string message = e.what();
        const bool clear = message.starts_with("/dev/shm is full") &&
                           message.find(std::to_string(ostrevane::protocol::kBlockBytes)) != std::string::npos &&
                           message.find("MiB") != std::string::npos;
        return clear ? kErrorNamedTheProblem : kVagueError;
    }
}

}  // namespace

TEST(SharedMemoryFile, AFullDevShmIsAnErrorNotASigbus) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(createBlockOnTinyShm());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the child died of signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoPrivateMount) GTEST_SKIP() << "no private mount namespace here (needs root)";
    EXPECT_EQ(WEXITSTATUS(status), kErrorNamedTheProblem);
}
