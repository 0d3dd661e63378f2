// Messages and attribute lists that plug-ins create through the host
// application to talk between their component and controller. Heap objects
// with an atomic count; their contents are not locked (one user at a time).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vst3host/host_object.hpp"

namespace ostrevane::vst3host {

// A null attribute id makes setters answer kInvalidArgument and getters
// kResultFalse. Setting an id replaces its earlier value and type.
class HostAttributeList final
    : public CountedObject<HostAttributeList, vst3::IAttributeList, vst3::iidIAttributeList> {
public:
    tresult OSTREVANE_VST3_CALL setInt(const char* id, std::int64_t value) override;
    tresult OSTREVANE_VST3_CALL getInt(const char* id, std::int64_t* value) override;
    tresult OSTREVANE_VST3_CALL setFloat(const char* id, double value) override;
    tresult OSTREVANE_VST3_CALL getFloat(const char* id, double* value) override;
    // Stores the UTF-16 text's bytes with its terminating zero.
    tresult OSTREVANE_VST3_CALL setString(const char* id, const vst3::char16* string) override;
    // Copies min(stored, size) bytes; a cut copy is not terminated again.
    tresult OSTREVANE_VST3_CALL getString(const char* id, vst3::char16* string, std::uint32_t sizeInBytes) override;
    tresult OSTREVANE_VST3_CALL setBinary(const char* id, const void* data, std::uint32_t sizeInBytes) override;
    // Points at the list's own copy, valid until the id is set again or the
    // list is freed.
    tresult OSTREVANE_VST3_CALL getBinary(const char* id, const void** data, std::uint32_t* sizeInBytes) override;

private:
    enum class Type { integer, floating, string, binary };
    struct Value {
        Type type = Type::integer;
        std::int64_t integer = 0;
        double floating = 0.0;
        std::vector<std::uint8_t> bytes;
    };
    tresult store(const char* id, Value value) noexcept;
    const Value* find(const char* id, Type type) const noexcept;

    std::map<std::string, Value> values_;
};

class HostMessage final : public CountedObject<HostMessage, vst3::IMessage, vst3::iidIMessage> {
public:
    HostMessage() = default;
    ~HostMessage();
    HostMessage(const HostMessage&) = delete;
    HostMessage& operator=(const HostMessage&) = delete;

    // Null while the id is empty.
    vst3::FIDString OSTREVANE_VST3_CALL getMessageID() override;
    void OSTREVANE_VST3_CALL setMessageID(vst3::FIDString id) override;
    // Created on the first call; returned without a reference of its own.
    vst3::IAttributeList* OSTREVANE_VST3_CALL getAttributes() override;

private:
    std::string id_;
    HostAttributeList* attributes_ = nullptr;
};

}  // namespace ostrevane::vst3host
