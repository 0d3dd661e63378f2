// The prefix the library is installed in, as the installation recorded it.
#pragma once

namespace ostrevane::detail {

const char* installPrefix();

}  // namespace ostrevane::detail
