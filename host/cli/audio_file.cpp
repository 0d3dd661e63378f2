#include "audio_file.hpp"

#include "cli_error.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace ostrevane::cli {

namespace {

int formatForExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".wav") return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    if (ext == ".aiff" || ext == ".aif") return SF_FORMAT_AIFF | SF_FORMAT_FLOAT;
    if (ext == ".flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    throw CliError("cannot write " + path.string() + ": use a .wav, .aiff or .flac file name");
}

}  // namespace

void checkOutputFormat(const std::filesystem::path& path) { formatForExtension(path); }

SoundFileReader::SoundFileReader(const std::filesystem::path& path) : path_(path) {
    file_ = sf_open(path.c_str(), SFM_READ, &info_);
    if (!file_) throw CliError("cannot read input " + path.string() + ": " + sf_strerror(nullptr));
}

SoundFileReader::~SoundFileReader() {
    if (file_) sf_close(file_);
}

std::size_t SoundFileReader::read(float* interleaved, std::size_t frames) {
    sf_count_t got = sf_readf_float(file_, interleaved, static_cast<sf_count_t>(frames));
    if (got < 0 || (got == 0 && sf_error(file_) != SF_ERR_NO_ERROR))
        throw CliError("cannot read input " + path_.string() + ": " + sf_strerror(file_));
    return static_cast<std::size_t>(got);
}

SoundFileWriter::SoundFileWriter(const std::filesystem::path& path, int channels, int sampleRate)
    : path_(path), channels_(channels) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = formatForExtension(path);
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    integer_ = encoding != SF_FORMAT_FLOAT && encoding != SF_FORMAT_DOUBLE;
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file_) throw CliError("cannot create output " + path.string() + ": " + sf_strerror(nullptr));
    // Rewrite the header after every write: a crash or Ctrl-C leaves a valid file.
    sf_command(file_, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    // No date or software chunk: the same samples give the same bytes.
    sf_command(file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

SoundFileWriter::~SoundFileWriter() { close(); }

std::size_t clipToFullScale(float* samples, std::size_t count) noexcept {
    std::size_t clipped = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const float s = samples[i];
        if (s >= -1.0f && s <= 1.0f) continue;
        samples[i] = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
        ++clipped;
    }
    return clipped;
}

void SoundFileWriter::write(const float* interleaved, std::size_t frames) {
    if (integer_) {
        // An integer format has no room above full scale: clip, as sound tools do.
        scratch_.assign(interleaved, interleaved + frames * static_cast<std::size_t>(channels()));
        clipped_ += clipToFullScale(scratch_.data(), scratch_.size());
        interleaved = scratch_.data();
    }
    sf_count_t put = sf_writef_float(file_, interleaved, static_cast<sf_count_t>(frames));
    if (put != static_cast<sf_count_t>(frames))
        throw CliError("cannot write output " + path_.string() + ": " + sf_strerror(file_));
    written_ += put;
}

void SoundFileWriter::close() {
    if (!file_) return;
    sf_close(file_);
    file_ = nullptr;
}

}  // namespace ostrevane::cli
