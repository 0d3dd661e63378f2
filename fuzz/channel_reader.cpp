// The command channel's ring as a host that keeps the rules or breaks them
// drives it: the input is a list of operations on the channel file.
#include <memory>
#include <string>

#include "core/channel_reader.hpp"
#include "fuzz_input.hpp"

using ostrevane::protocol::ChannelFile;
using ostrevane::protocol::kChannelRingBytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto file = std::make_unique<ChannelFile>();
    *file = ChannelFile{};
    fuzz::Input input(data, size);
    const std::uint64_t start = input.take<std::uint64_t>();
    file->writeCount = start;
    file->readCount = start;
    ostrevane::LineAssembly assembly;
    ostrevane::ReadNotes notes;
    std::string line;
    for (int step = 0; step < 64 && !input.empty(); ++step) {
        switch (input.take<std::uint8_t>() % 4) {
        case 0: {  // write as a host that keeps the rules: bytes, then the counter
            const auto bytes = input.bytes(input.take<std::uint16_t>() % 2048);
            for (std::size_t i = 0; i < bytes.size(); ++i)
                file->ring[(file->writeCount + i) % kChannelRingBytes] = bytes[i];
            file->writeCount += bytes.size();
            break;
        }
        case 1:  // a long run of one byte, for the line cap
            for (std::uint32_t i = 0; i < 40000; ++i) file->ring[(file->writeCount + i) % kChannelRingBytes] = 'L';
            file->writeCount += 40000;
            break;
        case 2:  // a bogus counter
            file->writeCount += input.take<std::int64_t>();
            break;
        default: {
            const std::uint64_t before = file->readCount;
            const bool complete = ostrevane::takeLine(*file, assembly, line, notes);
            if (complete) {
                fuzz::check(line.size() <= ostrevane::kMaxLineBytes);
                fuzz::check(line.find('\n') == std::string::npos);
            } else {
                fuzz::check(line.empty());
            }
            // Never past writeCount, never more than a ring's worth a call.
            fuzz::check(file->writeCount - file->readCount <= kChannelRingBytes);
            fuzz::check(notes.countFault || file->readCount - before <= kChannelRingBytes + ostrevane::kMaxRingRead);
            fuzz::check(assembly.pending.size() <= ostrevane::kMaxLineBytes + ostrevane::kMaxRingRead);
            break;
        }
        }
    }
    return 0;
}
