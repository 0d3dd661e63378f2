// What a project load costs: many plug-ins asked for at once, and a scan of a
// plug-in folder by the command-line tool.
#pragma once

#include <cstdint>
#include <filesystem>

#include "peers.hpp"

namespace bench {

// `count` LOADs of the gain written to a fresh peer at once, as a host opening
// a project would queue them: milliseconds from the first LOAD until every
// instance is ready (state 1 and its audio thread up), as Instance waits.
double measureQueuedLoads(PeerKind kind, const BenchPaths& paths, std::uint32_t count);

// `ostrevane scan --rescan` of a folder holding `count` copies of the gain,
// with an empty cache: milliseconds until the tool has exited.
double measureScan(const std::filesystem::path& tool, const BenchPaths& paths, int count);

}  // namespace bench
