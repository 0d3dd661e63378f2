// The features an LV2 host hands to instantiate(), looked up by URI.
#pragma once

#include <cstring>

#include <lv2/core/lv2.h>

namespace ostrevane::lv2 {

// The data of feature `uri`; null when the host does not offer it.
inline const void* findFeature(const LV2_Feature* const* features, const char* uri) {
    for (; features && *features; ++features)
        if (std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
    return nullptr;
}

}  // namespace ostrevane::lv2
