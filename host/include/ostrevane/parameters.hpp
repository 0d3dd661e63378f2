// Parameter descriptions as the bridge writes them for PARAMINFO.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrevane {

struct ParameterInfo {
    // VST2: the parameter index; VST3 and CLAP: the parameter identifier.
    std::uint32_t id = 0;
    std::string name;
    double value = 0.0;  // current value, normalised for VST2
    double min = 0.0;
    double max = 1.0;
    std::uint32_t flags = 0;  // VST3/CLAP flag column; 0 for VST2
};

// Parses a parameter file: VST2 lines "value\tname" (the id is the line's
// index) or VST3/CLAP lines "value\tname\tid\tmin\tmax\tflag". Throws Error
// naming the line for anything else.
std::vector<ParameterInfo> parseParameterList(std::string_view text);

}  // namespace ostrevane
