/*
 * Carries an editor size to the window, the plug-in's own fields and the shared block, in that
 * order. EditorSlots lets the same functions write to whichever plug-in it was made from.
 */
#include "editor/editor_size.hpp"

#include <algorithm>

#include "core/shared_fields.hpp"
#include "editor/editor_window.hpp"

namespace ostrevane {

EditorSlots editorSlotsOf(HostedPlugin& plugin) {
    // The first four bind as references into plugin, so the slots must not outlive it.
    return {plugin.editorWindow, plugin.editorOpen, plugin.editorWidth, plugin.editorHeight, plugin.shared};
}

void publishEditorSize(protocol::SharedBlock* shared, std::int32_t width, std::int32_t height) {
    if (!shared) return;
    protocol::BlockHeader& header = shared->header;
    storeShared(header.editorWidth, std::max<std::int32_t>(width, 0));
    storeShared(header.editorHeight, std::max<std::int32_t>(height, 0));
    incrementShared(header.editorSizeSerial);
}

void recordAndPublishEditorSize(EditorSlots editor, std::int32_t width, std::int32_t height) {
    // Recorded as given: -5 stays -5 here but is published as 0.
    editor.width = width;
    editor.height = height;
    publishEditorSize(editor.shared, width, height);
}

void applyAndPublishEditorSize(EditorSlots editor, std::int32_t width, std::int32_t height) {
    if (editor.window) resizeEditorWindow(editor.window, width, height);
    recordAndPublishEditorSize(editor, width, height);
}

}  // namespace ostrevane
