// Typed GetProcAddress. The detour through void* keeps -Wcast-function-type
// quiet: the caller states the real type of the export.
#pragma once

#include <windows.h>

namespace ostrevane {

template <class Function>
Function procAddress(HMODULE module, const char* name) {
    if (module == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace ostrevane
