// Wrong: the floor reaches up into the transport.
#include "transport/runtime.hpp"
