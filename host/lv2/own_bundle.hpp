// The bundle this copy of ostrevane_lv2.so was loaded from. Every synced
// bundle has its own copy, so the host loads one per plug-in URI, and each
// copy learns its plug-in from the description beside it.
#pragma once

#include <optional>

#include "bundle_description.hpp"

namespace ostrevane::lv2 {

// Empty, with a line on standard error, when the description cannot be read.
std::optional<BundleDescription> ownBundle();

}  // namespace ostrevane::lv2
