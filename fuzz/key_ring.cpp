// The key ring of the shared block with garbage counters from the host side.
#include <memory>

#include "editor/key_ring.hpp"
#include "fuzz_input.hpp"

using namespace ostrevane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto header = std::make_unique<protocol::BlockHeader>();
    fuzz::Input input(data, size);
    header->keyWrite = input.take<std::uint32_t>();
    header->keyRead = input.take<std::uint32_t>();
    while (!input.empty()) {
        const std::uint8_t op = input.take<std::uint8_t>();
        if (op < 16) {
            header->keyRead = input.take<std::uint32_t>();  // the host's counter, whatever it holds
            continue;
        }
        const std::uint32_t written = header->keyWrite;
        const std::uint32_t unread = written - header->keyRead;
        const bool stored = pushEditorKey(*header, op);
        fuzz::check(stored == (unread < protocol::kKeyRingSize));
        fuzz::check(header->keyWrite == written + (stored ? 1 : 0));
        if (stored) fuzz::check(header->keys[written % protocol::kKeyRingSize].virtualKey == op);
    }
    return 0;
}
