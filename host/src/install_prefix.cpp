// `cmake --install` compiles this file again with the prefix it installs to
// and puts it into the installed static library: a program linked with that
// library finds the bridges wherever it runs from, whichever prefix the
// installation chose (see host/record_install_prefix.cmake).
#include "install_prefix.hpp"

namespace ostrevane::detail {

const char* installPrefix() { return OSTREVANE_INSTALL_PREFIX; }

}  // namespace ostrevane::detail
