// Where a synced wrapper's description lives and how it names its core: all
// a wrapper's stub reads, without the library.
#pragma once

namespace ostrevane::wrapping {

inline constexpr const char* kDescriptionFile = "ostrevane.conf";
// The line "<format>-core <absolute path>" names the core library.
inline constexpr const char* kCoreKeySuffix = "-core";

}  // namespace ostrevane::wrapping
