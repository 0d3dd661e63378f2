// One instance of a synced Windows plug-in in the process's shared bridge, as
// every wrapper format drives it: blocks of any length handed over in parts
// the bridge takes, silence where the bridge cannot answer, said once on
// standard error, parameters both ways, state and the editor.
//
// process() and queueParameter() belong to the host's audio thread: they
// allocate nothing, take no lock and never wait longer than a block's period.
// Everything else belongs to the host's main thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <ostrevane/bridge.hpp>
#include <ostrevane/instance.hpp>

#include "position_follower.hpp"
#include "wrapper_description.hpp"

namespace ostrevane::wrapping {

// The largest block the bridge takes.
inline constexpr std::uint32_t kBridgeBlock = 2048;
// The MIDI events of one block, as a slot takes them.
inline constexpr std::size_t kMaxEventsPerBlock = 256;

struct AudioBlock {
    std::uint32_t frames = 0;
    std::span<const float* const> inputs;  // a null channel reads as silence
    std::span<float* const> outputs;       // a null channel is not written
    // In frame order. Their offsets are moved to the start of each part.
    std::span<protocol::MidiEventRecord> events;
};

// A parameter the plug-in moved itself (in its editor, say).
struct EditedParameter {
    std::size_t index;  // into the description's parameters
    double value;
};

struct WrapperChanges {
    InstanceChanges instance;  // as Instance::pollChanges gave them
    std::vector<EditedParameter> edited;
};

class WrappedInstance {
public:
    // Starts (or joins) the bridge and loads the plug-in, which is told that
    // blocks hold `maxBlock` frames at most (kBridgeBlock when larger).
    // Throws Error.
    WrappedInstance(WrapperDescription description, double sampleRate, std::uint32_t maxBlock);
    ~WrappedInstance();
    WrappedInstance(const WrappedInstance&) = delete;
    WrappedInstance& operator=(const WrappedInstance&) = delete;

    const WrapperDescription& description() const noexcept { return description_; }
    std::uint32_t maxBlock() const noexcept { return maxBlock_; }
    Instance& instance() noexcept { return *instance_; }

    // ---- audio thread ----
    // The transport of each part comes from `position`, which the caller
    // moves on after the block.
    void process(const AudioBlock& block, const PositionFollower& position) noexcept;
    // For the next block; false when the bridge's ring is full.
    bool queueParameter(std::uint32_t id, double value, std::int32_t frameOffset = 0) noexcept {
        return instance_->queueParameter(id, value, frameOffset);
    }
    std::int32_t latency() const noexcept { return instance_->latency(); }
    // The bridge ended or the plug-in crashed: every block is silent from now on.
    bool silent() const noexcept { return silent_; }

    // ---- main thread ----
    // A new rate for the plug-in and for the periods blocks may take; not
    // while process() runs.
    void setSampleRate(double hz);
    std::vector<std::uint8_t> saveState() { return instance_->saveState(); }
    void loadState(std::span<const std::uint8_t> state) { instance_->loadState(state); }

    // Embeds the plug-in's editor into the X11 window `parent`, sized to the
    // editor by the library or left to the host. Throws Error.
    EditorEmbedding& showEditor(std::uint64_t parent, bool resizeParent);
    // A failure is said on standard error: the host has nothing to do about it.
    void hideEditor() noexcept;
    EditorEmbedding* editor() noexcept { return instance_->editor(); }

    // What changed since the last call, with the parameters whose values the
    // plug-in moved compared with what the last call reported.
    WrapperChanges takeChanges();

    // A message on standard error naming the plug-in: what happened and what
    // the host hears because of it.
    void report(const char* what, const char* consequence) const noexcept;

private:
    void silence(std::span<float* const> outputs, std::uint32_t from, std::uint32_t frames) noexcept;

    WrapperDescription description_;
    double sampleRate_;
    std::uint32_t maxBlock_;
    std::shared_ptr<Bridge> bridge_;  // outlives the instance
    std::unique_ptr<Instance> instance_;
    std::vector<double> reportedValues_;  // main thread: the values takeChanges last saw
    std::vector<float> zeros_;    // stands in for a missing input channel
    std::vector<float> discard_;  // and this for a missing output channel
    bool silent_ = false;
    bool reportedLate_ = false;  // a late block has been reported: later ones are not
};

}  // namespace ostrevane::wrapping
