// Guarded plug-in calls. A crash (a structured exception nobody handles) inside
// guardedCall returns false with the fault filled; the plug-in's frames are
// abandoned, not unwound. A crash outside any guard takes its normal course.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace ostrevane {

struct LoadFault {
    std::uint32_t code = 0;           // exception code
    std::uint64_t address = 0;        // exception address
    std::uint32_t accessKind = 0;     // record parameter 0 (0 read, 1 write, 8 exec)
    std::uint64_t accessAddress = 0;  // record parameter 1
    bool valid = false;
};

void summariseFault(const EXCEPTION_POINTERS* pointers, LoadFault& fault);

// "seh=0xC0000005 at Synth.dll+0x1A2B0 (read @0x0)"
std::string describeFault(const LoadFault& fault);

// Runs body() under a crash guard on the calling thread. Guards nest. Returns
// true when body returned normally, false after a crash (fault filled).
// A C++ exception that leaves body is a fault too (code 0x20474343).
template <class Body>
bool guardedCall(LoadFault& fault, Body&& body) noexcept;

}  // namespace ostrevane

#include "crashguard/crash_guard_impl.hpp"
