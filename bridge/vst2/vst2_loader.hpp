// Loading a VST2 library: entry point, effect, start-up dispatcher calls and
// the first publication of latency and ports.
#pragma once

#include <cstdint>
#include <string>

#include "vst2/vst2_plugin.hpp"

namespace ostrevane {

// The first of the exports "VSTPluginMain", "main" and "MAIN"; null for none.
vst2::EntryProc findVst2EntryPoint(HMODULE module);

// Command thread, inside the caller's crash guard. Logs why it fails. After a
// failure past LoadLibrary the library stays loaded (it is never released for
// an instance that did not load).
bool loadVst2(Vst2Plugin& plugin, const std::wstring& path, std::uint32_t sampleRate,
              std::uint32_t maxBlock, protocol::SharedBlock* shared);

}  // namespace ostrevane
