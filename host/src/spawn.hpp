// Starting and reaping child processes (internal).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <ostrevane/wine.hpp>

namespace ostrevane::detail {

// Starts `program` with `arguments` (argv[0] is the program) and our
// environment plus `environment` (which overrides). stdout/stderr go to
// /dev/null unless `inheritOutput`. Throws Error.
pid_t spawnProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const EnvironmentList& environment, bool inheritOutput);

// Waits for our child `pid` to end; empty on timeout. Exit status, or -signal.
std::optional<int> waitForChild(pid_t pid, std::chrono::milliseconds timeout);
std::optional<int> pollChild(pid_t pid);

}  // namespace ostrevane::detail
