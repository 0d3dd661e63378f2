#include "vst3/vst3_factory_export.hpp"

#include "core/proc_address.hpp"

namespace ostrevane {

vst3::GetFactoryProc findGetPluginFactory(HMODULE module) {
    for (const char* name : {"GetPluginFactory", "GetPluginFactory@0", "_GetPluginFactory@0"}) {
        if (const auto found = procAddress<vst3::GetFactoryProc>(module, name)) return found;
    }
    return nullptr;
}

}  // namespace ostrevane
