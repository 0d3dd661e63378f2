// The parameter-information line that VST3 and CLAP plug-ins share:
// value, name, id, minimum, maximum and the flag bits of
// ostrevane/protocol/parameter_flags.hpp, tab separated. Command thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace ostrevane {

struct ParameterLine {
    double value = 0.0;
    std::string_view name;  // tabs, line feeds and carriage returns become blanks
    std::uint32_t id = 0;
    double minimum = 0.0;
    double maximum = 1.0;
    std::uint32_t flags = 0;
};

// Appends "%.9g\t" (at most 63 bytes), the name, then
// "\t%u\t%.9g\t%.9g\t%u\n" (at most 95 bytes), in the C locale whatever
// locale a plug-in has set.
void appendParameterLine(std::vector<char>& out, const ParameterLine& line);

}  // namespace ostrevane
