// The plug-in record's functions: each finds its ClapPlugin and keeps every
// exception on this side of the host's call.
#include <cstdio>
#include <cstring>
#include <exception>

#include "clap_plugin.hpp"
#include "plugin_extensions.hpp"

namespace ostrevane::clap_wrapper {
namespace {

bool init(const clap::Plugin* plugin) {
    auto& self = ClapPlugin::of(plugin);
    try {
        return self.init();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ostrevane: cannot load %s: %s\n", self.description().name.c_str(), e.what());
        return false;
    }
}

void destroy(const clap::Plugin* plugin) { delete &ClapPlugin::of(plugin); }

bool activate(const clap::Plugin* plugin, double sampleRate, std::uint32_t, std::uint32_t) {
    auto& self = ClapPlugin::of(plugin);
    try {
        return self.activate(sampleRate);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ostrevane: %s: cannot activate: %s\n", self.description().name.c_str(), e.what());
        return false;
    }
}

void deactivate(const clap::Plugin* plugin) { ClapPlugin::of(plugin).deactivate(); }
// The bridge's audio thread runs from load to unload; nothing starts or
// stops with the host's processing, and nothing between blocks is the
// wrapper's to clear.
bool startProcessing(const clap::Plugin*) { return true; }
void stopProcessing(const clap::Plugin*) {}
void reset(const clap::Plugin*) {}

std::int32_t process(const clap::Plugin* plugin, const clap::Process* process) {
    return process ? ClapPlugin::of(plugin).process(*process) : clap::kProcessError;
}

const void* getExtension(const clap::Plugin* plugin, const char* id) {
    return id ? extensionOf(ClapPlugin::of(plugin), id) : nullptr;
}

void onMainThread(const clap::Plugin* plugin) { ClapPlugin::of(plugin).onMainThread(); }

}  // namespace

clap::Plugin pluginRecord(const clap::PluginDescriptor& descriptor, ClapPlugin& plugin) noexcept {
    return {&descriptor, &plugin, init, destroy, activate, deactivate, startProcessing, stopProcessing,
            reset, process, getExtension, onMainThread};
}

}  // namespace ostrevane::clap_wrapper
