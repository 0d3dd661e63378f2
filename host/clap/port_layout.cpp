#include "port_layout.hpp"

#include <algorithm>

namespace ostrevane::clap_wrapper {

std::vector<std::uint32_t> audioPorts(std::uint32_t channels) {
    std::vector<std::uint32_t> ports;
    for (std::uint32_t left = channels; left > 0;) {
        ports.push_back(std::min<std::uint32_t>(left, 2));
        left -= ports.back();
    }
    return ports;
}

}  // namespace ostrevane::clap_wrapper
