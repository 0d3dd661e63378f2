// Helpers for the VST3 end-to-end tests: fixture bundles, their journals (one
// line per life-cycle call the fixture received) and the probe's read-back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "vst2_support.hpp"

namespace vst3e2e {

using namespace vst2e2e;

inline std::filesystem::path bundle(const std::string& name) {
    return e2e::pluginDir() / "vst3" / (name + ".vst3");
}

// Unlike the VST2 config(), this defaults to 48000 Hz and blocks of 1024, and the path is that of
// a bundle.
inline ostrevane::InstanceConfig bundleConfig(std::uint32_t id, const std::string& name, std::uint32_t rate = 48000,
                                        std::uint32_t block = 1024) {
    ostrevane::InstanceConfig c;
    c.id = id;
    c.pluginPath = bundle(name).string();
    c.sampleRate = rate;
    c.maxBlock = block;
    return c;
}

// The fixture's journal lines so far.
inline std::vector<std::string> journal(ostrevane::Bridge& bridge, const std::string& name) {
    std::vector<std::string> lines;
    // The file is read afresh on each call. One that does not exist yet reads as empty text and
    // gives no lines, so a test can take the size as a mark and later look at what was added.
    std::istringstream in(readText(bridge.tempDir() / (name + ".txt")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The whole line has to match; a line that merely contains the text does not count.
inline bool journalHas(ostrevane::Bridge& bridge, const std::string& name, const std::string& line) {
    const auto lines = journal(bridge, name);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The journal lines that start with `prefix`, in order.
inline std::vector<std::string> journalLines(ostrevane::Bridge& bridge, const std::string& name,
                                             const std::string& prefix) {
    std::vector<std::string> picked;
    for (const std::string& line : journal(bridge, name))
        if (line.rfind(prefix, 0) == 0) picked.push_back(line);
    return picked;
}

// The record's fourth field is always 0 and the offset comes fifth: midi(0x90, 60, 100, 32) gives
// {0x90, 60, 100, 0, 32}.
inline ostrevane::protocol::MidiEventRecord midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                                 std::int32_t offset = 0) {
    return ostrevane::protocol::MidiEventRecord{status, data1, data2, 0, offset};
}

// What the event probe spelled out on its two main channels.
struct ProbeEvent {
    int type;
    int pitch;
    float velocity;
    int offset;
};

struct ProbeQueue {
    std::uint32_t id;
    std::vector<std::pair<int, float>> points;
};

// `eventCount` is the number the probe reported; `events` may hold fewer when the block was too
// short for all of them.
struct ProbeReading {
    int eventCount = 0;
    std::vector<ProbeEvent> events;
    float tempo = 0, projectTimeMusic = 0, barPosition = 0, projectTimeSamples = 0;
    std::uint32_t state = 0;
    int numerator = 0, denominator = 0;
    float sampleRate = 0;
    std::vector<ProbeQueue> queues;
};

inline ProbeReading readProbe(const Channels& out) {
    ProbeReading r;
    const std::vector<float>& left = out[0];
    const std::vector<float>& right = out[1];
    r.eventCount = static_cast<int>(left[0]);
    // Event i takes the four samples from 1 + 4 * i on, and is read only if its last one lies
    // inside the block. With 16 frames, events 0 to 2 end at 4, 8 and 12, while event 3 would need
    // sample 16 and is left out.
    for (int i = 0; i < r.eventCount && 4 + 4 * i < static_cast<int>(left.size()); ++i)
        r.events.push_back({static_cast<int>(left[1 + 4 * i]), static_cast<int>(left[2 + 4 * i]), left[3 + 4 * i],
                            static_cast<int>(left[4 + 4 * i])});
    r.tempo = right[0];
    r.projectTimeMusic = right[1];
    r.barPosition = right[2];
    r.projectTimeSamples = right[3];
    r.state = static_cast<std::uint32_t>(right[4]);
    r.numerator = static_cast<int>(right[5]);
    r.denominator = static_cast<int>(right[6]);
    r.sampleRate = right[7];
    const int queues = static_cast<int>(right[8]);
    // Queues vary in length, so `at` walks through them: id, point count, then offset and value
    // pairs. A first queue with two points fills samples 9 to 14 and the next starts at 15. The
    // block must be long enough for all queues, as this walk has no bounds check.
    std::size_t at = 9;
    for (int q = 0; q < queues; ++q) {
        ProbeQueue queue{static_cast<std::uint32_t>(right[at]), {}};
        const int points = static_cast<int>(right[at + 1]);
        at += 2;
        for (int p = 0; p < points; ++p, at += 2)
            queue.points.emplace_back(static_cast<int>(right[at]), right[at + 1]);
        r.queues.push_back(queue);
    }
    return r;
}

// Waits up to the log wait for a condition that the bridge's idle tick makes true.
template <class Condition>
bool eventually(Condition condition) {
    // The condition is tried before the clock, so one that already holds returns at once, even
    // after a late wake-up. It may run many times and must tolerate that.
    const auto deadline = std::chrono::steady_clock::now() + e2e::kLogWait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

}  // namespace vst3e2e
