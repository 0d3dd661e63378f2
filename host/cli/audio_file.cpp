#include "audio_file.hpp"

#include "cli_error.hpp"
#include "float_wav_header.hpp"
#include "output_file.hpp"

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

namespace {

// libsndfile writes AIFF and FLAC through these, so that its encoders' errors
// come back as the file's own system error.
sf_count_t vioLength(void* file) { return static_cast<OutputFile*>(file)->size(); }
sf_count_t vioSeek(sf_count_t offset, int whence, void* file) {
    return static_cast<OutputFile*>(file)->seek(offset, whence);
}
sf_count_t vioRead(void*, sf_count_t, void*) { return 0; }  // the encoders only write
sf_count_t vioWrite(const void* data, sf_count_t size, void* file) {
    return static_cast<OutputFile*>(file)->write(data, static_cast<std::size_t>(size)) ? size : 0;
}
sf_count_t vioTell(void* file) { return static_cast<OutputFile*>(file)->position(); }
SF_VIRTUAL_IO outputFileIo{vioLength, vioSeek, vioRead, vioWrite, vioTell};

}  // namespace

SoundFileWriter::SoundFileWriter(const std::filesystem::path& path, int channels, int sampleRate)
    : path_(path), channels_(channels), sampleRate_(sampleRate) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = formatForExtension(path);
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    integer_ = encoding != SF_FORMAT_FLOAT && encoding != SF_FORMAT_DOUBLE;
    out_ = std::make_unique<OutputFile>(path);
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV) {
        // libsndfile's float WAV has a 16-byte "fmt " chunk, which readers warn about.
        const auto header = floatWavHeader(channels, sampleRate, 0);
        if (!out_->write(header.data(), header.size())) fail("create");
        return;
    }
    encoder_ = sf_open_virtual(&outputFileIo, SFM_WRITE, &info, out_.get());
    if (!encoder_) fail("create");
    // Rewrite the header after every write: a crash or Ctrl-C leaves a valid file.
    sf_command(encoder_, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    // No date or software chunk: the same samples give the same bytes.
    sf_command(encoder_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
}

SoundFileWriter::~SoundFileWriter() {
    try {
        close();
    } catch (const CliError&) {
        // Reported by an explicit close(); a destructor has no one to tell.
    }
}

std::string SoundFileWriter::cause() const {
    if (out_ && out_->failed()) return out_->errorText();
    return sf_strerror(encoder_);
}

void SoundFileWriter::fail(const std::string& doing) {
    const std::string why = cause();
    const bool encoded = encoder_ != nullptr;
    if (encoder_) sf_close(encoder_);
    encoder_ = nullptr;
    out_.reset();
    if (encoded && written_ > 0) {
        // The encoder may have kept part of the failed block: say what the file holds.
        SF_INFO info{};
        if (SNDFILE* written = sf_open(path_.c_str(), SFM_READ, &info)) {
            written_ = info.frames;
            sf_close(written);
        }
    }
    std::error_code ec;
    std::string kept;
    if (written_ == 0) {
        std::filesystem::remove(path_, ec);
        kept = doing == "create" ? "" : " (nothing was written, so it was removed)";
    } else {
        kept = "; it holds the first " + std::to_string(written_) + " frames";
    }
    throw CliError("cannot " + doing + " output " + path_.string() + ": " + why + kept);
}

bool SoundFileWriter::put(const float* interleaved, std::size_t frames) {
    if (encoder_) return sf_writef_float(encoder_, interleaved, static_cast<sf_count_t>(frames)) ==
                         static_cast<sf_count_t>(frames);
    // Samples first, then the header that counts them: a crash or Ctrl-C
    // between blocks leaves a valid file.
    const auto header = floatWavHeader(channels_, sampleRate_, written_ + static_cast<std::int64_t>(frames));
    return out_->write(interleaved, frames * static_cast<std::size_t>(channels_) * sizeof(float)) &&
           out_->writeAt(0, header.data(), header.size());
}

const float* SoundFileWriter::write(const float* interleaved, std::size_t frames) {
    if (!out_) throw CliError("cannot write output " + path_.string() + ": it is already closed");
    if (integer_) {
        // An integer format has no room above full scale: clip, as sound tools do.
        scratch_.assign(interleaved, interleaved + frames * static_cast<std::size_t>(channels_));
        clipped_ += clipToFullScale(scratch_.data(), scratch_.size());
        interleaved = scratch_.data();
    }
    if (!put(interleaved, frames)) fail("write");
    written_ += static_cast<std::int64_t>(frames);
    return interleaved;
}

void SoundFileWriter::close() {
    if (!out_) return;
    // FLAC writes its stream information when closed.
    if (encoder_ && sf_close(encoder_) != 0) fail("write");
    encoder_ = nullptr;
    if (!out_->close()) fail("write");
    out_.reset();
}

}  // namespace ostrevane::cli
