// Which plug-in standard a path names, by its extension. Pure; any thread.
#pragma once

#include <string_view>

namespace ostrevane {

enum class PluginKind { vst2, vst3, clap };

// Trailing '/' and '\' are ignored, so a bundle directory named with a final
// separator counts by its extension; ".vst3" and ".clap" match regardless of
// ASCII case; anything else is VST2.
PluginKind pluginKindOf(std::wstring_view path);

}  // namespace ostrevane
