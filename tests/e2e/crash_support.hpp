// Helpers for the tests of crashing plug-ins: telling the crash_matrix
// fixtures where and how to crash, and a neighbour instance that keeps
// processing blocks in the same bridge and counts what became of them.
#pragma once

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "vst2_support.hpp"

namespace crashe2e {

using namespace vst2e2e;

// The crash_matrix fixtures read this when they make an instance; "none
// none" makes no crash.
inline void askForCrash(const ostrevane::Bridge& bridge, const std::string& place, const std::string& kind) {
    std::ofstream(bridge.tempDir() / "crash_matrix.txt", std::ios::trunc) << place << " " << kind << "\n";
}

// A gain instance that processes blocks one after another on a thread of its
// own, each waited for at most one wait window (Instance::wait's default),
// until stop().
class Neighbour {
public:
    Neighbour(ostrevane::Bridge& bridge, std::uint32_t id) : instance_(bridge.load(config(id, "gain"))) {
        thread_ = std::thread([this] { loop(); });
    }
    ~Neighbour() { stop(); }

    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::uint64_t sent() const { return sent_; }
    std::uint64_t completed() const { return completed_; }
    // One line per block that was late, lost or wrong.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    void loop() {
        const Channels in{constant(32, 0.5f), constant(32, 0.25f)};
        while (!stopping_ && problems_.size() < 5) {
            ++sent_;
            try {
                const Channels out = run(*instance_, Block(32, in));
                if (out[0] == in[0] && out[1] == in[1]) ++completed_;
                else problems_.push_back("block " + std::to_string(sent_) + " came back wrong");
            } catch (const std::exception& e) {
                problems_.push_back("block " + std::to_string(sent_) + ": " + e.what());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    }

    std::unique_ptr<ostrevane::Instance> instance_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> sent_{0};
    std::atomic<std::uint64_t> completed_{0};
    std::vector<std::string> problems_;
    std::thread thread_;
};

}  // namespace crashe2e
