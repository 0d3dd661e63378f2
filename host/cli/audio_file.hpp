// Sound files through libsndfile: a reader for the input and a writer that
// keeps the output's header valid after every block, so that the frames
// written before a crash or an interruption stay playable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sndfile.h>
#include <string>
#include <vector>

namespace ostrevane::cli {

// Throws CliError unless the output's extension names a format the writer
// knows (.wav, .aiff, .aif, .flac); lets a render fail before any work.
void checkOutputFormat(const std::filesystem::path& path);

class SoundFileReader {
public:
    // Throws CliError naming the file when it cannot be opened as sound.
    explicit SoundFileReader(const std::filesystem::path& path);
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    int channels() const { return info_.channels; }
    int sampleRate() const { return info_.samplerate; }
    std::int64_t frames() const { return info_.frames; }

    // Reads up to `frames` interleaved frames; returns how many were read
    // (0 at the end). Throws CliError on a read error.
    std::size_t read(float* interleaved, std::size_t frames);

private:
    std::filesystem::path path_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
};

// Clips samples to [-1, 1] (NaN to 0) in place; returns how many it changed.
std::size_t clipToFullScale(float* samples, std::size_t count) noexcept;

class OutputFile;

class SoundFileWriter {
public:
    // The format follows the extension: .wav and .aiff/.aif as 32-bit float,
    // .flac as 24-bit (clipped at full scale). Throws CliError for another
    // extension or when the file cannot be created. The file carries no date,
    // so the same samples always give the same bytes.
    SoundFileWriter(const std::filesystem::path& path, int channels, int sampleRate);
    ~SoundFileWriter();
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    // Returns the samples as the file holds them (clipped for an integer
    // format), valid until the next call. Throws CliError when the file cannot
    // take them: it then keeps the frames written before, with a valid
    // header, or is removed when it holds none.
    const float* write(const float* interleaved, std::size_t frames);
    std::int64_t framesWritten() const { return written_; }
    // Samples beyond full scale that an integer format had to clip.
    std::int64_t clippedSamples() const { return clipped_; }
    void close();  // finalises the header; also done by the destructor

private:
    bool put(const float* interleaved, std::size_t frames);
    [[noreturn]] void fail(const std::string& doing);
    std::string cause() const;

    std::filesystem::path path_;
    std::unique_ptr<OutputFile> out_;
    SNDFILE* encoder_ = nullptr;  // AIFF and FLAC; WAV is written directly
    int channels_ = 0;
    int sampleRate_ = 0;
    bool integer_ = false;
    std::vector<float> scratch_;
    std::int64_t written_ = 0;
    std::int64_t clipped_ = 0;
};

}  // namespace ostrevane::cli
