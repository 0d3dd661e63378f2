#include "vst3host/host_application.hpp"

#include <new>

#include "vst3host/host_message.hpp"

namespace ostrevane::vst3host {

tresult PlugInterfaceSupport::isPlugInterfaceSupported(const char* iid) {
    static const vst3::Uid* const supported[] = {
        &vst3::iidIComponent,    &vst3::iidIAudioProcessor, &vst3::iidIEditController,
        &vst3::iidIEditController2, &vst3::iidIConnectionPoint, &vst3::iidIUnitInfo,
        &vst3::iidIMidiMapping,  &vst3::iidIProcessContextRequirements,
    };
    for (const vst3::Uid* id : supported)
        if (vst3::sameUid(iid, *id)) return vst3::kResultTrue;
    return vst3::kResultFalse;
}

tresult HostApplication::queryInterface(const char* iid, void** obj) {
    if (obj && vst3::sameUid(iid, vst3::iidIPlugInterfaceSupport))
        return answerInterface(obj, static_cast<vst3::IPlugInterfaceSupport*>(&support_));
    return EmbeddedObject::queryInterface(iid, obj);
}

tresult HostApplication::getName(vst3::char16* name) {
    if (!name) return vst3::kInvalidArgument;
    const char16_t text[] = u"Ostrevane";
    for (std::size_t i = 0; i < sizeof text / sizeof text[0]; ++i) name[i] = text[i];
    return vst3::kResultOk;
}

tresult HostApplication::createInstance(char* cid, char* iid, void** obj) {
    if (!obj) return vst3::kInvalidArgument;
    *obj = nullptr;
    if (vst3::sameUid(cid, vst3::iidIMessage) && vst3::sameUid(iid, vst3::iidIMessage)) {
        *obj = static_cast<vst3::IMessage*>(new (std::nothrow) HostMessage());
    } else if (vst3::sameUid(cid, vst3::iidIAttributeList) && vst3::sameUid(iid, vst3::iidIAttributeList)) {
        *obj = static_cast<vst3::IAttributeList*>(new (std::nothrow) HostAttributeList());
    }
    return *obj ? vst3::kResultOk : vst3::kResultFalse;
}

}  // namespace ostrevane::vst3host
