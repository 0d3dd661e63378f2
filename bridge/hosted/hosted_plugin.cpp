/*
 * Default behaviour for plug-in kinds that do not override it: a missing window is reported ahead
 * of a missing editor, and idle latency goes through refreshLatency.
 */
#include "hosted/hosted_plugin.hpp"

#include "hosted/output_ports.hpp"

namespace ostrevane {

const char* HostedPlugin::editorRefusal(bool haveHostWindow) {
    if (!haveHostWindow) return "no window";
    if (!hasEditor()) return "plug-in has no editor";
    return nullptr;
}

void HostedPlugin::refreshLatencyOnIdle() { refreshLatency(*this); }

}  // namespace ostrevane
