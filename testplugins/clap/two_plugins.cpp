// A file holding two plug-ins: an effect first (out = in x 0.5) and an
// instrument second (0.25 on both outputs, no inputs). The effect's id is a
// prefix of neither; "ostrevane.fixture.pair.eff" is a prefix of the first.
#include "fixture.hpp"

using namespace fixture;

namespace {

class HalfEffect final : public Base {
public:
    using Base::Base;
    std::int32_t process(const Process& process) override {
        scaleMainPair(process, 0.5f);
        return kProcessContinue;
    }
};

class QuarterInstrument final : public Base {
public:
    QuarterInstrument(const Host* host, const PluginDescriptor* descriptor) : Base(host, descriptor) {
        inputs.clear();
        noteDialects = kNoteDialectClap;
        preferredDialect = kNoteDialectClap;
    }
    std::int32_t process(const Process& process) override {
        for (std::uint32_t c = 0; c < 2; ++c) fill(process.audioOutputs[0].data32[c], process.framesCount, 0.25f);
        return kProcessContinue;
    }
};

const PluginDescriptor kEffect = descriptor("ostrevane.fixture.pair.effect", "Pair Effect", kEffectFeatures);
const PluginDescriptor kInstrument =
    descriptor("ostrevane.fixture.pair.instrument", "Pair Instrument", kInstrumentFeatures);

}  // namespace

const PluginDescriptor* const fixture::kDescriptors[] = {&kEffect, &kInstrument};
const std::uint32_t fixture::kDescriptorCount = 2;
Base* fixture::create(const Host* host, const PluginDescriptor* d) {
    if (d == &kEffect) return new HalfEffect(host, d);
    return new QuarterInstrument(host, d);
}
