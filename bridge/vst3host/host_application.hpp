// The host context given to `initialize` of a plug-in's component and
// controller, and the interface-support object reached through it. Both live
// inside their Vst3Plugin. Any thread.
#pragma once

#include "vst3host/host_object.hpp"

namespace ostrevane::vst3host {

// Answers kResultTrue for the plug-in interfaces this host uses.
class PlugInterfaceSupport final
    : public EmbeddedObject<vst3::IPlugInterfaceSupport, vst3::iidIPlugInterfaceSupport> {
public:
    tresult OSTREVANE_VST3_CALL isPlugInterfaceSupported(const char* iid) override;
};

class HostApplication final : public EmbeddedObject<vst3::IHostApplication, vst3::iidIHostApplication> {
public:
    explicit HostApplication(PlugInterfaceSupport& support) : support_(support) {}

    // IPlugInterfaceSupport answers with the support object next to it.
    tresult OSTREVANE_VST3_CALL queryInterface(const char* iid, void** obj) override;
    tresult OSTREVANE_VST3_CALL getName(vst3::char16* name) override;
    // Messages and attribute lists (class id = interface id), each with a
    // count of 1 for the caller.
    tresult OSTREVANE_VST3_CALL createInstance(char* cid, char* iid, void** obj) override;

private:
    PlugInterfaceSupport& support_;
};

}  // namespace ostrevane::vst3host
