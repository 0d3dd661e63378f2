#include "core/probe.hpp"

#include "core/log.hpp"
#include "core/text.hpp"

namespace ostrevane {

// Plug-in loading is not part of this build yet: every file is reported as
// unusable.
int runProbe(const std::wstring& path) {
    constexpr int kUnusable = 2;
    logLine("probe: " + wideToUtf8(path) + " -> " + std::to_string(kUnusable));
    return kUnusable;
}

}  // namespace ostrevane
