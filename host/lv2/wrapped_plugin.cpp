#include "wrapped_plugin.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

namespace ostrevane::lv2 {
namespace {

constexpr std::size_t kBridgeInputs = 4;      // input channels a slot holds
// A wait below this is lost in the scheduling of a busy machine: offline
// hosts that run one frame at a time would otherwise get silence.
constexpr auto kShortestWait = std::chrono::milliseconds(10);

std::chrono::milliseconds periodOf(std::uint32_t frames, double sampleRate) {
    const auto period = std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(1000.0 * frames / sampleRate)));
    return std::max(period, kShortestWait);
}

WineSetup wineOf(const BundleDescription& d) {
    WineSetup wine;
    wine.wine64 = d.wine64;
    wine.prefix = d.prefix;
    wine.bridgeDir = d.bridgeDir;
    wine.arch = d.arch;
    return wine;
}

}  // namespace

WrappedPlugin::WrappedPlugin(BundleDescription description, double sampleRate, std::uint32_t maxBlock)
    : description_(std::move(description)),
      sampleRate_(sampleRate),
      maxBlock_(std::clamp<std::uint32_t>(maxBlock, 1, kBridgeBlock)),
      position_(sampleRate),
      bridge_(sharedBridge(wineOf(description_))),
      ports_(description_.portCount(), nullptr),
      sentValues_(description_.parameters.size(), NAN),
      shownValues_(description_.parameters.size()),
      readOnlyValues_(description_.parameters.size()),
      zeros_(kBridgeBlock, 0.0f),
      discard_(kBridgeBlock, 0.0f) {
    InstanceConfig config;
    config.id = nextInstanceId();
    config.pluginPath = description_.pluginPath.string();
    if (!description_.pluginId.empty()) config.pluginPath += "\t" + description_.pluginId;
    config.sampleRate = static_cast<std::uint32_t>(std::lround(sampleRate));
    config.maxBlock = maxBlock_;
    instance_ = bridge_->load(config);
    for (std::size_t k = 0; k < shownValues_.size(); ++k) {
        shownValues_[k] = static_cast<float>(description_.parameters[k].value);
        readOnlyValues_[k].store(shownValues_[k], std::memory_order_relaxed);
    }
}

WrappedPlugin::~WrappedPlugin() = default;

void WrappedPlugin::connect(std::uint32_t port, void* data) noexcept {
    if (port < ports_.size()) ports_[port] = data;
}

void WrappedPlugin::sendChangedParameters() noexcept {
    const std::uint32_t first = description_.firstControlPort();
    for (std::size_t k = 0; k < sentValues_.size(); ++k) {
        if (isReadOnly(description_.parameters[k])) continue;
        const auto* value = static_cast<const float*>(ports_[first + k]);
        if (value == nullptr || *value == sentValues_[k]) continue;
        if (instance_->queueParameter(description_.parameters[k].id, *value)) sentValues_[k] = *value;
    }
}

void WrappedPlugin::writeReadOnlyParameters() noexcept {
    const std::uint32_t first = description_.firstControlPort();
    for (std::size_t k = 0; k < readOnlyValues_.size(); ++k) {
        if (!isReadOnly(description_.parameters[k])) continue;
        if (auto* value = static_cast<float*>(ports_[first + k]))
            *value = readOnlyValues_[k].load(std::memory_order_relaxed);
    }
}

void WrappedPlugin::silence(std::uint32_t from, std::uint32_t frames) noexcept {
    for (std::uint32_t c = 0; c < description_.outputs; ++c) {
        if (auto* out = static_cast<float*>(ports_[description_.inputs + c])) std::fill_n(out + from, frames, 0.0f);
    }
}

void WrappedPlugin::report(const char* what, const char* consequence) const noexcept {
    std::fprintf(stderr, "ostrevane: %s (%s): %s; %s\n", description_.name.c_str(), description_.pluginPath.c_str(),
                 what, consequence);
}

