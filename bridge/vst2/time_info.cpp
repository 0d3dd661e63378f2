#include "vst2/time_info.hpp"

#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace ostrevane {
namespace {

void WINAPI freeThreadRecord(void* record) { delete static_cast<vst2::VstTimeInfo*>(record); }

// A fiber-local slot rather than thread_local: mingw's thread_local goes
// through a locked lookup, and the slot's callback frees a thread's record
// when the thread ends.
DWORD threadRecordSlot() {
    static const DWORD slot = FlsAlloc(freeThreadRecord);
    return slot;
}

vst2::VstTimeInfo* callingThreadRecord() {
    const DWORD slot = threadRecordSlot();
    if (slot == FLS_OUT_OF_INDEXES) return nullptr;
    auto* record = static_cast<vst2::VstTimeInfo*>(FlsGetValue(slot));
    if (record) return record;
    record = new (std::nothrow) vst2::VstTimeInfo{};
    if (record && !FlsSetValue(slot, record)) {
        delete record;
        return nullptr;
    }
    return record;
}

// The writer (the audio thread) keeps the version odd while it writes; a copy
// taken between two equal even readings is whole.
TransportSnapshot loadTransport(const Vst2Plugin& plugin) {
    for (;;) {
        const std::uint32_t before = plugin.transportVersion.load(std::memory_order_acquire);
        if (before % 2 == 0) {
            const TransportSnapshot copy = plugin.transport;
            std::atomic_thread_fence(std::memory_order_acquire);
            if (plugin.transportVersion.load(std::memory_order_relaxed) == before) return copy;
        }
        YieldProcessor();
    }
}

}  // namespace

void fillTimeInfo(const TransportSnapshot& transport, std::uint32_t sampleRate, bool transportChanged,
                  vst2::VstTimeInfo& info) {
    const double tempo = transport.tempo > 0.0 ? transport.tempo : 120.0;
    const double rate = static_cast<double>(sampleRate);
    double ppq = 0.0;
    double barStart = 0.0;
    if (transport.ppqPosition >= 0.0) {
        ppq = transport.ppqPosition;
        barStart = transport.barStartPosition;
    } else {
        ppq = rate != 0.0 ? transport.samplePosition / rate * (tempo / 60.0) : 0.0;
        const double barLength = transport.timeSigDenominator != 0
                                     ? transport.timeSigNumerator * (4.0 / transport.timeSigDenominator)
                                     : 4.0;
        // A zero-length bar (numerator 0) has no bar start to speak of.
        barStart = barLength != 0.0 ? std::floor(ppq / barLength) * barLength : 0.0;
    }

    std::memset(&info, 0, sizeof info);
    info.samplePos = transport.samplePosition;
    info.sampleRate = rate;
    info.ppqPos = ppq;
    info.tempo = tempo;
    info.barStartPos = barStart;
    info.timeSigNumerator = transport.timeSigNumerator;
    info.timeSigDenominator = transport.timeSigDenominator;

    std::int32_t flags = vst2::kVstPpqPosValid | vst2::kVstTempoValid | vst2::kVstBarsValid |
                         vst2::kVstTimeSigValid;
    if (transport.playing) flags |= vst2::kVstTransportPlaying;
    if (transportChanged) flags |= vst2::kVstTransportChanged;
    info.flags = flags;
}

void storeTransport(Vst2Plugin& plugin, const TransportSnapshot& transport) noexcept {
    const std::uint32_t version = plugin.transportVersion.load(std::memory_order_relaxed);
    plugin.transportVersion.store(version + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    plugin.transport = transport;
    plugin.transportVersion.store(version + 2, std::memory_order_release);
}

vst2::VstTimeInfo* timeInfoForCaller(Vst2Plugin& plugin) {
    if (GetCurrentThreadId() == plugin.audioThreadId.load(std::memory_order_relaxed)) {
        const bool changed = plugin.transport.playing != plugin.lastPlaying;
        plugin.lastPlaying = plugin.transport.playing;
        fillTimeInfo(plugin.transport, plugin.sampleRate, changed, plugin.timeInfo);
        return &plugin.timeInfo;
    }
    vst2::VstTimeInfo* record = callingThreadRecord();
    if (record) fillTimeInfo(loadTransport(plugin), plugin.sampleRate, false, *record);
    return record;
}

}  // namespace ostrevane
