// The one rule by which an editor size reaches the window and the host, for
// editors of every kind: the window is resized, the size
// recorded, and the size published in the shared block (width and height
// first, clamped at 0, then the serial), so that a host that sees the serial
// move reads the new size.
//
// Thread: any. Plug-ins ask for sizes from their own threads too; the window
// follows when the command thread next pumps messages, and the recorded size
// is one aligned word per side.
#pragma once

#include <windows.h>

#include <cstdint>

#include "hosted/hosted_plugin.hpp"
#include "ostrevane/protocol/block.hpp"

namespace ostrevane {

// The editor members of a HostedPlugin.
struct EditorSlots {
    HWND& window;
    bool& open;
    std::int32_t& width;
    std::int32_t& height;
    protocol::SharedBlock* shared;
};

EditorSlots editorSlotsOf(HostedPlugin& plugin);

// Writes width and height (negative as 0) and increments editorSizeSerial.
void publishEditorSize(protocol::SharedBlock* shared, std::int32_t width, std::int32_t height);

// Resizes the window when there is one, then records and publishes the size.
// Callers decide beforehand what a size that is not positive means to them.
void applyAndPublishEditorSize(EditorSlots editor, std::int32_t width, std::int32_t height);

// Records and publishes without touching the window.
void recordAndPublishEditorSize(EditorSlots editor, std::int32_t width, std::int32_t height);

}  // namespace ostrevane
