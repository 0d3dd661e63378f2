#include "entry/probe_mode.hpp"

#include <windows.h>

#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/probe_codes.hpp"
#include "core/text.hpp"
#include "kinds/plugin_probe.hpp"
#include "silentdialogs/message_box_interception.hpp"
#include "silentdialogs/silencer.hpp"

namespace ostrevane {
namespace {

void reportProbeEvent(const std::string& message) { logLine("probe: " + message); }

}  // namespace

int runProbe(const std::wstring& path) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    int code = kProbeUnusable;
    {
        silentdialogs::Silencer silencer(true, reportProbeEvent);
        const int redirected = silentdialogs::interceptMessageBoxes(reportProbeEvent);
        logLine("probe: message boxes answered silently (" + std::to_string(redirected) + " entry points)");
        silencer.start();

        const std::wstring dosPath = path.starts_with(L'/') ? unixToDosPath(wideToUtf8(path)) : path;
        code = probePlugin(dosPath);
    }
    logLine("probe: " + wideToUtf8(path) + " -> " + std::to_string(code));
    return code;
}

}  // namespace ostrevane
