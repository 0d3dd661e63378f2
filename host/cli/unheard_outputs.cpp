#include "unheard_outputs.hpp"

#include <ostrevane/protocol/block.hpp>

#include <string_view>

namespace ostrevane::cli {

std::optional<std::string> unheardOutputsNote(const std::vector<std::string>& messages) {
    constexpr std::string_view kTag = "load: unheard outputs: ";
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        const std::size_t at = it->find(kTag);
        if (at == std::string::npos) continue;
        return "the plug-in's outputs past the " + std::to_string(protocol::kOutputChannels) +
               " channels the bridge carries are not heard: " + it->substr(at + kTag.size());
    }
    return std::nullopt;
}

}  // namespace ostrevane::cli
