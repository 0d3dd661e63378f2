// UTF-8 <-> UTF-16 conversions (code page UTF-8 both ways).
#pragma once

#include <string>
#include <string_view>

namespace ostrevane {

std::wstring utf8ToWide(std::string_view text);
std::string wideToUtf8(std::wstring_view text);

}  // namespace ostrevane
