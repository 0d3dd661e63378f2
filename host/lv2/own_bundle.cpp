/*
 * Asks the dynamic linker which shared object holds this very function and reads the description
 * from that object's folder; a failed lookup is silent, a failed read prints the reason.
 */
#include "own_bundle.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <exception>

namespace ostrevane::lv2 {

std::optional<BundleDescription> ownBundle() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownBundle), &info) == 0 || info.dli_fname == nullptr) return std::nullopt;
    try {
        return readDescription(std::filesystem::path(info.dli_fname).parent_path());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ostrevane: %s\n", e.what());
        return std::nullopt;
    }
}

}  // namespace ostrevane::lv2
