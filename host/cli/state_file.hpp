// The tool's state files: a small text header of our own that says which
// plug-in the state belongs to, then the plug-in's bytes unchanged.
//
//   OstrevaneState 1
//   kind VST2
//   id 4F734678          (VST2: unique id; VST3: class id; CLAP: plug-in id)
//   name Gain
//   bytes 12
//   <empty line>
//   <the 12 bytes>
//
// A file without the header is a raw state, as other tools save them.
#pragma once

#include "plugin_binary.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ostrevane::cli {

struct PluginIdentity {
    PluginKind kind;
    std::string id;    // empty when the bridge did not say
    std::string name;  // the plug-in's own name, else its file name
    bool operator==(const PluginIdentity&) const = default;
};

// "the VST2 plug-in "Gain" (id 4F734678)"
std::string describeIdentity(const PluginIdentity& identity);

std::vector<std::uint8_t> encodeStateFile(const PluginIdentity& identity, std::span<const std::uint8_t> state);

struct StateFileContents {
    std::optional<PluginIdentity> identity;  // empty: a raw state without our header
    std::vector<std::uint8_t> state;
};

// Throws CliError naming `name` when the header is damaged or the file is
// shorter than its header says.
StateFileContents decodeStateFile(std::span<const std::uint8_t> file, const std::string& name);

// The identity the bridge logged at load ("load: identity uid=... name=..."),
// with the module's file name when the plug-in gave no name.
PluginIdentity identityFromLog(const std::vector<std::string>& messages, PluginKind kind,
                               const std::string& fileName);

}  // namespace ostrevane::cli
