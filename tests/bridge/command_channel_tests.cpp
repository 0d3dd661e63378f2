/*
 * Tests the reading end of the command channel on two levels. The first tests call takeLine on a
 * ChannelFile in ordinary memory, where bytes go from the ring into the pending text and leave as
 * lines, while writeCount and readCount only count up in normal use. The later ones open shared
 * files by name through CommandChannel and check the handshake, the closing flag and how long
 * opening keeps trying.
 */
#include <doctest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "core/command_channel.hpp"
#include "shm_test_file.hpp"

using namespace ostrevane;
using protocol::ChannelFile;

namespace {

// Stands in for the host: bytes first, then writeCount.
struct FakeChannel {
    std::unique_ptr<ChannelFile> file = std::make_unique<ChannelFile>();
    // Kept between calls to take, because an unfinished line has to survive until its remaining
    // bytes arrive.
    LineAssembly assembly;
    ReadNotes notes;

    // Equal counters mean an empty ring, so a test can begin at any position, such as just before
    // a wrap.
    explicit FakeChannel(std::uint64_t start = 0) {
        file->writeCount = start;
        file->readCount = start;
    }

    // Does not check for free room: unread bytes plus the new ones must fit the ring, or unread
    // data is overwritten.
    void write(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            file->ring[(file->writeCount + i) % protocol::kChannelRingBytes] = static_cast<std::uint8_t>(bytes[i]);
        }
        file->writeCount += bytes.size();
    }

    std::optional<std::string> take() {
        std::string line;
        // A failed take must leave the line empty. The optional keeps "no line yet" apart from an
        // empty line, which is a valid result.
        if (!takeLine(*file, assembly, line, notes)) {
            CHECK(line.empty());
            return std::nullopt;
        }
        return line;
    }
};

}  // namespace

TEST_CASE("lines of one burst come out one at a time, in order") {
    FakeChannel channel;
    channel.write("HIDE 1\nHIDE 2\n");
    CHECK(channel.take() == "HIDE 1");
    CHECK(channel.take() == "HIDE 2");
    CHECK_FALSE(channel.take());
    // Two lines of 7 bytes, line feeds included.
    CHECK(channel.file->readCount == 14);
}

TEST_CASE("a line split across writes is returned once complete") {
    FakeChannel channel;
    channel.write("LOAD 1 44100");
    CHECK_FALSE(channel.take());
    CHECK_FALSE(channel.take());  // several polls later, still nothing
    CHECK(channel.assembly.pending == "LOAD 1 44100");
    channel.write(" 512 /x.dll\nHI");
    CHECK(channel.take() == "LOAD 1 44100 512 /x.dll");
    CHECK_FALSE(channel.take());
    CHECK(channel.assembly.pending == "HI");
}

TEST_CASE("only one carriage return before the line feed is dropped") {
    FakeChannel channel;
    // The double carriage return loses one and keeps the other as part of the line. The last two
    // line ends each yield an empty line.
    channel.write("HIDE 1\r\nLOAD 2 0 0 /p\r\r\n\r\n\n");
    CHECK(channel.take() == "HIDE 1");
    CHECK(channel.take() == "LOAD 2 0 0 /p\r");
    CHECK(channel.take() == "");
    CHECK(channel.take() == "");
}

TEST_CASE("a ring read takes at most 4096 bytes") {
    FakeChannel channel;
    // The one read that finds "a" also brings in 4094 of the x's, since 2 + 4094 = 4096.
    channel.write("a\n" + std::string(6000, 'x'));
    CHECK(channel.take() == "a");
    CHECK(channel.file->readCount == kMaxRingRead);  // the rest stays in the ring
}

