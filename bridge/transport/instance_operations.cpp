#include "transport/instance_operations.hpp"

#include "foreign/pause.hpp"
#include "vst2/vst2_state.hpp"

namespace ostrevane {
namespace {

// Runs body under a crash guard; false after a crash or when body said so.
template <class Body>
bool guarded(LoadFault& fault, Body&& body) {
    bool result = false;
    const bool clean = guardedCall(fault, [&] { result = body(); });
    return clean && result;
}

// A foreign plug-in whose load failed is left as it was; only a loaded one is
// reconfigured.
ForeignPlugin* loadedForeign(InstanceRuntime& instance) {
    return instance.loaded ? instance.plugin.foreign.get() : nullptr;
}

}  // namespace

bool instanceSetSampleRate(InstanceRuntime& instance, double hz, LoadFault& fault) {
    HostedPlugin& plugin = instance.plugin;
    if (!(hz > 0.0)) return false;
    if (plugin.foreign) {
        ForeignPlugin* foreign = loadedForeign(instance);
        if (!foreign) return false;
        AudioPause pause(foreign->pauseRequested, foreign->inProcess);
        const bool done = guarded(fault, [&] { return foreign->setSampleRate(hz); });
        if (done) foreign->sampleRate = static_cast<std::uint32_t>(hz + 0.5);
        foreign->latencyDirty = true;
        return done;
    }
    if (!plugin.effect || !plugin.effect->dispatcher) return false;
    AudioPause pause(plugin.pauseRequested, plugin.inProcess);
    return guarded(fault, [&] { return vst2SetSampleRate(plugin, hz); });
}

bool instanceSaveState(InstanceRuntime& instance, std::vector<std::uint8_t>& out, LoadFault& fault) {
    out.clear();
    HostedPlugin& plugin = instance.plugin;
    if (plugin.foreign) {
        ForeignPlugin* foreign = loadedForeign(instance);
        if (!foreign) return false;
        AudioPause pause(foreign->pauseRequested, foreign->inProcess);
        return guarded(fault, [&] { return foreign->saveState(out); });
    }
    if (!plugin.effect) return false;
    AudioPause pause(plugin.pauseRequested, plugin.inProcess);
    return guarded(fault, [&] { return vst2SaveState(plugin, out); });
}

bool instanceLoadState(InstanceRuntime& instance, const std::uint8_t* data, std::size_t size,
                       LoadFault& fault) {
    HostedPlugin& plugin = instance.plugin;
    if (!data || size == 0) return false;
    if (plugin.foreign) {
        ForeignPlugin* foreign = loadedForeign(instance);
        if (!foreign) return false;
        AudioPause pause(foreign->pauseRequested, foreign->inProcess);
        ++foreign->hostUpdateDepth;
        const bool done = guarded(fault, [&] { return foreign->loadState(data, size); });
        if (fault.valid) pause.keep();  // the caller stops the instance; no block may enter first
        foreign->latencyDirty = true;
        --foreign->hostUpdateDepth;
        return done;
    }
    if (!plugin.effect) return false;
    AudioPause pause(plugin.pauseRequested, plugin.inProcess);
    const bool wasApplying = plugin.applyingHostChanges.exchange(true);
    const bool done = guarded(fault, [&] { return vst2LoadState(plugin, data, size); });
    if (fault.valid) pause.keep();  // the caller stops the instance; no block may enter first
    plugin.applyingHostChanges.store(wasApplying);
    return done;
}

bool instanceParameterInfo(InstanceRuntime& instance, std::vector<char>& out, LoadFault& fault) {
    out.clear();
    HostedPlugin& plugin = instance.plugin;
    if (plugin.foreign) {
        ForeignPlugin* foreign = loadedForeign(instance);
        if (!foreign) return false;
        return guarded(fault, [&] { return foreign->parameterInfo(out); });
    }
    if (!plugin.effect) return false;
    return guarded(fault, [&] { return vst2ParameterInfo(plugin, out); });
}

}  // namespace ostrevane
