// `ostrevane scan`: find the plug-ins under folders and classify each one by
// probing it in a bridge of its own, several at a time, with answers kept in
// a cache between scans.
#pragma once

#include <CLI/CLI.hpp>

#include <ostrevane/probe.hpp>

#include <string>
#include <vector>

namespace ostrevane::cli {

struct ScanOptions {
    std::vector<std::string> folders;
    unsigned jobs = 0;     // 0: the number of cores
    double timeout = 30;   // seconds per probe
    bool json = false;
    bool rescan = false;   // probe everything, cached or not
};

// Probes with the 64-bit bridge, the 32-bit one when it can run here, and a
// time limit in seconds.
ProbeOptions probeOptionsFor(double timeoutSeconds);

// Declares the subcommand on app; the returned command tells whether it was given.
CLI::App* defineScan(CLI::App& app, ScanOptions& options);

// Returns the exit code; throws CliError for what the user has to hear about.
int runScan(const ScanOptions& options);

}  // namespace ostrevane::cli
