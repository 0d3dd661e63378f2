// How a format's stub, copied into every synced plug-in, reaches the core:
// the description names it, and the stub opens it. Header-only and built on
// the C and C++ runtimes alone, as the stubs are.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "description_file.hpp"

namespace ostrevane::wrapping {

// The folder of the library that holds `address`: the stub's copy.
inline std::string folderOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return ".";
    const std::string file = info.dli_fname;
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

// The core library the description's "<format>-core" line names; empty when
// it names none.
inline std::string describedCore(const std::string& descriptionFile, const char* format) {
    std::ifstream in(descriptionFile);
    const std::string prefix = std::string(format) + kCoreKeySuffix + " ";
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(prefix)) return line.substr(prefix.size());
    return {};
}

// Opens the core the description names; null, said on standard error, when
// it names none or it cannot be opened. The core stays loaded for the
// process: instances of other copies live in it too.
inline void* openDescribedCore(const std::string& descriptionFile, const char* format) {
    const std::string path = describedCore(descriptionFile, format);
    if (path.empty()) {
        std::fprintf(stderr, "ostrevane: %s names no %s%s library; run `ostrevane sync` again\n",
                     descriptionFile.c_str(), format, kCoreKeySuffix);
        return nullptr;
    }
    void* core = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (core == nullptr) std::fprintf(stderr, "ostrevane: %s\n", dlerror());
    return core;
}

}  // namespace ostrevane::wrapping
