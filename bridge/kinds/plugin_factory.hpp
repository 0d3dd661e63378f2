// Making the plug-in of one instance: the implementation of HostedPlugin for
// the kind its path names, loaded under a crash guard. The one place, with
// the probe's dispatch, that knows every kind. Command thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "crashguard/crash_guard.hpp"
#include "hosted/hosted_plugin.hpp"
#include "ostrevane/protocol/block.hpp"

namespace ostrevane {

// `path` is the LOAD command's path, Unix or DOS form, with a TAB and a
// plug-in id after it when the host chose one. Sets `plugin` to the new
// plug-in, loaded or not, and loads it under one crash guard; false after a
// logged failure or a crash (then fault.valid is set).
bool loadPlugin(std::unique_ptr<HostedPlugin>& plugin, const std::wstring& path, std::uint32_t sampleRate,
                std::uint32_t maxBlock, protocol::SharedBlock* shared, LoadFault& fault);

}  // namespace ostrevane
