// The LV2 face of the wrapper: the descriptor every synced bundle's
// ostrevane_lv2.so exports, the MIDI input read from the atom sequence, and
// the state interface that keeps the plug-in's state in the host's project.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "wrapped_plugin.hpp"

namespace {

using ostrevane::lv2::WrappedPlugin;

constexpr const char* kStateKey = "urn:ostrevane:lv2#state";

struct Handle {
    std::unique_ptr<WrappedPlugin> plugin;
    LV2_URID midiEvent = 0;
    LV2_URID chunk = 0;
    LV2_URID stateKey = 0;
};

const LV2_URID_Map* findMap(const LV2_Feature* const* features) {
    for (; features && *features; ++features)
        if (std::strcmp((*features)->URI, LV2_URID__map) == 0) return static_cast<const LV2_URID_Map*>((*features)->data);
    return nullptr;
}

// Without urid:map (lv2apply offers none) the plug-in runs without MIDI and
// without state.
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char* bundlePath, const LV2_Feature* const* features) {
    try {
        auto handle = std::make_unique<Handle>();
        handle->plugin = std::make_unique<WrappedPlugin>(ostrevane::lv2::readDescription(bundlePath), rate);
        if (const LV2_URID_Map* map = findMap(features)) {
            handle->midiEvent = map->map(map->handle, LV2_MIDI__MidiEvent);
            handle->chunk = map->map(map->handle, LV2_ATOM__Chunk);
            handle->stateKey = map->map(map->handle, kStateKey);
        }
        return handle.release();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ostrevane: cannot load the plug-in of %s: %s\n", bundlePath, e.what());
        return nullptr;
    }
}

void connectPort(LV2_Handle instance, uint32_t port, void* data) {
    static_cast<Handle*>(instance)->plugin->connect(port, data);
}

void activate(LV2_Handle) {}

// Channel messages only: the slot carries three bytes.
void readMidi(Handle& handle, uint32_t frames) {
    const auto* sequence = static_cast<const LV2_Atom_Sequence*>(handle.plugin->midiPort());
    if (sequence == nullptr || handle.midiEvent == 0) return;
    auto buffer = handle.plugin->eventBuffer();
    std::size_t count = 0;
    LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
        if (event->body.type != handle.midiEvent || event->body.size < 1 || event->body.size > 3) continue;
        if (count == buffer.size()) break;
        const auto* bytes = reinterpret_cast<const uint8_t*>(event + 1);
        if (bytes[0] < 0x80 || bytes[0] >= 0xF0) continue;
        auto& record = buffer[count++];
        record.status = bytes[0];
        record.data1 = event->body.size > 1 ? bytes[1] : 0;
        record.data2 = event->body.size > 2 ? bytes[2] : 0;
        record.reserved = 0;
        const int64_t frame = event->time.frames;
        record.frameOffset = static_cast<int32_t>(frame < 0 ? 0 : frame >= frames ? frames - 1 : frame);
    }
    handle.plugin->setEventCount(count);
}

void run(LV2_Handle instance, uint32_t frames) {
    auto& handle = *static_cast<Handle*>(instance);
    readMidi(handle, frames);
    handle.plugin->run(frames);
}

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle instance) { delete static_cast<Handle*>(instance); }

LV2_State_Status saveState(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                           const LV2_Feature* const*) {
    auto& handle = *static_cast<Handle*>(instance);
    if (handle.stateKey == 0) return LV2_STATE_ERR_NO_FEATURE;
    try {
        const auto bytes = handle.plugin->saveState();
        return store(state, handle.stateKey, bytes.data(), bytes.size(), handle.chunk,
                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ostrevane: saving the plug-in's state failed: %s\n", e.what());
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status restoreState(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                              uint32_t, const LV2_Feature* const*) {
    auto& handle = *static_cast<Handle*>(instance);
    if (handle.stateKey == 0) return LV2_STATE_ERR_NO_FEATURE;
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const void* data = retrieve(state, handle.stateKey, &size, &type, &flags);
    if (data == nullptr) return LV2_STATE_ERR_NO_PROPERTY;
    if (type != handle.chunk) return LV2_STATE_ERR_BAD_TYPE;
    try {
        handle.plugin->loadState({static_cast<const std::uint8_t*>(data), size});
        return LV2_STATE_SUCCESS;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ostrevane: restoring the plug-in's state failed: %s\n", e.what());
        return LV2_STATE_ERR_UNKNOWN;
    }
}

const void* extensionData(const char* uri) {
    static const LV2_State_Interface state{saveState, restoreState};
    return std::strcmp(uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

// The bundle this copy of the library was loaded from: every synced bundle
// has its own copy, so the host loads one per plug-in URI.
std::string ownUri() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&instantiate), &info) == 0 || info.dli_fname == nullptr) return {};
    try {
        return ostrevane::lv2::readDescription(std::filesystem::path(info.dli_fname).parent_path()).uri;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ostrevane: %s\n", e.what());
        return {};
    }
}

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    static const std::string uri = ownUri();
    static const LV2_Descriptor descriptor{uri.c_str(), instantiate, connectPort, activate,
                                           run,         deactivate,  cleanup,     extensionData};
    return index == 0 && !uri.empty() ? &descriptor : nullptr;
}
