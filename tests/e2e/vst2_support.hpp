// Helpers shared by the VST2 end-to-end tests: fixture paths, one block in and
// all sixteen output channels out, raw commands, and LOADs whose outcome is
// read from the shared block rather than from Instance's exceptions.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support.hpp"

namespace vst2e2e {

using namespace std::chrono_literals;
using Channels = std::vector<std::vector<float>>;

inline std::string fixture(const std::string& name) { return (e2e::pluginDir() / (name + ".dll")).string(); }

inline ostrevane::InstanceConfig config(std::uint32_t id, const std::string& name, std::uint32_t rate = 44100,
                                        std::uint32_t block = 2048) {
    ostrevane::InstanceConfig c;
    c.id = id;
    c.pluginPath = fixture(name);
    c.sampleRate = rate;
    c.maxBlock = block;
    return c;
}

template <class T>
T acquire(T& field) {
    return std::atomic_ref<T>(field).load(std::memory_order_acquire);
}

struct Block {
    explicit Block(std::uint32_t frames, Channels inputs = {},
                   std::vector<ostrevane::protocol::MidiEventRecord> events = {})
        : frames(frames), inputs(std::move(inputs)), events(std::move(events)) {}

    std::uint32_t frames;
    Channels inputs;
    std::vector<ostrevane::protocol::MidiEventRecord> events;
    ostrevane::Transport transport;
};

// Processes one block and returns all 16 output channels, `frames` values each.
inline Channels run(ostrevane::Instance& instance, const Block& block) {
    std::vector<const float*> inputs;
    for (const auto& channel : block.inputs) inputs.push_back(channel.data());
    ostrevane::BlockInput in;
    in.frames = block.frames;
    in.transport = block.transport;
    in.events = block.events;
    in.inputs = inputs;
    const std::uint64_t n = instance.submit(in);
    instance.wait(n);
    Channels out(ostrevane::protocol::kOutputChannels);
    for (std::uint32_t c = 0; c < out.size(); ++c) {
        const float* channel = instance.output(n, c);
        out[c].assign(channel, channel + block.frames);
    }
    return out;
}

inline std::vector<float> constant(std::uint32_t frames, float value) { return std::vector<float>(frames, value); }

// Sends "WORD id", waits for `serial` to move and returns the status.
inline std::uint32_t command(ostrevane::Bridge& bridge, std::uint32_t id, const std::string& word,
                             std::uint32_t& serial, std::uint32_t& status, const std::string& args = "") {
    const std::uint32_t before = acquire(serial);
    bridge.send(word + " " + std::to_string(id) + args);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (acquire(serial) == before) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << word << " got no answer";
            return 99;
        }
        std::this_thread::sleep_for(1ms);
    }
    return acquire(status);
}

// A LOAD through raw objects, so that failed and faulted instances can be
// looked at: waits until `state` is set and returns it (0 on timeout).
struct RawInstance {
    RawInstance(ostrevane::Bridge& bridge, std::uint32_t id, const std::string& path, std::uint32_t rate = 44100,
                std::uint32_t block = 2048)
        : bridge(bridge), id(id), objects(bridge.hostPid(), id) {
        bridge.send("LOAD " + std::to_string(id) + " " + std::to_string(rate) + " " + std::to_string(block) + " " +
                    path);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while ((state = acquire(header().state)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
    }
    ~RawInstance() {
        try {
            bridge.send("UNLOAD " + std::to_string(id));
            bridge.log().waitForText("UNLOAD id=" + std::to_string(id), e2e::kLogWait);
        } catch (...) {
        }
    }
    ostrevane::protocol::BlockHeader& header() { return objects.block()->header; }

    ostrevane::Bridge& bridge;
    std::uint32_t id;
    ostrevane::InstanceObjects objects;
    std::uint32_t state = 0;
};

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of the life-cycle journal fixture for instance number `n`.
inline std::vector<std::string> journal(ostrevane::Bridge& bridge, int n) {
    std::vector<std::string> lines;
    std::istringstream in(readText(bridge.tempDir() / "lifecycle_journal.txt"));
    const std::string prefix = std::to_string(n) + " ";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    return lines;
}

// Waits for a message equal to `text` written after the log offset `mark`.
inline bool waitForMessageAfter(const ostrevane::Bridge& bridge, std::uintmax_t mark, const std::string& text,
                                std::size_t count = 1) {
    const auto deadline = std::chrono::steady_clock::now() + e2e::kLogWait;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto messages = bridge.log().messagesFrom(mark);
        if (static_cast<std::size_t>(std::count(messages.begin(), messages.end(), text)) >= count) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

inline bool hasMessage(const ostrevane::Bridge& bridge, const std::string& text) {
    return bridge.log().waitForText(text, e2e::kLogWait).has_value();
}

}  // namespace vst2e2e
