// What every synced VST3 bundle carries as its binary: a small library that
// hands the host over to the wrapper's core, which the bundle's description
// names. All copies in a host process open the same core, so one core, and
// one bridge per architecture, serves every instance. The stub has no run
// path and needs nothing but the C and C++ runtimes.
#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core_entry.hpp"
#include "description_file.hpp"

namespace {

using namespace ostrevane;

// The bundle's description, beside the folder this copy was loaded from.
std::string descriptionFile() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&descriptionFile), &info) == 0 || info.dli_fname == nullptr) return {};
    const std::string file = info.dli_fname;
    const auto slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : file.substr(0, slash);
    return folder + "/" + vst3wrap::kDescriptionFromBinary + wrapping::kDescriptionFile;
}

// The core library the description names; empty when it names none.
std::string describedCore(const std::string& description) {
    std::ifstream in(description);
    const std::string prefix = std::string("vst3") + wrapping::kCoreKeySuffix + " ";
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(prefix)) return line.substr(prefix.size());
    return {};
}

// Opened once; a core that cannot be opened is said once on standard error.
void* core(const std::string& description) {
    static void* const library = [&description]() -> void* {
        const std::string path = describedCore(description);
        if (path.empty()) {
            std::fprintf(stderr, "ostrevane: %s names no vst3%s library; run `ostrevane sync` again\n",
                         description.c_str(), wrapping::kCoreKeySuffix);
            return nullptr;
        }
        void* opened = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (opened == nullptr) std::fprintf(stderr, "ostrevane: %s\n", dlerror());
        return opened;
    }();
    return library;
}

}  // namespace

// The factory is the core's, made for this bundle; the host owns it.
extern "C" __attribute__((visibility("default"))) void* GetPluginFactory() {
    static const std::string description = descriptionFile();
    using Get = void* (*)(const char*);
    void* library = core(description);
    const auto get = library ? reinterpret_cast<Get>(dlsym(library, vst3wrap::kFactorySymbol)) : nullptr;
    return get ? get(description.c_str()) : nullptr;
}

// Linux hosts call these around their use of the module; the core stays
// loaded for the process, as other bundles' instances may share it.
extern "C" __attribute__((visibility("default"))) bool ModuleEntry(void*) { return true; }
extern "C" __attribute__((visibility("default"))) bool ModuleExit() { return true; }
