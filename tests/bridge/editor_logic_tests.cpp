// The editor's pure logic: the key ring the hook writes and the size rule that
// resize requests of every plug-in kind go through (without a window).
#include <doctest.h>

#include <memory>

#include "editor/editor_size.hpp"
#include "editor/key_ring.hpp"
#include "vst2/vst2_plugin.hpp"

using namespace ostrevane;

TEST_CASE("the key ring keeps 64 unread keys and drops the next one") {
    auto block = std::make_unique<protocol::SharedBlock>();
    protocol::BlockHeader& header = block->header;
    header.keyWrite = 0xFFFFFFF0u;  // the counters are free-running
    header.keyRead = 0xFFFFFFF0u;
    for (int i = 0; i < 64; ++i) CHECK(pushEditorKey(header, 0x20));
    CHECK_FALSE(pushEditorKey(header, 0x41));
    CHECK(header.keyWrite == 0xFFFFFFF0u + 64);

    header.keyRead += 1;  // the host took one
    CHECK(pushEditorKey(header, 0x41));
    const auto& last = header.keys[(0xFFFFFFF0u + 64) & 63];
    CHECK(last.virtualKey == 0x41);
    CHECK(last.zero == 0);
}

TEST_CASE("a published editor size is clamped at 0 and moves the serial once") {
    auto block = std::make_unique<protocol::SharedBlock>();
    Vst2Plugin plugin;
    plugin.shared = block.get();
    recordAndPublishEditorSize(editorSlotsOf(plugin), -5, 300);
    CHECK(plugin.editorWidth == -5);  // recorded as asked
    CHECK(plugin.editorHeight == 300);
    CHECK(block->header.editorWidth == 0);
    CHECK(block->header.editorHeight == 300);
    CHECK(block->header.editorSizeSerial == 1);

    applyAndPublishEditorSize(editorSlotsOf(plugin), 640, 480);  // no window yet: only the record and the host
    CHECK(plugin.editorWidth == 640);
    CHECK(block->header.editorWidth == 640);
    CHECK(block->header.editorSizeSerial == 2);
}
