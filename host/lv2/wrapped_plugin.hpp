// One LV2 instance of a Windows plug-in: an instance in the shared bridge,
// fed from the host's ports. run() and the position belong to the host's
// audio thread, and run() never waits longer than one block's period; the
// state calls and the editor belong to the host's main thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <ostrevane/bridge.hpp>
#include <ostrevane/instance.hpp>

#include "bundle_description.hpp"
#include "position_follower.hpp"
#include "shared_bridge.hpp"

namespace ostrevane::lv2 {

// The largest block the bridge takes.
inline constexpr std::uint32_t kBridgeBlock = 2048;
// The MIDI events of one run() call, as the slot takes them.
inline constexpr std::size_t kMaxEventsPerRun = 256;

class WrappedPlugin {
public:
    // Starts (or joins) the bridge and loads the plug-in, which is told that
    // blocks hold `maxBlock` frames at most (2048 when larger, the bridge's
    // limit). Throws Error.
    WrappedPlugin(BundleDescription description, double sampleRate, std::uint32_t maxBlock);
    ~WrappedPlugin();

    void connect(std::uint32_t port, void* data) noexcept;
    // MIDI of this run, before run(): its events in frame order.
    std::span<protocol::MidiEventRecord> eventBuffer() noexcept { return events_; }
    void setEventCount(std::size_t count) noexcept { eventCount_ = count; }
    const void* eventPort() const noexcept { return ports_[description_.eventPort()]; }
    const void* transportPort() const noexcept { return ports_[description_.transportPort()]; }
    // A time:Position from the host; it holds from the next run() on.
    void updatePosition(const PositionUpdate& update) noexcept { position_.update(update); }
    // Blocks larger than maxBlock are handed to the bridge in parts.
    void run(std::uint32_t frames) noexcept;

    std::vector<std::uint8_t> saveState();
    void loadState(std::span<const std::uint8_t> state);

    // Embeds the plug-in's editor into the X11 window `parent`, sized to the
    // editor by the wrapper or left to the host. Throws Error.
    EditorEmbedding& showEditor(std::uint64_t parent, bool resizeParent);
    void hideEditor() noexcept;
    EditorEmbedding* editor() noexcept { return instance_->editor(); }

    struct PortValue {
        std::uint32_t port;
        float value;
    };
    // The parameters the plug-in moved itself (in its editor) since the last
    // call, as values of their control ports, for the UI to hand to the host.
    std::vector<PortValue> takeEditedParameters();

private:
    void sendChangedParameters() noexcept;
    void writeReadOnlyParameters() noexcept;
    void silence(std::uint32_t from, std::uint32_t frames) noexcept;
    // A message on standard error: what happened and what the host hears
    // because of it.
    void report(const char* what, const char* consequence) const noexcept;

    BundleDescription description_;
    double sampleRate_;
    std::uint32_t maxBlock_;
    PositionFollower position_;
    std::shared_ptr<Bridge> bridge_;  // outlives the instance
    std::unique_ptr<Instance> instance_;
    std::vector<void*> ports_;
    std::vector<float> sentValues_;   // audio thread: what the ports last sent
    std::vector<float> shownValues_;  // UI thread: what the host last heard of the plug-in's own moves
    // Read-only parameters: the values run() writes to their output ports,
    // refreshed on the UI thread whenever the plug-in reports its moves.
    std::vector<std::atomic<float>> readOnlyValues_;
    std::vector<float> zeros_;    // stands in for an input port left unconnected
    std::vector<float> discard_;  // and this for an output port
    std::array<protocol::MidiEventRecord, kMaxEventsPerRun> events_{};
    std::size_t eventCount_ = 0;
    bool silent_ = false;  // the bridge or the plug-in stopped: output silence
    bool reportedLate_ = false;  // a late block has been reported: later ones are not
};

}  // namespace ostrevane::lv2
