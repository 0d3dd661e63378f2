// LV2 descriptors by URI. One core library serves every synced bundle, each
// with its own URI, and a host keeps the descriptor it was given for as long
// as the library is loaded: entries are made once and never move.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace ostrevane::lv2 {

template <class Descriptor>
class DescriptorTable {
public:
    // The descriptor of `uri`: `functions` with the URI filled in.
    const Descriptor* get(const std::string& uri, const Descriptor& functions) {
        std::lock_guard lock(mutex_);
        auto& entry = entries_[uri];
        if (!entry) {
            entry = std::make_unique<Entry>();
            entry->uri = uri;
            entry->descriptor = functions;
            entry->descriptor.URI = entry->uri.c_str();
        }
        return &entry->descriptor;
    }

private:
    struct Entry {
        std::string uri;
        Descriptor descriptor{};
    };
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Entry>> entries_;
};

}  // namespace ostrevane::lv2
