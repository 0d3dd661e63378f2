// How a plug-in's audio channels appear as CLAP audio ports: the first pair
// is the main port, the rest follow as further stereo ports, an odd last
// channel as a mono port. The ports take the channels in order.
#pragma once

#include <cstdint>
#include <vector>

namespace ostrevane::clap_wrapper {

// The channel count of each port; none for no channels.
std::vector<std::uint32_t> audioPorts(std::uint32_t channels);

}  // namespace ostrevane::clap_wrapper
