// Output ports of a plug-in that the bridge cannot carry to the host (the
// shared block has 16 output channels): the bridge names them in its log when
// it loads the plug-in. Pure logic over the log's messages.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ostrevane::cli {

// The note for the user, or nothing when every output is heard.
std::optional<std::string> unheardOutputsNote(const std::vector<std::string>& messages);

}  // namespace ostrevane::cli
