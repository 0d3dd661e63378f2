/*
 * Routes a plug-in file to the probe for its kind after loading the library under a crash guard.
 * For each kind, a library that cannot be loaded yields kProbeUnusable and the kind's own probe is
 * not reached.
 */
#include "kinds/plugin_probe.hpp"

#include <windows.h>

#include "clap/clap_probe.hpp"
#include "core/plugin_library.hpp"
#include "core/probe_codes.hpp"
#include "core/text.hpp"
#include "crashguard/crash_guard.hpp"
#include "kinds/plugin_kind.hpp"
#include "vst2/vst2_loader.hpp"
#include "vst2/vst2_probe.hpp"
#include "vst3/vst3_module_path.hpp"
#include "vst3/vst3_probe.hpp"

namespace ostrevane {
namespace {

// A crash inside the loader (a plug-in's DllMain) counts as no module.
HMODULE loadGuarded(const std::wstring& path) {
    // Assigned only when the loader returns, so a crash midway leaves it null.
    HMODULE module = nullptr;
    LoadFault fault;
    DWORD error = 0;
    guardedCall(fault, [&] { module = loadPluginLibrary(path, error); });
    return module;
}

int probeVst2Library(const std::wstring& dosPath) {
    HMODULE module = loadGuarded(dosPath);
    if (module == nullptr) return kProbeUnusable;
    // A module that loads but has no VST2 entry point counts as unusable, just like one that fails
    // to load.
    const vst2::EntryProc entry = findVst2EntryPoint(module);
    return entry != nullptr ? probeVst2(entry) : kProbeUnusable;
}

}  // namespace

int probePlugin(const std::wstring& dosPath) {
    switch (pluginKindOf(dosPath)) {
    case PluginKind::vst2: return probeVst2Library(dosPath);
    case PluginKind::vst3: {
        const std::wstring library = resolveVst3Module(dosPath);
        // An empty resolved path skips the load and ends as unusable, like a failed one.
        HMODULE module = library.empty() ? nullptr : loadGuarded(library);
        return module != nullptr ? probeVst3(module) : kProbeUnusable;
    }
    case PluginKind::clap: {
        HMODULE module = loadGuarded(dosPath);
        return module != nullptr ? probeClap(module, wideToUtf8(dosPath)) : kProbeUnusable;
    }
    }
    // Reached only by a kind outside the three cases.
    return kProbeUnusable;
}

}  // namespace ostrevane