TEST_CASE("lines longer than a read, and than the ring, are assembled in pending") {
    FakeChannel channel;
    const std::string longLine = "LOAD 1 0 0 /" + std::string(10000, 'p');
    channel.write(longLine + "\n");
    // The line has 10013 bytes with its line feed, so a single take has to go through three reads
    // of up to 4096.
    CHECK(channel.take() == longLine);

    // Longer than the whole ring: the host writes it in pieces as the reader frees space.
    const std::string huge(150000, 'h');
    // Each take must empty the ring although it returns no line; otherwise the next 50000 bytes
    // would overrun unread ones.
    for (std::size_t at = 0; at < huge.size(); at += 50000) {
        channel.write(huge.substr(at, 50000));
        CHECK_FALSE(channel.take());
    }
    channel.write("\n");
    CHECK(channel.take() == huge);
}

TEST_CASE("reading wraps around the ring and across 2^32 of the counters") {
    // 0xFFFFFFF8 is 8 bytes before both the ring's end and the low word's wrap.
    FakeChannel channel(0xFFFFFFF8ull);
    // 13 bytes: "SAVESTAT" fills the last 8 places of the ring and "E 77" with its line feed
    // continues at the start.
    channel.write("SAVESTATE 77\n");
    CHECK(channel.take() == "SAVESTATE 77");
    CHECK(channel.file->readCount == 0xFFFFFFF8ull + 13);
}

// A bogus writeCount once made one read drain up to 4 GiB into pending, or
// replay stale ring contents as commands.
TEST_CASE("a writeCount out of range of readCount skips to it and drops the partial line") {
    struct Case {
        std::string name;
        std::uint64_t writeCount;
    };
    const std::uint64_t start = 1000;
    const std::uint64_t read = start + 14;  // after "UNLOAD 5\nHIDE "
    // One byte more than the ring is the smallest impossible lead. A writeCount 10 behind gives an
    // unsigned difference of 2^64 - 10, which is beyond the ring as well.
    const Case cases[] = {
        {"three rings ahead", read + 3ull * protocol::kChannelRingBytes},
        {"4 GiB ahead", read + 0xFFFFFFFFull},
        {"one byte more than the ring", read + protocol::kChannelRingBytes + 1},
        {"behind readCount", read - 10},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        FakeChannel channel(start);
        channel.write("UNLOAD 5\nHIDE ");
        CHECK(channel.take() == "UNLOAD 5");
        CHECK(channel.take() == std::nullopt);  // "HIDE " waits in pending
        REQUIRE(channel.file->readCount == read);
        channel.file->writeCount = c.writeCount;
        CHECK(channel.take() == std::nullopt);
        CHECK(channel.file->readCount == c.writeCount);
        // If "HIDE " were kept, the next command would come out as "HIDE HIDE 2".
        CHECK(channel.assembly.pending.empty());
        CHECK(channel.notes.countFault);
        CHECK(channel.notes.faultWriteCount == c.writeCount);
        CHECK(channel.notes.faultReadCount == read);
        channel.write("HIDE 2\n");  // the host goes on from there
        CHECK(channel.take() == "HIDE 2");
        channel.file->writeCount += 5 * protocol::kChannelRingBytes;
        // Clearing the notes shows that the memory of an earlier fault is held elsewhere: the
        // second jump is still skipped but not reported again.
        channel.notes = ReadNotes{};
        CHECK(channel.take() == std::nullopt);
        CHECK_FALSE(channel.notes.countFault);  // worth one log line per channel
    }
}

TEST_CASE("a writeCount exactly one ring ahead is read") {
    FakeChannel channel;
    // The tail is 8 bytes, so the text fills the ring exactly: the largest lead that is still
    // valid.
    const std::string fill = std::string(protocol::kChannelRingBytes - 8, 'x') + "\nHIDE 3\n";
    channel.write(fill);
    CHECK(channel.take() == std::string(protocol::kChannelRingBytes - 8, 'x'));
    CHECK(channel.take() == "HIDE 3");
}

