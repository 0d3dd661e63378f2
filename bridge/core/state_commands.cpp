/*
 * Answers four host commands about an instance, each with a failure status. A handler looks the
 * instance up by id, stores the status and increments the matching serial in its shared block,
 * then logs the outcome. SETRATE, SAVESTATE and LOADSTATE share one status and serial pair, while
 * PARAMINFO has its own.
 */
#include "core/state_commands.hpp"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/log.hpp"

namespace ostrevane {
namespace {

constexpr std::uint32_t kStatusFailed = 1;

// Returns a pointer the table still owns. An unknown id and an entry holding null are treated
// alike: logged under the command's word, with nothing published, so the serials do not move.
InstanceRuntime* find(InstanceTable& table, unsigned id, const char* word) {
    const auto entry = table.find(id);
    if (entry == table.end() || !entry->second) {
        logLine(std::string(word) + " id=" + std::to_string(id) + " no such instance");
        return nullptr;
    }
    return entry->second.get();
}

// Status first, serial second: a host that sees the serial move reads the new
// status.
void publish(std::uint32_t& status, std::uint32_t& serial, std::uint32_t value) {
    std::atomic_ref(status).store(value, std::memory_order_release);
    std::atomic_ref(serial).fetch_add(1, std::memory_order_acq_rel);
}

// No plug-in is ever loaded by this build, so every operation fails.
void failControl(InstanceRuntime& instance) {
    protocol::BlockHeader& header = instance.ipc.shared->header;
    publish(header.controlStatus, header.controlSerial, kStatusFailed);
}

// Whole hertz for the log line: 44100.9 gives 44100 and 3e9 gives 2147483647.
std::int32_t truncatedHz(double hz) {
    // Written as a negated range test because comparisons with NaN are false: NaN enters the
    // branch, fails hz > 0 as well and becomes INT32_MIN.
    if (!(hz > -2147483648.0 && hz < 2147483648.0)) {
        return hz > 0 ? INT32_MAX : INT32_MIN;  // out of range (or NaN): no undefined cast
    }
    return static_cast<std::int32_t>(std::trunc(hz));
}

std::string statusTail(std::uint32_t status, std::size_t bytes) {
    return " status=" + std::to_string(status) + " (" + std::to_string(bytes) + " bytes)";
}

}  // namespace

void handleSetRate(InstanceTable& table, unsigned id, double hz) {
    InstanceRuntime* instance = find(table, id, "SETRATE");
    if (instance == nullptr) {
        return;
    }
    // The requested rate is not stored anywhere; it appears only in the log.
    failControl(*instance);
    logLine("SETRATE id=" + std::to_string(id) + " hz=" + std::to_string(truncatedHz(hz)) +
            " status=" + std::to_string(kStatusFailed));
}

void handleSaveState(InstanceTable& table, unsigned id) {
    InstanceRuntime* instance = find(table, id, "SAVESTATE");
    if (instance == nullptr) {
        return;
    }
    failControl(*instance);
    logLine("SAVESTATE id=" + std::to_string(id) + statusTail(kStatusFailed, 0));
}

void handleLoadState(InstanceTable& table, unsigned id) {
    InstanceRuntime* instance = find(table, id, "LOADSTATE");
    if (instance == nullptr) {
        return;
    }
    failControl(*instance);
    logLine("LOADSTATE id=" + std::to_string(id) + statusTail(kStatusFailed, 0));
}

void handleParamInfo(InstanceTable& table, unsigned id) {
    InstanceRuntime* instance = find(table, id, "PARAMINFO");
    if (instance == nullptr) {
        return;
    }
    protocol::BlockHeader& header = instance->ipc.shared->header;
    // A separate serial, so a host waiting on controlSerial does not take this answer for its own.
    publish(header.paramInfoStatus, header.paramInfoSerial, kStatusFailed);
    logLine("PARAMINFO id=" + std::to_string(id) + statusTail(kStatusFailed, 0));
}

}  // namespace ostrevane
