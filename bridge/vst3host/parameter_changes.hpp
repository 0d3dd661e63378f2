// Parameter changes handed to the processor with each block: 64 queues of 64
// points, fixed arrays inside the owner. Audio thread only; nothing here
// allocates.
#pragma once

#include <cstdint>

#include "vst3host/host_object.hpp"

namespace ostrevane::vst3host {

inline constexpr std::int32_t kQueuePoints = 64;
inline constexpr std::int32_t kChangeQueues = 64;

class ParamValueQueue final : public EmbeddedObject<vst3::IParamValueQueue, vst3::iidIParamValueQueue> {
public:
    void reset(vst3::ParamID id) noexcept {
        id_ = id;
        count_ = 0;
    }

    vst3::ParamID OSTREVANE_VST3_CALL getParameterId() override { return id_; }
    std::int32_t OSTREVANE_VST3_CALL getPointCount() override { return count_; }
    tresult OSTREVANE_VST3_CALL getPoint(std::int32_t index, std::int32_t* sampleOffset,
                                         vst3::ParamValue* value) override;
    // Appends (no sorting, no merging); kOutOfMemory with 64 points.
    tresult OSTREVANE_VST3_CALL addPoint(std::int32_t sampleOffset, vst3::ParamValue value,
                                         std::int32_t* index) override;

private:
    struct Point {
        std::int32_t offset;
        double value;
    };
    vst3::ParamID id_ = 0;
    std::int32_t count_ = 0;
    Point points_[kQueuePoints]{};
};

class ParameterChanges final : public EmbeddedObject<vst3::IParameterChanges, vst3::iidIParameterChanges> {
public:
    void clear() noexcept { count_ = 0; }
    // The host's way in: the point goes to the queue of `id`; dropped when
    // that queue is full or 64 other parameters are in use.
    void add(vst3::ParamID id, std::int32_t offset, double value) noexcept;

    std::int32_t OSTREVANE_VST3_CALL getParameterCount() override { return count_; }
    vst3::IParamValueQueue* OSTREVANE_VST3_CALL getParameterData(std::int32_t index) override;
    // The queue in use for the id, else a fresh one; null when all 64 are used.
    vst3::IParamValueQueue* OSTREVANE_VST3_CALL addParameterData(const vst3::ParamID* id,
                                                                 std::int32_t* index) override;

private:
    ParamValueQueue* queueFor(vst3::ParamID id, std::int32_t* index) noexcept;

    std::int32_t count_ = 0;
    ParamValueQueue queues_[kChangeQueues];
};

}  // namespace ostrevane::vst3host
