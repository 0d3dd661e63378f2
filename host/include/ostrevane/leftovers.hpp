// What a host that died without cleaning up (a crash, SIGKILL) leaves behind:
// its instances' /dev/shm objects, its command channels and its bridges'
// temporary directories. All of them carry the host's pid in their names, so
// they can be told apart from those of hosts that still run.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace ostrevane {

// The host pid in the name of a /dev/shm object or temporary directory the
// library makes ("OstrevaneVST2Shm_<pid>_<id>", "OstrevaneChannel_<pid>_<n>",
// "ostrevane-<pid>-XXXXXX", ...); empty for any other name.
std::optional<pid_t> leftoverOwner(std::string_view name);

// Removes, in /dev/shm and in the folders given (by default XDG_RUNTIME_DIR
// and /tmp), every such entry of this user whose host process no longer
// exists; returns how many were removed. The first Bridge of a process does
// this once.
std::size_t removeLeftoversOfDeadHosts(std::vector<std::filesystem::path> temporaryFolders = {});

}  // namespace ostrevane
