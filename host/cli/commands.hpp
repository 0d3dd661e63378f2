// The two subcommands. Each returns the process exit code and throws CliError
// for anything the user has to hear about.
#pragma once

#include "options.hpp"

namespace ostrevane::cli {

int runInfo(const InfoOptions& options);
int runRender(const RenderOptions& options);

}  // namespace ostrevane::cli
