// Reading a bridge's log: the single "OstrevaneVST2Host_wine_*.log" in the
// temporary directory the bridge was given. Messages are returned without the
// "OstrevaneVST2Child: " prefix.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrevane {

class BridgeLog {
public:
    explicit BridgeLog(std::filesystem::path tempDir) : dir_(std::move(tempDir)) {}

    // Empty until the bridge wrote its first line.
    std::optional<std::filesystem::path> file() const;
    std::vector<std::string> messages() const;
    // The log's size in bytes now, and the messages written after such a mark.
    std::uintmax_t size() const;
    std::vector<std::string> messagesFrom(std::uintmax_t offset) const;
    bool contains(std::string_view text) const;

    // The first message for which `match` holds, waiting up to `timeout`.
    std::optional<std::string> waitFor(const std::function<bool(const std::string&)>& match,
                                       std::chrono::milliseconds timeout) const;
    // The first message that contains `text`.
    std::optional<std::string> waitForText(std::string_view text,
                                           std::chrono::milliseconds timeout) const;

private:
    std::filesystem::path dir_;
};

// Splits a log file's content into messages (prefix removed where present).
std::vector<std::string> splitLogMessages(std::string_view content);

}  // namespace ostrevane
