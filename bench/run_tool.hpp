// Runs the `ostrevane` command-line tool as a user would, and waits for it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

enum class ToolOutput { shown, hidden };

// `overrides` ("NAME=value") are added to our environment and win over it;
// hidden output keeps the tool's lines out of the benchmark's table. Throws
// unless the tool exits with 0.
void runTool(const std::filesystem::path& tool, std::vector<std::string> args,
             const std::vector<std::string>& overrides = {}, ToolOutput output = ToolOutput::shown);

}  // namespace bench
