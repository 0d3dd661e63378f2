// What every synced bundle carries as its binary: a small library that hands
// the host over to the wrapper's core, which the bundle's description names.
// All copies in a host process open the same core, so one core, and one
// bridge per architecture, serves every instance. The stub has no run path
// and needs nothing but the C and C++ runtimes.
#include <dlfcn.h>

#include <string>

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include "bundle_files.hpp"
#include "core_library.hpp"

namespace {

using namespace ostrevane::lv2;

// Opened once.
void* core(const std::string& folder) {
    static void* const library = ostrevane::wrapping::openDescribedCore(folder + "/" + kDescriptionFile, kFormat);
    return library;
}

template <class Descriptor>
const Descriptor* fromCore(const char* symbol) {
    static const std::string folder = ostrevane::wrapping::folderOf(reinterpret_cast<void*>(&core));
    using Get = const Descriptor* (*)(const char*);
    void* library = core(folder);
    const auto get = library ? reinterpret_cast<Get>(dlsym(library, symbol)) : nullptr;
    return get ? get(folder.c_str()) : nullptr;
}

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? fromCore<LV2_Descriptor>(kPluginDescriptorSymbol) : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? fromCore<LV2UI_Descriptor>(kUiDescriptorSymbol) : nullptr;
}
