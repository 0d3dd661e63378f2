// The plug-in's parameters as the description lists them. Values go both
// ways: the host's to the plug-in with the block (or a flush), the plug-in's
// own moves to the host as gestures around a value.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <ostrevane/protocol/parameter_flags.hpp>

#include "clap_events.hpp"
#include "clap_plugin.hpp"
#include "plugin_extensions.hpp"

namespace ostrevane::clap_wrapper {
namespace {

std::uint32_t clapFlags(const ParameterInfo& parameter) {
    std::uint32_t flags = 0;
    if (isReadOnly(parameter)) flags |= clap::kParamIsReadonly;
    if (parameter.flags & protocol::kParamHidden) flags |= clap::kParamIsHidden;
    if (isAutomatable(parameter)) flags |= clap::kParamIsAutomatable;
    return flags;
}

std::uint32_t count(const clap::Plugin* plugin) { return ClapPlugin::of(plugin).parameterCount(); }

bool getInfo(const clap::Plugin* plugin, std::uint32_t index, clap::ParamInfo* info) {
    return info && ClapPlugin::of(plugin).parameterInfo(index, *info);
}

bool getValue(const clap::Plugin* plugin, clap::Id id, double* value) {
    return value && ClapPlugin::of(plugin).parameterValue(id, *value);
}

// The plug-in's own text is not known here: the number stands for itself.
bool valueToText(const clap::Plugin*, clap::Id, double value, char* text, std::uint32_t capacity) {
    if (text == nullptr || capacity == 0) return false;
    std::snprintf(text, capacity, "%.4g", value);
    return true;
}

bool textToValue(const clap::Plugin*, clap::Id, const char* text, double* value) {
    if (text == nullptr || value == nullptr) return false;
    char* end = nullptr;
    const double parsed = std::strtod(text, &end);
    if (end == text) return false;
    *value = parsed;
    return true;
}

void flush(const clap::Plugin* plugin, const clap::InputEvents* in, const clap::OutputEvents* out) {
    ClapPlugin::of(plugin).flush(in, out);
}

}  // namespace

const clap::PluginParams kParams{count, getInfo, getValue, valueToText, textToValue, flush};

std::uint32_t ClapPlugin::parameterCount() const noexcept {
    return static_cast<std::uint32_t>(description().parameters.size());
}

bool ClapPlugin::parameterInfo(std::uint32_t index, clap::ParamInfo& info) const noexcept {
    if (index >= parameterCount()) return false;
    const ParameterInfo& parameter = description().parameters[index];
    info = {};
    info.id = parameter.id;
    info.flags = clapFlags(parameter);
    std::snprintf(info.name, sizeof info.name, "%s", parameter.name.c_str());
    info.minValue = parameter.min;
    info.maxValue = parameter.max;
    info.defaultValue = parameter.value;
    return true;
}

bool ClapPlugin::parameterValue(clap::Id id, double& value) const noexcept {
    const std::size_t index = parameterIndex(id);
    if (index == kNoParameter) return false;
    value = values_[index].load(std::memory_order_relaxed);
    return true;
}

std::size_t ClapPlugin::parameterIndex(clap::Id id) const noexcept {
    const auto found = std::lower_bound(parameterIds_.begin(), parameterIds_.end(), id,
                                        [](const auto& entry, clap::Id wanted) { return entry.first < wanted; });
    return found != parameterIds_.end() && found->first == id ? found->second : kNoParameter;
}

void ClapPlugin::applyParameter(clap::Id id, double value, std::uint32_t frame) noexcept {
    const std::size_t index = parameterIndex(id);
    if (index == kNoParameter || isReadOnly(description().parameters[index])) return;
    if (instance_->queueParameter(id, value, static_cast<std::int32_t>(frame)))
        values_[index].store(value, std::memory_order_relaxed);
}

// Gesture begin, value, gesture end: an edit as the host records it.
void ClapPlugin::writeEdits(const clap::OutputEvents* out) noexcept {
    if (out == nullptr || out->tryPush == nullptr) return;
    for (ParameterEdit edit; edits_.pop(edit);) {
        clap::EventParamGesture gesture{{sizeof(clap::EventParamGesture), 0, clap::kCoreEventSpaceId,
                                         clap::kEventParamGestureBegin, 0},
                                        edit.id};
        clap::EventParamValue value{};
        value.header = {sizeof(clap::EventParamValue), 0, clap::kCoreEventSpaceId, clap::kEventParamValue, 0};
        value.paramId = edit.id;
        value.noteId = -1;
        value.portIndex = -1;
        value.channel = -1;
        value.key = -1;
        value.value = edit.value;
        out->tryPush(out, &gesture.header);
        out->tryPush(out, &value.header);
        gesture.header.type = clap::kEventParamGestureEnd;
        out->tryPush(out, &gesture.header);
    }
}

// Between blocks, or without any: the host's changes wait in the plug-in's
// queue for the next block, and the plug-in's own moves go out.
void ClapPlugin::flush(const clap::InputEvents* in, const clap::OutputEvents* out) noexcept {
    if (in != nullptr && in->size != nullptr && in->get != nullptr) {
        const std::uint32_t size = in->size(in);
        for (std::uint32_t k = 0; k < size; ++k) {
            const clap::EventHeader* event = in->get(in, k);
            if (event == nullptr) continue;
            if (const auto change = parameterOf(*event)) applyParameter(change->id, change->value, 0);
        }
    }
    writeEdits(out);
}

void ClapPlugin::followEdits() {
    bool moved = false;
    for (const auto& edit : instance_->takeChanges().edited) {
        values_[edit.index].store(edit.value, std::memory_order_relaxed);
        moved = edits_.push({description().parameters[edit.index].id, edit.value}) || moved;
    }
    // The host then calls process() or flush(), whichever it can.
    if (moved && host_.params && host_.params->requestFlush)
        host_.params->requestFlush(host_.host);
}

}  // namespace ostrevane::clap_wrapper
