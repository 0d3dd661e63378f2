// Writes through a null pointer in process.
#include "fixture.hpp"

namespace {

void renderCrash(fixture::Processor&, ostrevane::vst3::ProcessData& data) {
    // Volatile keeps the compiler from dropping the store below. The index moves the address by
    // four bytes a frame: 512 frames write at offset 2048 from null.
    volatile float* nowhere = nullptr;
    nowhere[data.numSamples] = 1.0f;
}

}  // namespace

const fixture::Description& fixture::description() {
    static const Description d = [] {
        Description d;
        d.journal = "crash_process";
        d.className = "Crash Process";
        d.withController = false;
        d.render = renderCrash;
        return d;
    }();
    return d;
}
