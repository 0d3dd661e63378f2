/*
 * Runs the processing loop of one plug-in instance: wait for a request, drain the ring of blocks
 * in sequence order, then wait again. Block n belongs in slot n % kSlotCount and is ready once
 * that slot's sequence equals n; its completion is stored and signalled before the next one is
 * looked at. A gap in the sequence moves the loop on to the smallest pending block. A failed
 * processBlock publishes the fault and ends the loop, while clearing runtime.running ends it
 * between blocks or after a wait.
 */
#include "transport/audio_thread.hpp"

#include <windows.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "core/linux_syscalls.hpp"
#include "core/log.hpp"
#include "core/shared_fields.hpp"
#include "transport/completion_signal.hpp"
#include "transport/instance_runtime.hpp"
#include "transport/pending_blocks.hpp"
#include "transport/process_block.hpp"
#include "transport/request_watch.hpp"

namespace ostrevane {
namespace {

using protocol::kSlotCount;

constexpr int kRealtimePriority = 70;
constexpr DWORD kWaitWindowMs = 10;
constexpr ULONGLONG kYieldEveryMs = 50;
constexpr long kYieldNanoseconds = 50000;
constexpr long kSchedResetOnFork = 0x40000000;
constexpr long kSchedFifo = 1;
constexpr long kSchedRoundRobin = 2;
constexpr std::uint32_t kMxcsrFlushToZero = 1u << 15;
constexpr std::uint32_t kMxcsrDenormalsAreZero = 1u << 6;
constexpr long kFutexTimedOut = -110;  // -ETIMEDOUT

bool runsRealtime() {
    if (!linuxSyscallsAvailable()) return false;
    const long policy = sysGetScheduler();
    if (policy < 0) return false;
    // The kernel reports reset-on-fork as a flag within the policy, so FIFO can read as
    // 0x40000001; without the mask it would not match.
    const long base = policy & ~kSchedResetOnFork;
    return base == kSchedFifo || base == kSchedRoundRobin;
}

void raisePriority() {
    if (linuxSyscallsAvailable() && sysSetFifoScheduler(kRealtimePriority) == 0) return;
    // Reached when the system calls are unavailable or the realtime policy was refused.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}

// Must follow raisePriority, because realtimeState records the policy in force at this moment.
// Both ids are 0 when Linux system calls are unavailable.
void publishIdentity(protocol::BlockHeader& header) {
    const bool raw = linuxSyscallsAvailable();
    storeShared(header.bridgePid, raw ? static_cast<std::int32_t>(sysGetpid()) : 0);
    storeShared(header.audioTid, raw ? static_cast<std::int32_t>(sysGettid()) : 0);
    storeShared(header.realtimeState, runsRealtime() ? protocol::kRealtimeOn : protocol::kRealtimeOff);
}

// Returns when the host signalled, or at the latest after the wait window;
// true when a request was taken.
bool sleepForRequest(std::uint32_t& word) {
    if (takeRequest(word)) return true;
    const DWORD deadline = GetTickCount() + kWaitWindowMs;
    const bool raw = linuxSyscallsAvailable();
    for (;;) {
        // The signed difference survives the wrap of the 32-bit tick count: a deadline of 5 and a
        // present count of 0xFFFFFFFB still leave 10 ms.
        const auto remaining = static_cast<std::int32_t>(deadline - GetTickCount());
        if (remaining <= 0) return false;
        // The futex sleeps only while the word is still 0, so a request that arrives after the
        // last check is not slept through.
        if (raw) {
            // The kernel timed the remaining window exactly. The tick count
            // can lag it by a tick, and another wait for that tick would be a
            // second wake-up in the window for nothing.
            if (sysFutexWait(&word, 0, static_cast<std::uint32_t>(remaining)) == kFutexTimedOut)
                return takeRequest(word);
        } else {
            Sleep(1);
        }
        // A wait can also end without a request; the loop then waits for just the rest of the
        // window.
        if (takeRequest(word)) return true;
    }
}

void waitForRequest(std::uint32_t& word, RequestWatch& watch) {
    // The order goes from cheapest to dearest, and a later step runs only when the earlier ones
    // found no request.
    const bool requested = takeRequest(word) || watch.watch(word) || sleepForRequest(word);
    watch.waitEnded(requested);
}

// Denormals cost a plug-in far more than they are worth in audio.
void flushDenormals() {
    // The control register belongs to the thread and plug-in code may change it, so it is set
    // again after each wait. Reading it first keeps the rounding mode and exception masks.
    std::uint32_t csr = 0;
    asm volatile("stmxcsr %0" : "=m"(csr));
    csr |= kMxcsrFlushToZero | kMxcsrDenormalsAreZero;
    asm volatile("ldmxcsr %0" : : "m"(csr));
}

// Under a realtime policy, leave the CPU briefly every 50 ms of continuous
// processing so that the rest of the system is not starved.
void realtimeYield(ULONGLONG& lastYield) {
    const ULONGLONG now = GetTickCount64();
    // The first call just starts the clock.
    if (lastYield == 0) {
        lastYield = now;
    } else if (now - lastYield >= kYieldEveryMs) {
        lastYield = now;
        if (runsRealtime()) sysNanosleep(kYieldNanoseconds);
    }
}

void logResync(std::uint32_t id, std::uint64_t count, std::uint64_t expected, std::uint64_t resume) {
    // Logs resyncs 1, 2 and 3, then 100, 200 and so on, so that steady drops do not fill the log.
    if (count > 3 && count % 100 != 0) return;
    char text[160];
    std::snprintf(text, sizeof text,
                  "audio id=%u resync #%" PRIu64 ": block %" PRIu64 " was dropped by the host, resuming at %" PRIu64,
                  static_cast<unsigned>(id), count, expected, resume);
    logLine(text);
}

void reportCrash(InstanceRuntime& runtime, protocol::BlockHeader& header, std::uint32_t code) {
    // The code and the failed state are stored ahead of the signal, so that a host woken by it
    // finds the failure already published.
    storeShared(header.faultCode, code);
    storeShared(header.state, protocol::kStateFailed);
    runtime.faulted = true;
    runtime.running = false;
    signalCompletion(runtime.ipc.responseRegion);
    char text[64];
    std::snprintf(text, sizeof text, "process FAULTED id=%u 0x%08X", static_cast<unsigned>(runtime.id),
                  static_cast<unsigned>(code));
    logLine(text);
}

}  // namespace

void runAudioThread(InstanceRuntime& runtime) {
    protocol::SharedBlock& shared = *runtime.ipc.shared;
    protocol::BlockHeader& header = shared.header;
    std::uint32_t& requestWord = *runtime.ipc.requestWord;
    HostedPlugin& plugin = *runtime.plugin;

    raisePriority();
    publishIdentity(header);
    plugin.audioThreadId.store(GetCurrentThreadId(), std::memory_order_relaxed);
    // Sequences start at 1, so a slot whose sequence is 0 does not match.
    std::uint64_t expected = 1;
    std::uint64_t resyncCount = 0;
    ULONGLONG lastYield = 0;
    RequestWatch watch;
    SlotSilence silence[kSlotCount];

    while (runtime.running) {
        waitForRequest(requestWord, watch);
        // Counted after a wait that timed out as well, so progress moves on while the instance is
        // idle. The ring is looked at then too.
        incrementShared(header.progress);
        flushDenormals();

        // Teardown is also checked between blocks, so that a host that keeps
        // the ring full cannot hold it off.
        while (runtime.running) {
            protocol::BlockSlot& slot = shared.slots[expected % kSlotCount];
            if (loadShared(slot.sequence) == expected) {
                std::uint32_t code = 0;
                if (!processBlock(plugin, &header, &slot, silence[expected % kSlotCount], code)) {
                    reportCrash(runtime, header, code);
                    return;
                }
                // Stored before the signal, so that the woken host finds this block marked as
                // completed.
                storeShared(slot.completed, expected);
                signalCompletion(runtime.ipc.responseRegion);
                ++expected;
                incrementShared(header.progress);
                realtimeYield(lastYield);
                continue;
            }
            // The slot does not hold the expected block. If 7 is expected and 9 is the smallest
            // pending, 7 and 8 are given up as one resync and the loop goes on with 9.
            const std::uint64_t resume = smallestPendingSequence(shared, expected);
            if (resume <= expected) break;  // nothing pending
            ++resyncCount;
            logResync(runtime.id, resyncCount, expected, resume);
            expected = resume;
        }

        // The ring is drained here, so this work does not hold up a block already seen as pending.
        plugin.afterBlocks();
        watch.burstDone();
    }
}

}  // namespace ostrevane
