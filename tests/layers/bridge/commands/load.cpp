// Wrong: a command names a plug-in kind.
#include "vst2/plugin.hpp"
