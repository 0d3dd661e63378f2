// A sound file handed to `ostrevane render --input`, read through the tool's
// reader as it reads inputs: block after block into a buffer of that size.
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "audio_file.hpp"
#include "cli_error.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = memfd_create("fuzz.wav", 0);
    fuzz::check(fd >= 0);
    fuzz::check(ftruncate(fd, 0) == 0);
    fuzz::check(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    try {
        ostrevane::cli::SoundFileReader reader(path);
        fuzz::check(reader.channels() > 0);
        constexpr std::size_t kBlockFrames = 512;
        std::vector<float> block(kBlockFrames * static_cast<std::size_t>(reader.channels()));
        std::size_t total = 0;
        for (std::size_t got; (got = reader.read(block.data(), kBlockFrames)) != 0 && total < (1u << 20);)
            total += got;
    } catch (const ostrevane::cli::CliError&) {
    }
    return 0;
}
