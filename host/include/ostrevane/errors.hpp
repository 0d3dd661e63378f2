// Exceptions of libostrevane. Every message is one sentence that names the
// thing concerned (a path, an instance id, a command) and says what to do.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ostrevane {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Something the bridge should have done did not happen in time.
class TimeoutError : public Error {
public:
    using Error::Error;
};

// The bridge process has ended: every instance in it is gone, and every later
// call on them fails at once with this error.
class BridgeExited : public Error {
public:
    using Error::Error;
};

// The plug-in of an instance crashed; the instance processes no further blocks.
class PluginFault : public Error {
public:
    PluginFault(const std::string& message, std::uint32_t faultCode)
        : Error(message), faultCode_(faultCode) {}
    // Windows exception code, 0 when the bridge did not report one.
    std::uint32_t faultCode() const noexcept { return faultCode_; }

private:
    std::uint32_t faultCode_;
};

}  // namespace ostrevane
