// What every synced bundle carries as its binary: a small library that hands
// the host over to the wrapper's core, which the bundle's description names.
// All copies in a host process open the same core, so one core, and one
// bridge per architecture, serves every instance. The stub has no run path
// and needs nothing but the C and C++ runtimes.
#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include "bundle_files.hpp"

namespace {

using namespace ostrevane::lv2;

// The bundle folder this copy was loaded from.
std::string bundleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&bundleFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    const std::string file = info.dli_fname;
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

// The core library the bundle's description names; empty when it names none.
std::string describedCore(const std::string& folder) {
    std::ifstream in(folder + "/" + kDescriptionFile);
    const std::string prefix = std::string(kCoreLibraryKey) + " ";
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(prefix)) return line.substr(prefix.size());
    return {};
}

// Opened once; a core that cannot be opened is said once on standard error.
void* core(const std::string& folder) {
    static void* const library = [&folder]() -> void* {
        const std::string path = describedCore(folder);
        if (path.empty()) {
            std::fprintf(stderr, "ostrevane: %s/%s names no %s library; run `ostrevane sync` again\n",
                         folder.c_str(), kDescriptionFile, kCoreLibraryKey);
            return nullptr;
        }
        void* opened = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (opened == nullptr) std::fprintf(stderr, "ostrevane: %s\n", dlerror());
        return opened;
    }();
    return library;
}

template <class Descriptor>
const Descriptor* fromCore(const char* symbol) {
    static const std::string folder = bundleFolder();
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
