/*
 * Turns one plug-in path into an exit code. runProbe silences dialogs, makes a DOS path where
 * needed and asks probeForeign, which sorts by pluginKindOf. For the vst2 kind that returns
 * kProbeNotVst2Path, which runProbe takes as the cue to call probeVst2File. Modules are loaded
 * through loadGuarded, and one that does not load ends as kProbeUnusable.
 */
#include "core/probe.hpp"

#include <windows.h>

#include "clap/clap_probe.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/plugin_library.hpp"
#include "core/probe_codes.hpp"
#include "core/text.hpp"
#include "crashguard/crash_guard.hpp"
#include "silentdialogs/message_box_interception.hpp"
#include "silentdialogs/silencer.hpp"
#include "transport/plugin_kind.hpp"
#include "vst2/vst2_loader.hpp"
#include "vst2/vst2_probe.hpp"

namespace ostrevane {
namespace {

void reportProbeEvent(const std::string& message) { logLine("probe: " + message); }

// A crash inside the loader (a plug-in's DllMain) counts as no module.
HMODULE loadGuarded(const std::wstring& path) {
    HMODULE module = nullptr;
    LoadFault fault;
    DWORD error = 0;
    // If the load crashes, the assignment is never reached and module keeps its initial null.
    guardedCall(fault, [&] { module = loadPluginLibrary(path, error); });
    return module;
}

int probeVst2File(const std::wstring& dosPath) {
    HMODULE module = loadGuarded(dosPath);
    if (module == nullptr) return kProbeUnusable;
    const vst2::EntryProc entry = findVst2EntryPoint(module);
    return entry != nullptr ? probeVst2(entry) : kProbeUnusable;
}

}  // namespace

int probeForeign(const std::wstring& dosPath) {
    switch (pluginKindOf(dosPath)) {
    case PluginKind::vst2: return kProbeNotVst2Path;
    case PluginKind::vst3: return kProbeUnusable;  // VST3 is not hosted by this build yet
    case PluginKind::clap: {
        HMODULE module = loadGuarded(dosPath);
        return module != nullptr ? probeClap(module, wideToUtf8(dosPath)) : kProbeUnusable;
    }
    }
    return kProbeUnusable;
}

int runProbe(const std::wstring& path) {
    // Set before any plug-in code runs, so that a failed load or a crash does not leave the
    // process waiting on a system error box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    int code = kProbeUnusable;
    {
        // Lives until the inner scope ends, so it covers both probe attempts and is destroyed
        // before the result is logged.
        silentdialogs::Silencer silencer(true, reportProbeEvent);
        const int redirected = silentdialogs::interceptMessageBoxes(reportProbeEvent);
        logLine("probe: message boxes answered silently (" + std::to_string(redirected) + " entry points)");
        silencer.start();

        // Only a leading '/' marks a Unix path; "C:\x.dll" goes on unchanged.
        const std::wstring dosPath = path.starts_with(L'/') ? unixToDosPath(wideToUtf8(path)) : path;
        code = probeForeign(dosPath);
        if (code == kProbeNotVst2Path) code = probeVst2File(dosPath);
    }
    logLine("probe: " + wideToUtf8(path) + " -> " + std::to_string(code));
    return code;
}

}  // namespace ostrevane
