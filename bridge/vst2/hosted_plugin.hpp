// The plug-in side of one instance: the VST2 library and effect with all
// host-side VST2 state, or, for VST3 and CLAP, the owning pointer to the
// ForeignPlugin. Its address is the effect's `user` pointer, through which the
// host callback finds the instance again.
//
// Threads: created and destroyed by the command thread; the audio thread uses
// the transport snapshot, the event storage and the handshake flags; the host
// callback may run on any thread the plug-in calls it from.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "abi/vst2.hpp"
#include "foreign/foreign_plugin.hpp"
#include "ostrevane/protocol/block.hpp"

namespace ostrevane {

inline constexpr int kVst2EventCapacity = 512;

// A VstEvents header with room for 512 event pointers instead of the two it
// declares; handed to effProcessEvents as a VstEvents.
struct Vst2EventList {
    std::int32_t numEvents;
    std::intptr_t reserved;
    vst2::VstEvent* events[kVst2EventCapacity];

    vst2::VstEvents* asVstEvents() { return reinterpret_cast<vst2::VstEvents*>(this); }
};
static_assert(offsetof(Vst2EventList, reserved) == offsetof(vst2::VstEvents, reserved));
static_assert(offsetof(Vst2EventList, events) == offsetof(vst2::VstEvents, events));

// What audioMasterGetTime is computed from: one block's transport.
struct TransportSnapshot {
    double tempo = 120.0;
    double ppqPosition = -1.0;
    double barStartPosition = 0.0;
    double samplePosition = 0.0;
    bool playing = false;
    std::int32_t timeSigNumerator = 4;
    std::int32_t timeSigDenominator = 4;
};

struct HostedPlugin {
    HostedPlugin() = default;
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    HMODULE module = nullptr;
    vst2::AEffect* effect = nullptr;
    protocol::SharedBlock* shared = nullptr;
    // True while the bridge itself calls setParameter; the plug-in's automation
    // reports in that time are not passed on to the host.
    std::atomic<bool> applyingHostChanges{false};

    // Latency publication may start on three threads at once: the audio
    // thread's idle work, the command thread after a rate change and any
    // thread of the plug-in through audioMasterIOChanged. One thread publishes
    // at a time; one that finds it busy leaves a recheck (vst2_publish.cpp).
    std::int32_t reportedLatency = -1;
    std::atomic<bool> latencyPublishing{false};
    std::atomic<bool> latencyRecheck{false};

    HWND editorWindow = nullptr;
    bool editorOpen = false;
    std::int32_t editorWidth = 0;
    std::int32_t editorHeight = 0;

    std::uint32_t sampleRate = 44100;
    std::uint32_t blockSize = 2048;

    // Pause handshake: the command thread sets pauseRequested and waits for
    // inProcess to clear; the audio thread sets inProcess before it reads
    // pauseRequested. Both use sequentially consistent exchanges so that at
    // least one side sees the other.
    std::atomic<std::uint8_t> pauseRequested{0};
    std::atomic<std::uint8_t> inProcess{0};

    // Transport of the block being processed, answered by audioMasterGetTime
    // (time_info.hpp). The audio thread writes it with transportVersion odd,
    // so that the plug-in's other threads can take a consistent copy.
    TransportSnapshot transport;
    std::atomic<std::uint32_t> transportVersion{0};
    // The instance's audio thread, 0 before it runs. Its calls get `timeInfo`
    // and see the transport change; every other thread gets a record of its own.
    std::atomic<DWORD> audioThreadId{0};
    bool lastPlaying = false;      // audio thread only
    vst2::VstTimeInfo timeInfo{};  // audio thread only
    Vst2EventList eventList{};
    std::int32_t traceCount = 0;
    vst2::VstMidiEvent midiEvents[kVst2EventCapacity]{};
    // Audio thread only: fed to plug-in inputs without a host channel, and
    // receiving outputs without one. Per instance rather than thread_local
    // (an instance has one audio thread): mingw's thread_local goes through
    // emutls, a locked lookup on every access, which showed in the round trip.
    float silence[protocol::kMaxFrames]{};
    float discard[protocol::kMaxFrames]{};

    std::unique_ptr<ForeignPlugin> foreign;
};

// The HostedPlugin whose entry point runs on this thread, null at all other
// times. Lets the host callback answer calls made before `user` is set.
HostedPlugin* loadingContext();
void setLoadingContext(HostedPlugin* plugin);

}  // namespace ostrevane
