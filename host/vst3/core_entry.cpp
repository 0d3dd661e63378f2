// The core's one entry: the factory of the bundle whose description the stub
// names. Every bundle's stub in a process opens this same library, so its
// instances share the bridges.
#include <cstdio>
#include <exception>

#include "core_entry.hpp"
#include "factory.hpp"

extern "C" __attribute__((visibility("default"))) ostrevane::vst3::IPluginFactory* ostrevane_vst3_factory(
    const char* descriptionFile) {
    try {
        return new ostrevane::vst3wrap::Factory(ostrevane::wrapping::readDescription(descriptionFile));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ostrevane: %s\n", e.what());
        return nullptr;
    }
}
