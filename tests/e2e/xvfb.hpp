// An X server of the test's own for anything that opens windows: Xvfb picks a
// free display number itself (-displayfd), so tests running side by side and
// other users of this machine never share one. Stopped by its pid.
#pragma once

#include <sys/types.h>

#include <string>

#include <ostrevane/wine.hpp>

namespace e2e {

class Xvfb {
public:
    // Throws std::runtime_error when Xvfb does not start within 10 s.
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display() const { return display_; }  // ":N"
    // DISPLAY for a child process.
    ostrevane::EnvironmentList environment() const { return {{"DISPLAY", display_}}; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace e2e
