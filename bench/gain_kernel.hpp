// The fixture gain's arithmetic, natively and in-process: the cost of the
// plug-in's own work, for scale.
#pragma once

#include <cstdint>

namespace bench {

// Microseconds per stereo block of `frames` frames, averaged over many blocks.
double gainMicrosecondsPerBlock(std::uint32_t frames);

}  // namespace bench
