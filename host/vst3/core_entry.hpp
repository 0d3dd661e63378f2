// What the stub in every synced VST3 bundle and the core it opens agree on:
// where the bundle's description lies beside the stub, and the core's entry.
#pragma once

namespace ostrevane::vst3wrap {

// From the stub's folder (Contents/x86_64-linux).
inline constexpr char kDescriptionFromBinary[] = "../Resources/";
// IPluginFactory* (const char* descriptionFile): a new factory the caller
// owns, or null (said on standard error).
inline constexpr char kFactorySymbol[] = "ostrevane_vst3_factory";

}  // namespace ostrevane::vst3wrap
