#include "vst3host/parameter_changes.hpp"

namespace ostrevane::vst3host {

tresult ParamValueQueue::getPoint(std::int32_t index, std::int32_t* sampleOffset, vst3::ParamValue* value) {
    if (index < 0 || index >= count_) return vst3::kInvalidArgument;
    if (sampleOffset) *sampleOffset = points_[index].offset;
    if (value) *value = points_[index].value;
    return vst3::kResultOk;
}

tresult ParamValueQueue::addPoint(std::int32_t sampleOffset, vst3::ParamValue value, std::int32_t* index) {
    if (count_ >= kQueuePoints) return vst3::kOutOfMemory;
    points_[count_] = {sampleOffset, value};
    if (index) *index = count_;
    ++count_;
    return vst3::kResultOk;
}

ParamValueQueue* ParameterChanges::queueFor(vst3::ParamID id, std::int32_t* index) noexcept {
    for (std::int32_t i = 0; i < count_; ++i) {
        if (queues_[i].getParameterId() == id) {
            if (index) *index = i;
            return &queues_[i];
        }
    }
    if (count_ >= kChangeQueues) {
        if (index) *index = 0;
        return nullptr;
    }
    ParamValueQueue& queue = queues_[count_];
    queue.reset(id);
    if (index) *index = count_;
    ++count_;
    return &queue;
}

void ParameterChanges::add(vst3::ParamID id, std::int32_t offset, double value) noexcept {
    if (ParamValueQueue* queue = queueFor(id, nullptr)) queue->addPoint(offset, value, nullptr);
}

vst3::IParamValueQueue* ParameterChanges::getParameterData(std::int32_t index) {
    if (index < 0 || index >= count_) return nullptr;
    return &queues_[index];
}

vst3::IParamValueQueue* ParameterChanges::addParameterData(const vst3::ParamID* id, std::int32_t* index) {
    if (!id) return nullptr;
    return queueFor(*id, index);
}

}  // namespace ostrevane::vst3host
