// What every synced VST3 bundle carries as its binary: a small library that
// hands the host over to the wrapper's core, which the bundle's description
// names. All copies in a host process open the same core, so one core, and
// one bridge per architecture, serves every instance. The stub has no run
// path and needs nothing but the C and C++ runtimes.
#include <dlfcn.h>

#include <string>

#include "core_entry.hpp"
#include "core_library.hpp"

namespace {

using namespace ostrevane;

// The bundle's description, found from the folder this copy was loaded from.
std::string descriptionFile() {
    return wrapping::folderOf(reinterpret_cast<void*>(&descriptionFile)) + "/" + vst3wrap::kDescriptionFromBinary +
           wrapping::kDescriptionFile;
}

// Opened once.
void* core(const std::string& description) {
    static void* const library = wrapping::openDescribedCore(description, "vst3");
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
