// Right: the factory may name every kind.
#include "vst2/plugin.hpp"
