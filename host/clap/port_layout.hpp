// How a plug-in's audio channels appear as CLAP audio ports, in channel
// order: the main port, further stereo ports (an odd last channel mono), and
// last a sidechain input of its own. Without buses in the description, the
// first pair is the main port.
#pragma once

#include <cstdint>
#include <vector>

namespace ostrevane::clap_wrapper {

struct AudioPort {
    std::uint32_t channels;
    bool main;
};

// `channels` in all, the first `mainChannels` the main port's (none: no main
// port), the last `sidechainChannels` a port of their own.
std::vector<AudioPort> audioPorts(std::uint32_t channels, std::uint32_t mainChannels,
                                  std::uint32_t sidechainChannels);

// The ports of the description's inputs or outputs.
std::vector<AudioPort> inputPorts(std::uint32_t inputs, std::uint32_t sidechainInputs);
std::vector<AudioPort> outputPorts(std::uint32_t outputs, std::uint32_t mainOutputs);

}  // namespace ostrevane::clap_wrapper
