// The parameter-information line shared by VST3 and CLAP plug-ins: six
// tab-separated columns (value, name, id, minimum, maximum, flag) ended by a
// line feed, numbers as C-locale "%.9g" and "%u". Command thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace ostrevane {

// Tabs, line feeds and carriage returns in `name` become blanks.
void appendParameterLine(std::vector<char>& out, double value, std::string_view name, std::uint32_t id,
                         double minimum, double maximum, std::uint32_t flag);

}  // namespace ostrevane
