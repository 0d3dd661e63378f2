#include "vst2/vst2_editor.hpp"

#include <algorithm>

namespace ostrevane {

bool vst2EditorRect(vst2::AEffect* effect, std::int32_t& width, std::int32_t& height) {
    vst2::ERect* rect = nullptr;
    effect->dispatcher(effect, vst2::effEditGetRect, 0, 0, &rect, 0.0f);
    if (!rect) return false;
    width = std::max<std::int32_t>(rect->right - rect->left, 1);
    height = std::max<std::int32_t>(rect->bottom - rect->top, 1);
    return true;
}

void vst2OpenEditor(vst2::AEffect* effect, HWND window) {
    effect->dispatcher(effect, vst2::effEditOpen, 0, 0, window, 0.0f);
}

void vst2CloseEditor(vst2::AEffect* effect) {
    effect->dispatcher(effect, vst2::effEditClose, 0, 0, nullptr, 0.0f);
}

}  // namespace ostrevane
