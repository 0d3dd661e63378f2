// The name of a bridge's temporary directory (internal):
// "ostrevane-<host pid>-XXXXXX", so that one left by a dead host can be found.
#pragma once

namespace ostrevane::detail {

inline constexpr const char* kTemporaryDirectoryPrefix = "ostrevane-";

}  // namespace ostrevane::detail
