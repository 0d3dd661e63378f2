// Writes 0.5 into its stereo output and then reports an error from process,
// as a plug-in that fails half-way through a block does. Proves that such a
// block is answered as silence, not with what the plug-in left behind.
#include "fixture.hpp"

using namespace fixture;

namespace {

class ErrorAfterWriting final : public Base {
public:
    using Base::Base;
    std::int32_t process(const Process& process) override {
        for (std::uint32_t c = 0; c < 2; ++c) fill(process.audioOutputs[0].data32[c], process.framesCount, 0.5f);
        return kProcessError;
    }
};

const PluginDescriptor kDescriptor =
    descriptor("ostrevane.fixture.error-after-writing", "Error After Writing", kInstrumentFeatures);

}  // namespace

const PluginDescriptor* const fixture::kDescriptors[] = {&kDescriptor};
const std::uint32_t fixture::kDescriptorCount = 1;
Base* fixture::create(const Host* host, const PluginDescriptor* d) { return new ErrorAfterWriting(host, d); }
