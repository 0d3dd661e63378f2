// One plug-in loaded in its own bridge for the length of a command, with every
// failure turned into one sentence for the user (CliError).
#pragma once

#include "plugin_binary.hpp"

#include <ostrevane/bridge.hpp>
#include <ostrevane/instance.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace ostrevane::cli {

class PluginSession {
public:
    // Inspects the file, finds Wine and the matching bridge, creates the Wine
    // prefix on first use, starts the bridge and loads the plug-in.
    // pluginId picks a class of a VST3 module (32 hexadecimal digits).
    PluginSession(const std::string& pluginPath, std::uint32_t sampleRate, std::uint32_t maxBlock,
                  const std::string& pluginId = {});
    ~PluginSession();
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    const PluginBinary& binary() const { return binary_; }
    const std::string& path() const { return path_; }
    Instance& instance() { return *instance_; }

    // The bridge's description of the crash that ended block processing.
    std::string processFaultDescription() const;

    // Restores a state file; throws CliError when the file cannot be read or
    // the plug-in rejects it or crashes on it.
    void loadStateFile(const std::string& file);
    // Saves the plug-in's state to a file; throws CliError on failure.
    void saveStateFile(const std::string& file);
    // Sets the bus-enable mask and waits (up to a second) for the bridge to
    // switch the buses, so that the first block already uses them.
    void enableBuses(std::uint32_t mask);

private:
    std::string faultText(const std::optional<std::string>& description, std::uint32_t code) const;

    std::string path_;
    PluginBinary binary_;
    std::unique_ptr<Bridge> bridge_;      // outlives the instance
    std::unique_ptr<Instance> instance_;
};

}  // namespace ostrevane::cli
