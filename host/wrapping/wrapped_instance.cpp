#include "wrapped_instance.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>

#include "shared_bridge.hpp"

namespace ostrevane::wrapping {
namespace {

constexpr std::size_t kBridgeInputs = 4;    // input channels a slot holds
constexpr std::size_t kBridgeOutputs = 64;  // output channels a wrapper hands over
// A wait below this is lost in the scheduling of a busy machine: offline
// hosts that run one frame at a time would otherwise get silence.
constexpr auto kShortestWait = std::chrono::milliseconds(10);

std::chrono::milliseconds periodOf(std::uint32_t frames, double sampleRate) {
    const auto period = std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(1000.0 * frames / sampleRate)));
    return std::max(period, kShortestWait);
}

}  // namespace

WrappedInstance::WrappedInstance(WrapperDescription description, double sampleRate, std::uint32_t maxBlock)
    : description_(std::move(description)),
      sampleRate_(sampleRate),
      maxBlock_(std::clamp<std::uint32_t>(maxBlock, 1, kBridgeBlock)),
      bridge_(sharedBridge(wineOf(description_))),
      reportedValues_(description_.parameters.size()),
      zeros_(kBridgeBlock, 0.0f),
      discard_(kBridgeBlock, 0.0f) {
    InstanceConfig config;
    config.id = nextInstanceId();
    config.pluginPath = description_.pluginPath.string();
    if (!description_.pluginId.empty()) config.pluginPath += "\t" + description_.pluginId;
    config.sampleRate = static_cast<std::uint32_t>(std::lround(sampleRate));
    config.maxBlock = maxBlock_;
    instance_ = bridge_->load(config);
    for (std::size_t k = 0; k < reportedValues_.size(); ++k) reportedValues_[k] = description_.parameters[k].value;
}

WrappedInstance::~WrappedInstance() = default;

void WrappedInstance::silence(std::span<float* const> outputs, std::uint32_t from, std::uint32_t frames) noexcept {
    for (float* out : outputs)
        if (out != nullptr) std::fill_n(out + from, frames, 0.0f);
}

void WrappedInstance::report(const char* what, const char* consequence) const noexcept {
    std::fprintf(stderr, "ostrevane: %s (%s): %s; %s\n", description_.name.c_str(), description_.pluginPath.c_str(),
                 what, consequence);
}

void WrappedInstance::process(const AudioBlock& block, const PositionFollower& position) noexcept {
    if (silent_) {
        silence(block.outputs, 0, block.frames);
        return;
    }
    instance_->setTimeSignature(position.timeSigNumerator(), position.timeSigDenominator());
    std::array<const float*, kBridgeInputs> inputs{};
    std::array<float*, kBridgeOutputs> outputs{};
    const std::size_t inputCount = std::min(block.inputs.size(), kBridgeInputs);
    const std::size_t outputCount = std::min(block.outputs.size(), kBridgeOutputs);
    std::size_t nextEvent = 0;
    for (std::uint32_t done = 0; done < block.frames;) {
        const std::uint32_t part = std::min(block.frames - done, maxBlock_);
        for (std::size_t c = 0; c < inputCount; ++c) {
            const float* in = block.inputs[c];
            inputs[c] = in ? in + done : zeros_.data();
        }
        for (std::size_t c = 0; c < outputCount; ++c) {
            float* out = block.outputs[c];
            outputs[c] = out ? out + done : discard_.data();
        }
        // The events of this part, moved to its start.
        const std::size_t firstEvent = nextEvent;
        while (nextEvent < block.events.size() &&
               static_cast<std::uint32_t>(block.events[nextEvent].frameOffset) < done + part) {
            block.events[nextEvent].frameOffset -= static_cast<std::int32_t>(done);
            ++nextEvent;
        }
        BlockInput input;
        input.frames = part;
        input.transport = position.at(done);
        input.inputs = std::span<const float* const>(inputs.data(), inputCount);
        input.events = block.events.subspan(firstEvent, nextEvent - firstEvent);
        const BlockOutcome outcome = instance_->tryProcess(
            input, std::span<float* const>(outputs.data(), outputCount), periodOf(part, sampleRate_));
        if (outcome == BlockOutcome::late) {
            // The part still finishes later; the next ones queue behind it.
            silence(block.outputs, done, part);
            if (!reportedLate_) report("the bridge did not answer within the block's period", "such blocks are silent");
            reportedLate_ = true;
        } else if (outcome != BlockOutcome::done) {
            silence(block.outputs, done, block.frames - done);
            silent_ = true;
            // Said once: a silent plug-in hands the bridge no more blocks.
            report(outcome == BlockOutcome::faulted ? "the plug-in crashed" : "the bridge ended",
                   "it now outputs silence");
            return;
        }
        done += part;
    }
}

void WrappedInstance::setSampleRate(double hz) {
    instance_->setSampleRate(hz);
    sampleRate_ = hz;
}

EditorEmbedding& WrappedInstance::showEditor(std::uint64_t parent, bool resizeParent) {
    EmbedOptions options;
    options.resizeParent = resizeParent;
    return instance_->showEditor(parent, options);
}

void WrappedInstance::hideEditor() noexcept {
    try {
        instance_->hideEditor();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ostrevane: %s: closing the editor failed: %s\n", description_.name.c_str(), e.what());
    }
}

WrapperChanges WrappedInstance::takeChanges() {
    WrapperChanges changes{instance_->pollChanges(), {}};
    if (!changes.instance.parametersEdited) return changes;
    const std::vector<ParameterInfo> now = instance_->parameters();
    for (std::size_t k = 0; k < reportedValues_.size(); ++k) {
        const auto found = std::find_if(now.begin(), now.end(),
                                        [&](const ParameterInfo& p) { return p.id == description_.parameters[k].id; });
        if (found == now.end() || found->value == reportedValues_[k]) continue;
        reportedValues_[k] = found->value;
        changes.edited.push_back({k, found->value});
    }
    return changes;
}

}  // namespace ostrevane::wrapping
