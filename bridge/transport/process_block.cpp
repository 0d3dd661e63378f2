#include "transport/process_block.hpp"

#include "core/log.hpp"
#include "crashguard/crash_guard.hpp"
#include "transport/block_buffers.hpp"
#include "vst2/vst2_process.hpp"

namespace ostrevane {
namespace {

using protocol::BlockHeader;
using protocol::BlockSlot;

std::int32_t orFour(std::int32_t value) { return value != 0 ? value : 4; }

// Marks the plug-in busy unless the command thread holds the pause, in which
// case the block is answered with silence. Each side publishes its own flag
// with a full barrier before reading the other's, so a block and a
// reconfiguration never both proceed.
template <class Plugin>
bool enterBlock(Plugin& plugin, BlockSlot* slot, std::uint32_t frames) {
    plugin.inProcess.exchange(1);
    if (!plugin.pauseRequested.load()) return true;
    plugin.inProcess.store(0);
    zeroOutputs(slot, frames);
    return false;
}

template <class Plugin, class Work>
void insideBlock(Plugin& plugin, BlockSlot* slot, Work&& work) {
    const std::uint32_t frames = clampedFrames(slot);
    if (!enterBlock(plugin, slot, frames)) return;
    zeroOutputs(slot, frames);
    work(frames);
    plugin.inProcess.store(0);
}

}  // namespace

bool processBlock(HostedPlugin& plugin, BlockHeader* header, BlockSlot* slot,
                  std::uint32_t& exceptionCode) noexcept {
    LoadFault fault;
    const bool completed = guardedCall(fault, [&] {
        if (ForeignPlugin* foreign = plugin.foreign.get()) {
            insideBlock(*foreign, slot, [&](std::uint32_t) {
                foreign->timeSigNumerator = orFour(header->timeSigNumerator);
                foreign->timeSigDenominator = orFour(header->timeSigDenominator);
                foreign->process(header, slot);
            });
        } else {
            insideBlock(plugin, slot, [&](std::uint32_t frames) { processVst2Block(plugin, header, slot, frames); });
        }
    });
    if (completed) return true;
    exceptionCode = fault.code;
    logLine("process fault: " + describeFault(fault));
    return false;
}

}  // namespace ostrevane
