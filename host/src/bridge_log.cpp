/*
 * Reads the bridge's log back as messages, one per finished line and without the line prefix.
 * Nothing is cached: each query looks for the file again and reads it anew, so the log may appear
 * or grow between calls. The waiting functions build on this by polling until a message matches or
 * time runs out.
 */
#include <ostrevane/bridge_log.hpp>

#include <fstream>
#include <sstream>
#include <thread>

#include <ostrevane/protocol/names.hpp>

namespace ostrevane {

std::vector<std::string> splitLogMessages(std::string_view content) {
    const std::string_view prefix = protocol::kLogLinePrefix;
    std::vector<std::string> out;
    while (!content.empty()) {
        const auto nl = content.find('\n');
        // The rest is left out until its line break arrives: "one\ntw" gives just "one", and a
        // later read gives "two" whole.
        if (nl == std::string_view::npos) break;  // a line still being written
        std::string_view line = content.substr(0, nl);
        content.remove_prefix(nl + 1);
        if (line.starts_with(prefix)) line.remove_prefix(prefix.size());
        out.emplace_back(line);
    }
    return out;
}

std::optional<std::filesystem::path> BridgeLog::file() const {
    std::error_code ec;
    // With the error code, a directory that cannot be opened yields an empty range, and so no
    // file, instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
        const auto name = entry.path().filename().string();
        if (name.starts_with(protocol::kLogFilePrefix) && name.ends_with(".log")) return entry.path();
    }
    return std::nullopt;
}

std::vector<std::string> BridgeLog::messages() const { return messagesFrom(0); }

std::uintmax_t BridgeLog::size() const {
    const auto path = file();
    std::error_code ec;
    const auto n = path ? std::filesystem::file_size(*path, ec) : 0;
    // A failed file_size() returns the largest possible number, so the error is checked and
    // reported as 0, like a missing file.
    return ec ? 0 : n;
}

// The offset is in bytes and should fall on the start of a line, or the first message is a
// fragment. For "one\ntwo\n", offset 4 gives "two"; an offset at or past the end gives nothing.
std::vector<std::string> BridgeLog::messagesFrom(std::uintmax_t offset) const {
    const auto path = file();
    if (!path) return {};
    std::ifstream in(*path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::stringstream content;
    content << in.rdbuf();
    return splitLogMessages(content.str());
}

bool BridgeLog::contains(std::string_view text) const {
    for (const auto& m : messages())
        if (m.find(text) != std::string::npos) return true;
    return false;
}

std::optional<std::string> BridgeLog::waitFor(const std::function<bool(const std::string&)>& match,
                                              std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Each round starts from the top of the log, so a message written before the call matches
        // too. The search comes before the deadline check, so even a zero timeout looks once.
        for (const auto& m : messages())
            if (match(m)) return m;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::optional<std::string> BridgeLog::waitForText(std::string_view text,
                                                  std::chrono::milliseconds timeout) const {
    return waitFor([text](const std::string& m) { return m.find(text) != std::string::npos; }, timeout);
}

}  // namespace ostrevane
