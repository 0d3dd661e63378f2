#include "gain_kernel.hpp"

#include <chrono>
#include <vector>

namespace bench {

namespace {

// Out of line, so that the loop below cannot be folded away.
[[gnu::noinline]] void gain(float** inputs, float** outputs, std::uint32_t frames, float value) {
    const float factor = 2.0f * value;
    for (int c = 0; c < 2; ++c)
        for (std::uint32_t i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i] * factor;
}

}  // namespace

double gainMicrosecondsPerBlock(std::uint32_t frames) {
    std::vector<float> in(2 * frames, 0.25f), out(2 * frames);
    float* inputs[2] = {in.data(), in.data() + frames};
    float* outputs[2] = {out.data(), out.data() + frames};
    // About 2^23 samples per size: long enough to measure, short enough to be quick.
    const std::uint32_t repeats = (1u << 22) / frames;
    for (std::uint32_t r = 0; r < repeats / 10; ++r) gain(inputs, outputs, frames, 0.5f);
    const auto start = std::chrono::steady_clock::now();
    for (std::uint32_t r = 0; r < repeats; ++r) {
        gain(inputs, outputs, frames, 0.5f);
        asm volatile("" : : "r"(outputs[0]) : "memory");
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / repeats;
}

}  // namespace bench