void WrappedPlugin::run(std::uint32_t frames) noexcept {
    if (auto* latency = static_cast<float*>(ports_[description_.latencyPort()]))
        *latency = static_cast<float>(instance_->latency());
    writeReadOnlyParameters();
    if (silent_) {
        silence(0, frames);
        position_.advance(frames);
        eventCount_ = 0;
        return;
    }
    sendChangedParameters();
    instance_->setTimeSignature(position_.timeSigNumerator(), position_.timeSigDenominator());
    std::array<const float*, kBridgeInputs> inputs{};
    std::array<float*, 64> outputs{};
    const std::uint32_t inputCount = std::min<std::uint32_t>(description_.inputs, kBridgeInputs);
    const std::uint32_t outputCount = std::min<std::uint32_t>(description_.outputs, outputs.size());
    std::size_t nextEvent = 0;
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t chunk = std::min(frames - done, maxBlock_);
        for (std::uint32_t c = 0; c < inputCount; ++c) {
            const auto* in = static_cast<const float*>(ports_[c]);
            inputs[c] = in ? in + done : zeros_.data();
        }
        for (std::uint32_t c = 0; c < outputCount; ++c) {
            auto* out = static_cast<float*>(ports_[description_.inputs + c]);
            outputs[c] = out ? out + done : discard_.data();
        }
        // The events of this chunk, moved to its start.
        const std::size_t firstEvent = nextEvent;
        while (nextEvent < eventCount_ && static_cast<std::uint32_t>(events_[nextEvent].frameOffset) < done + chunk) {
            events_[nextEvent].frameOffset -= static_cast<std::int32_t>(done);
            ++nextEvent;
        }
        BlockInput block;
        block.frames = chunk;
        block.transport = position_.at(done);
        block.inputs = std::span<const float* const>(inputs.data(), inputCount);
        block.events = std::span<const protocol::MidiEventRecord>(events_.data() + firstEvent, nextEvent - firstEvent);
        const BlockOutcome outcome =
            instance_->tryProcess(block, std::span<float* const>(outputs.data(), outputCount), periodOf(chunk, sampleRate_));
        if (outcome == BlockOutcome::late) {
            // The block still finishes later; the next ones queue behind it.
            silence(done, chunk);
            if (!reportedLate_) report("the bridge did not answer within the block's period", "such blocks are silent");
            reportedLate_ = true;
        } else if (outcome != BlockOutcome::done) {
            silence(done, frames - done);
            silent_ = true;
            // Said once: a silent plug-in hands the bridge no more blocks.
            report(outcome == BlockOutcome::faulted ? "the plug-in crashed" : "the bridge ended",
                   "it now outputs silence");
            break;
        }
        done += chunk;
    }
    position_.advance(frames);
    eventCount_ = 0;
}

std::vector<std::uint8_t> WrappedPlugin::saveState() { return instance_->saveState(); }

// The restored state holds the plug-in's parameters: a control port that
// still shows its old value must not overwrite them on the next run, only a
// later move of it. Hosts never restore while run() runs.
void WrappedPlugin::loadState(std::span<const std::uint8_t> state) {
    instance_->loadState(state);
    const std::uint32_t first = description_.firstControlPort();
    for (std::size_t k = 0; k < sentValues_.size(); ++k) {
        if (const auto* value = static_cast<const float*>(ports_[first + k])) sentValues_[k] = *value;
    }
}

EditorEmbedding& WrappedPlugin::showEditor(std::uint64_t parent, bool resizeParent) {
    EmbedOptions options;
    options.resizeParent = resizeParent;
    return instance_->showEditor(parent, options);
}

void WrappedPlugin::hideEditor() noexcept {
    try {
        instance_->hideEditor();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ostrevane: %s: closing the editor failed: %s\n", description_.name.c_str(), e.what());
    }
}

std::vector<WrappedPlugin::PortValue> WrappedPlugin::takeEditedParameters() {
    if (!instance_->pollChanges().parametersEdited) return {};
    const std::vector<ParameterInfo> now = instance_->parameters();
    std::vector<PortValue> moved;
    for (std::size_t k = 0; k < shownValues_.size(); ++k) {
        const auto found = std::find_if(now.begin(), now.end(),
                                        [&](const ParameterInfo& p) { return p.id == description_.parameters[k].id; });
        if (found == now.end() || static_cast<float>(found->value) == shownValues_[k]) continue;
        shownValues_[k] = static_cast<float>(found->value);
        if (isReadOnly(description_.parameters[k])) {
            readOnlyValues_[k].store(shownValues_[k], std::memory_order_relaxed);
            continue;  // an output port: the host does not write it
        }
        moved.push_back({description_.firstControlPort() + static_cast<std::uint32_t>(k), shownValues_[k]});
    }
    return moved;
}

}  // namespace ostrevane::lv2
