#include "bridge_faults.hpp"

namespace ostrevane::cli {

namespace {

std::optional<std::string> lastAfter(const std::vector<std::string>& messages, const std::string& prefix) {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
        if (it->starts_with(prefix)) return it->substr(prefix.size());
    return std::nullopt;
}

}  // namespace

std::optional<std::string> loadFaultOf(const std::vector<std::string>& messages, std::uint32_t id) {
    return commandFaultOf(messages, "LOAD", id);
}

std::optional<std::string> processFaultOf(const std::vector<std::string>& messages) {
    return lastAfter(messages, "process fault: ");
}

std::optional<std::string> commandFaultOf(const std::vector<std::string>& messages, const std::string& command,
                                          std::uint32_t id) {
    return lastAfter(messages, command + " id=" + std::to_string(id) + " FAULTED ");
}

std::optional<std::string> loadFailureOf(const std::vector<std::string>& messages) {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        const std::string& m = *it;
        bool loader = m.starts_with("load: ") || m.starts_with("vst3 load: ") || m.starts_with("clap load: ");
        // "load: LoadLibrary <path>" announces the attempt; SUCCESS is no reason.
        bool announcement = m.starts_with("load: LoadLibrary ") && !m.starts_with("load: LoadLibrary FAILED");
        if (!loader || announcement || m.starts_with("load: SUCCESS"))
            continue;
        return m;
    }
    return std::nullopt;
}

}  // namespace ostrevane::cli
