// The folder of a VST3 bundle that holds the library for this bridge's
// architecture: "Contents/" + the name below.
#pragma once

namespace ostrevane {

// "x86-win" in the 32-bit bridge, "x86_64-win" in the 64-bit bridge.
const wchar_t* vst3BinaryFolder() noexcept;

}  // namespace ostrevane