TEST_CASE("a line longer than the cap is dropped up to its end, without growing pending") {
    FakeChannel channel;
    // Written as a host would, a piece at a time as the reader frees room.
    const auto writeLong = [&](std::size_t length) {
        for (std::size_t at = 0; at < length; at += 40000) {
            channel.write(std::string(std::min<std::size_t>(40000, length - at), 'L'));
            CHECK(channel.take() == std::nullopt);
            // Pending may pass the cap by at most one read, however long the line grows.
            CHECK(channel.assembly.pending.size() <= kMaxLineBytes + kMaxRingRead);
        }
    };
    // One byte over the cap. "tail" still belongs to that line and is dropped with it; reading
    // resumes after its line feed.
    writeLong(kMaxLineBytes + 1);
    channel.write("tail\nHIDE 4\n");
    CHECK(channel.take() == "HIDE 4");
    // Counted once per line, not once per read that discards part of it.
    CHECK(channel.notes.longLinesDropped == 1);

    writeLong(kMaxLineBytes);  // at the cap: still a line
    channel.write("\n");
    const auto line = channel.take();
    REQUIRE(line.has_value());
    CHECK(line->size() == kMaxLineBytes);
}

TEST_CASE("CommandChannel opens a host-made file and marks it attached when announced") {
    const testing::ShmTestFile file("/ostrevane_test_channel");
    REQUIRE(file.create(protocol::kChannelFileBytes, "OBRG"));
    CommandChannel channel(0);
    REQUIRE(channel.open(file.objectName()));
    // Byte 8 of the file is the attached flag. Opening alone leaves it at 0, and announce sets it.
    CHECK(file.readAll()[8] == 0);  // not before the loop takes commands
    channel.announce();
    CHECK(file.readAll()[8] == 1);  // attached

    CHECK_FALSE(channel.hostGone());  // host pid 0: only hostClosed counts
    std::string line;
    CHECK_FALSE(channel.readLine(line));
    channel.close();
}

TEST_CASE("CommandChannel sees hostClosed") {
    const testing::ShmTestFile file("/ostrevane_test_closed");
    std::string head = "OBRG";
    // Four bytes of magic and eight zeros bring the next field to offset 12, or 0x0C. The lengths
    // are given explicitly because the text contains null characters.
    head += std::string(8, '\0');
    head += std::string("\x01\0\0\0", 4);  // hostClosed at 0x0C
    REQUIRE(file.create(protocol::kChannelFileBytes, head));
    CommandChannel channel(0);
    REQUIRE(channel.open(file.objectName()));
    CHECK(channel.hostGone());
}

TEST_CASE("CommandChannel rejects a wrong magic at once") {
    const testing::ShmTestFile file("/ostrevane_test_magic");
    REQUIRE(file.create(protocol::kChannelFileBytes, "OBRX"));
    CommandChannel channel(0);
    // A wrong magic is final, unlike a missing file, so open must not spend time retrying.
    const auto start = GetTickCount64();
    CHECK_FALSE(channel.open(file.objectName()));
    CHECK(GetTickCount64() - start < 1000);  // no two seconds of retries
}

TEST_CASE("CommandChannel waits for a file the host creates late") {
    const testing::ShmTestFile file("/ostrevane_test_late");
    // 500 ms falls well inside the two seconds that open keeps trying, so the file appears while
    // open is waiting.
    std::thread host([&] {
        Sleep(500);
        file.create(protocol::kChannelFileBytes, "OBRG");
    });
    CommandChannel channel(0);
    CHECK(channel.open(file.objectName()));
    // The thread uses file by reference, so it must end before file goes out of scope.
    host.join();
}

TEST_CASE("CommandChannel gives up on a missing file after about two seconds") {
    CommandChannel channel(0);
    const auto start = GetTickCount64();
    CHECK_FALSE(channel.open(L"\\\\.\\pipe\\ostrevane_test_missing_channel"));
    const auto elapsed = GetTickCount64() - start;
    // The limits are loose on purpose: they show that open did retry and did stop, without
    // depending on exact timing.
    CHECK(elapsed >= 1500);
    CHECK(elapsed < 6000);
    // The reason for the last failed attempt must still be readable after open has returned.
    CHECK(GetLastError() == ERROR_FILE_NOT_FOUND);
}
