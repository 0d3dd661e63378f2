// The component handler and the plug frame: how the edit controller and its
// view reach the bridge. They run on whatever thread the plug-in calls from
// (normally the command thread).
#include <windows.h>

#include "core/shared_fields.hpp"
#include "editor/editor_size.hpp"
#include "vst3/vst3_plugin.hpp"

namespace ostrevane {

vst3::tresult Vst3Plugin::Handler::queryInterface(const char* iid, void** obj) {
    if (!obj) return vst3::kInvalidArgument;
    if (vst3::sameUid(iid, vst3::iidIComponentHandler) || vst3::sameUid(iid, vst3::iidFUnknown))
        return vst3host::answerInterface(obj, static_cast<vst3::IComponentHandler*>(this));
    if (vst3::sameUid(iid, vst3::iidIComponentHandler2))
        return vst3host::answerInterface(obj, static_cast<vst3::IComponentHandler2*>(this));
    return vst3host::answerInterface(obj, nullptr);
}

vst3::tresult Vst3Plugin::Handler::performEdit(vst3::ParamID id, vst3::ParamValue value) {
    owner_.editRing.push({id, value, 0});
    if (owner_.hostUpdateDepth.load() <= 0 && owner_.shared) {
        protocol::BlockHeader& header = owner_.shared->header;
        storeShared(header.lastEditedParam, id + 1);
        incrementShared(header.paramEditSerial);
    }
    return vst3::kResultOk;
}

vst3::tresult Vst3Plugin::Handler::restartComponent(std::int32_t flags) {
    if (flags & vst3::kLatencyChanged) owner_.latencyDirty = true;
    if ((flags & (vst3::kReloadComponent | vst3::kParamValuesChanged)) && owner_.hostUpdateDepth.load() <= 0 &&
        owner_.shared)
        incrementShared(owner_.shared->header.paramEditSerial);
    return vst3::kResultOk;
}

vst3::tresult Vst3Plugin::Frame::resizeView(vst3::IPlugView* view, vst3::ViewRect* newSize) {
    if (!newSize) return vst3::kInvalidArgument;
    const std::int32_t width = newSize->right - newSize->left;
    const std::int32_t height = newSize->bottom - newSize->top;
    if (width > 0 && height > 0) applyAndPublishEditorSize(editorSlotsOf(owner_), width, height);
    if (view) view->onSize(newSize);
    return vst3::kResultOk;
}

}  // namespace ostrevane
