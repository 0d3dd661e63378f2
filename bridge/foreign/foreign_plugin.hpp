// The interface through which the bridge core drives every plug-in that is not
// a VST2 plug-in (VST3, CLAP). The instance owns the object and deletes it
// through the virtual destructor.
//
// Threads: the command thread calls every operation but `process` (and the
// teardown path, after the audio thread has stopped); the instance's audio
// thread calls only `process`, inside its `inProcess` window and only while
// `pauseRequested` is 0. No lock is held around any plug-in call.
#pragma once

#include "ostrevane/protocol/block.hpp"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrevane {

class ForeignPlugin {
public:
    virtual ~ForeignPlugin() = default;

    // Opens the file and brings the plug-in to the processing state; a zero
    // rate means 44100, a zero block size 2048. An empty or unusable id picks
    // the first suitable plug-in of the file. Publishes the port layout and
    // the latency on success. false after logging the reason.
    virtual bool load(const std::wstring& path, const std::string& pluginId, std::uint32_t sampleRate,
                      std::int32_t maxBlockFrames, protocol::SharedBlock* shared) = 0;
    // Safe after a failed or partial load.
    virtual void unload() = 0;
    // Audio thread. The output channels are zeroed for the block's frames.
    virtual void process(protocol::BlockHeader* header, protocol::BlockSlot* slot) = 0;
    virtual bool hasEditor() = 0;
    // May overwrite width and height with the attached editor's size; on
    // failure the prepared editor is released.
    virtual bool attachEditor(HWND parent, std::int32_t* width, std::int32_t* height) = 0;
    // Before any window exists; the caller passes 0 x 0 and ignores the result.
    virtual bool prepareEditor(std::int32_t* width, std::int32_t* height) = 0;
    virtual void closeEditor() = 0;
    virtual void idle() = 0;  // every 16 ms
    virtual bool setSampleRate(double hz) = 0;
    virtual bool saveState(std::vector<std::uint8_t>& out) = 0;  // appends to an emptied vector
    virtual bool loadState(const std::uint8_t* data, std::size_t size) = 0;
    virtual bool parameterInfo(std::vector<char>& out) = 0;  // appends to an emptied vector
    virtual std::int32_t latencySamples() = 0;
    // inputChannels 4 with a sidechain, else 2; outputChannels 2 + 2 x extra
    // ports; the extra ports' names are appended. The core does not call it.
    virtual void describePorts(std::int32_t* inputChannels, std::int32_t* outputChannels,
                               std::vector<std::string>* portNameList) = 0;

    protocol::SharedBlock* shared = nullptr;  // null: nothing is published
    std::uint32_t sampleRate = 44100;
    std::int32_t maxBlockFrames = 2048;
    std::int32_t timeSigNumerator = 4;    // audio thread only
    std::int32_t timeSigDenominator = 4;  // audio thread only
    bool latencyDirty = true;             // the next idle tick reads the latency again
    std::int32_t reportedLatency = -1;    // last value published
    // Host-originated updates in progress; change notifications from the
    // plug-in are not passed on while it is above 0.
    std::atomic<std::int32_t> hostUpdateDepth{0};
    HWND editorWindow = nullptr;
    bool editorOpen = false;  // implies editorWindow
    std::int32_t editorWidth = 0;
    std::int32_t editorHeight = 0;
    // The pause handshake (pause.hpp): each side stores its own flag with a
    // sequentially consistent exchange before reading the other's.
    std::atomic<std::uint8_t> pauseRequested{0};  // command thread
    std::atomic<std::uint8_t> inProcess{0};       // audio thread
};

}  // namespace ostrevane
