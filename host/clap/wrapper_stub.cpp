// What every synced .clap file is: a small library that hands the host over
// to the wrapper's core, which the description beside the file names. All
// copies in a host process open the same core, so one core, and one bridge
// per architecture, serves every instance. The stub has no run path and needs
// nothing but the C and C++ runtimes.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "abi/clap.hpp"
#include "core_symbols.hpp"
#include "description_file.hpp"

namespace {

using namespace ostrevane;

const clap::PluginFactory* factory = nullptr;

// The core library `<clap file>.conf` names; empty when it names none.
std::string describedCore(const std::string& descriptionFile) {
    std::ifstream in(descriptionFile);
    const std::string prefix = std::string(clap_wrapper::kFormat) + wrapping::kCoreKeySuffix + " ";
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(prefix)) return line.substr(prefix.size());
    return {};
}

// The core is opened once and stays: other copies' instances may live in it.
void* openCore(const std::string& descriptionFile) {
    const std::string path = describedCore(descriptionFile);
    if (path.empty()) {
        std::fprintf(stderr, "ostrevane: %s names no %s%s library; run `ostrevane sync` again\n",
                     descriptionFile.c_str(), clap_wrapper::kFormat, wrapping::kCoreKeySuffix);
        return nullptr;
    }
    void* core = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (core == nullptr) std::fprintf(stderr, "ostrevane: %s\n", dlerror());
    return core;
}

bool init(const char* clapFile) {
    if (factory != nullptr) return true;
    if (clapFile == nullptr) return false;
    const std::string descriptionFile = std::string(clapFile) + clap_wrapper::kDescriptionSuffix;
    void* core = openCore(descriptionFile);
    if (core == nullptr) return false;
    using Get = const clap::PluginFactory* (*)(const char*);
    const auto get = reinterpret_cast<Get>(dlsym(core, clap_wrapper::kFactorySymbol));
    factory = get ? get(descriptionFile.c_str()) : nullptr;
    return factory != nullptr;
}

void deinit() {}

const void* getFactory(const char* id) {
    return id != nullptr && std::strcmp(id, clap::kPluginFactoryId) == 0 ? factory : nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const clap::PluginEntry clap_entry{
    {clap::kVersionMajor, clap::kVersionMinor, clap::kVersionRevision}, init, deinit, getFactory};
