// The files of a synced bundle and the libraries they name, shared by the
// tool that writes bundles, the wrapper's core and the stub in every bundle.
#pragma once

#include <description_file.hpp>

namespace ostrevane::lv2 {

using wrapping::kDescriptionFile;
inline constexpr const char* kFormat = "lv2";
inline constexpr const char* kWrapperLibrary = "ostrevane_lv2.so";
inline constexpr const char* kCoreLibrary = "libostrevane_lv2_core.so";
// What the core exports for the stub: the descriptors of a bundle's plug-in
// and of its UI, given the bundle's folder.
inline constexpr const char* kPluginDescriptorSymbol = "ostrevane_lv2_plugin_descriptor";
inline constexpr const char* kUiDescriptorSymbol = "ostrevane_lv2_ui_descriptor";

}  // namespace ostrevane::lv2
