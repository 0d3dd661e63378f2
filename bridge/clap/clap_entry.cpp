#include "clap/clap_entry.hpp"

namespace ostrevane {

const clap::PluginEntry* findClapEntry(HMODULE module) {
    if (!module) return nullptr;
    // clap_entry is a data export: the address is the record itself.
    const auto* entry = reinterpret_cast<const clap::PluginEntry*>(
        reinterpret_cast<const void*>(GetProcAddress(module, clap::kEntrySymbol)));
    if (!entry || entry->clapVersion.major == 0) return nullptr;
    return entry;
}

const clap::PluginFactory* findPluginFactory(const clap::PluginEntry& entry) {
    if (!entry.getFactory) return nullptr;
    return static_cast<const clap::PluginFactory*>(entry.getFactory(clap::kPluginFactoryId));
}

PluginChoice choosePlugin(const clap::PluginFactory& factory, std::string_view pluginId) {
    PluginChoice choice;
    if (!factory.getPluginCount || !factory.getPluginDescriptor) return choice;
    choice.count = factory.getPluginCount(&factory);
    for (std::uint32_t index = 0; index < choice.count; ++index) {
        const clap::PluginDescriptor* descriptor = factory.getPluginDescriptor(&factory, index);
        if (!descriptor || !descriptor->id) continue;
        if (pluginId.empty() || pluginId == descriptor->id) {
            choice.descriptor = descriptor;
            return choice;
        }
    }
    return choice;
}

}  // namespace ostrevane
