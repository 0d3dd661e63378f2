#include "transport/runtime.hpp"
