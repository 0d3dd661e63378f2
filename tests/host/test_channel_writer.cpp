// The host's side of the command ring: wrap-around, back-pressure and the
// free-running counters.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <ostrevane/channel.hpp>
#include <ostrevane/errors.hpp>

using ostrevane::ChannelWriter;
using ostrevane::protocol::ChannelFile;
using ostrevane::protocol::kChannelRingBytes;

namespace {

// Reads the stream back the way the bridge does.
std::string drain(ChannelFile& f) {
    std::string out;
    const auto w = std::atomic_ref<std::uint64_t>(f.writeCount).load(std::memory_order_acquire);
    for (auto k = f.readCount; k < w; ++k) out += static_cast<char>(f.ring[k % kChannelRingBytes]);
    std::atomic_ref<std::uint64_t>(f.readCount).store(w, std::memory_order_release);
    return out;
}

std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
    return s;
}

}  // namespace

TEST(ChannelRoom, CountsFromTheFreeRunningCounters) {
    EXPECT_EQ(ostrevane::channelRoom(0, 0), kChannelRingBytes);
    EXPECT_EQ(ostrevane::channelRoom(100, 40), kChannelRingBytes - 60);
    EXPECT_EQ(ostrevane::channelRoom(kChannelRingBytes + 7, 7), 0u);
    // Counters near the 64-bit wrap still give the right distance.
    EXPECT_EQ(ostrevane::channelRoom(5, ~std::uint64_t{0} - 4), kChannelRingBytes - 10);
}

TEST(ChannelWriter, WrapsAroundTheRingEnd) {
    auto file = std::make_unique<ChannelFile>();
    file->writeCount = file->readCount = kChannelRingBytes - 3;  // three bytes before the end
    ChannelWriter writer(*file);
    writer.write("LOAD 1\n", std::chrono::seconds(1));
    EXPECT_EQ(file->writeCount, kChannelRingBytes + 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file->ring) + kChannelRingBytes - 3, 3), "LOA");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(file->ring), 4), "D 1\n");
    EXPECT_EQ(drain(*file), "LOAD 1\n");
}

TEST(ChannelWriter, NeverRunsMoreThanTheRingAheadOfTheReader) {
    auto file = std::make_unique<ChannelFile>();
    ChannelWriter writer(*file);
    EXPECT_EQ(writer.writeSome(pattern(kChannelRingBytes + 100)), kChannelRingBytes);
    EXPECT_EQ(writer.writeSome("x"), 0u);
    EXPECT_THROW(writer.write("x", std::chrono::milliseconds(20)), ostrevane::TimeoutError);
}

TEST(ChannelWriter, LongWriteIsDeliveredWholeWhileTheReaderMakesRoom) {
    // Three ring lengths through a reader that takes at most 4096 bytes at a
    // time, as the bridge does: nothing lost, nothing reordered.
    auto file = std::make_unique<ChannelFile>();
    const std::string data = pattern(3 * kChannelRingBytes + 1234);
    std::string received;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (received.size() < data.size()) {
            const auto w = std::atomic_ref<std::uint64_t>(file->writeCount).load(std::memory_order_acquire);
            const auto r = file->readCount;
            const auto n = std::min<std::uint64_t>(w - r, 4096);
            for (auto k = r; k < r + n; ++k) received += static_cast<char>(file->ring[k % kChannelRingBytes]);
            std::atomic_ref<std::uint64_t>(file->readCount).store(r + n, std::memory_order_release);
            if (n == 0) std::this_thread::yield();
        }
        done = true;
    });
    ChannelWriter(*file).write(data, std::chrono::seconds(10));
    reader.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(received, data);
}
