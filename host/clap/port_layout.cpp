#include "port_layout.hpp"

#include <algorithm>

namespace ostrevane::clap_wrapper {

std::vector<AudioPort> audioPorts(std::uint32_t channels, std::uint32_t mainChannels,
                                  std::uint32_t sidechainChannels) {
    std::vector<AudioPort> ports;
    const std::uint32_t sidechain = std::min(sidechainChannels, channels);
    const std::uint32_t main = std::min(mainChannels, channels - sidechain);
    if (main > 0) ports.push_back({main, true});
    for (std::uint32_t left = channels - sidechain - main; left > 0;) {
        ports.push_back({std::min<std::uint32_t>(left, 2), false});
        left -= ports.back().channels;
    }
    if (sidechain > 0) ports.push_back({sidechain, false});
    return ports;
}

std::vector<AudioPort> inputPorts(std::uint32_t inputs, std::uint32_t sidechainInputs) {
    const std::uint32_t main = sidechainInputs > 0 ? inputs - std::min(sidechainInputs, inputs) : std::min(inputs, 2u);
    return audioPorts(inputs, main, sidechainInputs);
}

std::vector<AudioPort> outputPorts(std::uint32_t outputs, std::uint32_t mainOutputs) {
    return audioPorts(outputs, mainOutputs > 0 ? mainOutputs : std::min(outputs, 2u), 0);
}

}  // namespace ostrevane::clap_wrapper
