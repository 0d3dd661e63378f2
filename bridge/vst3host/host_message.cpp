#include "vst3host/host_message.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace ostrevane::vst3host {

tresult HostAttributeList::store(const char* id, Value value) noexcept {
    if (!id) return vst3::kInvalidArgument;
    try {
        values_[id] = std::move(value);
    } catch (...) {
        return vst3::kOutOfMemory;
    }
    return vst3::kResultOk;
}

const HostAttributeList::Value* HostAttributeList::find(const char* id, Type type) const noexcept {
    if (!id) return nullptr;
    try {
        const auto entry = values_.find(id);
        if (entry == values_.end() || entry->second.type != type) return nullptr;
        return &entry->second;
    } catch (...) {
        return nullptr;
    }
}

tresult HostAttributeList::setInt(const char* id, std::int64_t value) {
    Value stored;
    stored.type = Type::integer;
    stored.integer = value;
    return store(id, std::move(stored));
}

tresult HostAttributeList::getInt(const char* id, std::int64_t* value) {
    const Value* stored = find(id, Type::integer);
    if (!stored || !value) return vst3::kResultFalse;
    *value = stored->integer;
    return vst3::kResultOk;
}

tresult HostAttributeList::setFloat(const char* id, double value) {
    Value stored;
    stored.type = Type::floating;
    stored.floating = value;
    return store(id, std::move(stored));
}

tresult HostAttributeList::getFloat(const char* id, double* value) {
    const Value* stored = find(id, Type::floating);
    if (!stored || !value) return vst3::kResultFalse;
    *value = stored->floating;
    return vst3::kResultOk;
}

tresult HostAttributeList::setString(const char* id, const vst3::char16* string) {
    if (!id) return vst3::kInvalidArgument;
    Value stored;
    stored.type = Type::string;
    std::size_t units = 0;
    if (string)
        while (string[units] != 0) ++units;
    try {
        stored.bytes.assign((units + 1) * sizeof(vst3::char16), 0);
    } catch (...) {
        return vst3::kOutOfMemory;
    }
    if (units > 0) std::memcpy(stored.bytes.data(), string, units * sizeof(vst3::char16));
    return store(id, std::move(stored));
}

tresult HostAttributeList::getString(const char* id, vst3::char16* string, std::uint32_t sizeInBytes) {
    const Value* stored = find(id, Type::string);
    if (!stored || !string) return vst3::kResultFalse;
    const std::size_t count = std::min<std::size_t>(stored->bytes.size(), sizeInBytes);
    std::memcpy(string, stored->bytes.data(), count);
    return vst3::kResultOk;
}

tresult HostAttributeList::setBinary(const char* id, const void* data, std::uint32_t sizeInBytes) {
    if (!id) return vst3::kInvalidArgument;
    if (!data && sizeInBytes > 0) return vst3::kInvalidArgument;
    Value stored;
    stored.type = Type::binary;
    try {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        stored.bytes.assign(bytes, bytes + sizeInBytes);
    } catch (...) {
        return vst3::kOutOfMemory;
    }
    return store(id, std::move(stored));
}

tresult HostAttributeList::getBinary(const char* id, const void** data, std::uint32_t* sizeInBytes) {
    const Value* stored = find(id, Type::binary);
    if (data) *data = stored ? stored->bytes.data() : nullptr;
    if (sizeInBytes) *sizeInBytes = stored ? static_cast<std::uint32_t>(stored->bytes.size()) : 0;
    return stored ? vst3::kResultOk : vst3::kResultFalse;
}

HostMessage::~HostMessage() {
    if (attributes_) attributes_->release();
}

vst3::FIDString HostMessage::getMessageID() { return id_.empty() ? nullptr : id_.c_str(); }

void HostMessage::setMessageID(vst3::FIDString id) {
    try {
        id_ = id ? id : "";
    } catch (...) {
        id_.clear();
    }
}

vst3::IAttributeList* HostMessage::getAttributes() {
    if (!attributes_) attributes_ = new (std::nothrow) HostAttributeList();
    return attributes_;
}

}  // namespace ostrevane::vst3host
