// Helpers shared by the CLAP end-to-end tests: fixture paths with an optional
// plug-in id, and the waits that CLAP's main-thread work needs.
#pragma once

#include "vst2_support.hpp"

namespace clape2e {

using namespace vst2e2e;

// A .clap fixture; with an id, the path carries it after a tab.
inline std::string clapFixture(const std::string& name, const std::string& pluginId = "") {
    std::string path = (e2e::pluginDir() / (name + ".clap")).string();
    if (!pluginId.empty()) path += "\t" + pluginId;
    return path;
}

inline ostrevane::InstanceConfig clapConfig(std::uint32_t id, const std::string& name,
                                            const std::string& pluginId = "", std::uint32_t rate = 48000,
                                            std::uint32_t block = 2048) {
    ostrevane::InstanceConfig c = config(id, name, rate, block);
    c.pluginPath = clapFixture(name, pluginId);
    return c;
}

// Runs blocks of `frames` until `done` holds for one block's outputs (the
// main-thread tick is every 16 ms); false after 10 s.
template <class Done>
bool runUntil(ostrevane::Instance& instance, std::uint32_t frames, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done(run(instance, Block(frames)))) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

}  // namespace clape2e
