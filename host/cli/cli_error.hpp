// The one way the tool reports a failure: a sentence for the user and an exit code.
#pragma once

#include <stdexcept>
#include <string>

namespace ostrevane::cli {

enum class ExitCode : int {
    ok = 0,
    failure = 1,        // bad input, missing files, a refused state, Wine or the bridge missing
    usage = 2,          // the command line itself (CLI11 uses this code too)
    pluginCrashed = 3,  // the plug-in faulted while loading or processing
};

// Thrown anywhere below main; main prints "ostrevane: error: " + what() on one line.
class CliError : public std::runtime_error {
public:
    explicit CliError(const std::string& message, ExitCode code = ExitCode::failure)
        : std::runtime_error(message), code_(code) {}
    ExitCode code() const { return code_; }

private:
    ExitCode code_;
};

}  // namespace ostrevane::cli
