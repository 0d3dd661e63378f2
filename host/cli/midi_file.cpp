#include "midi_file.hpp"

#include "cli_error.hpp"

#include <glib.h>
#include <smf.h>

#include <fstream>
#include <memory>
#include <string>

namespace ostrevane::cli {

namespace {

struct SmfDeleter {
    void operator()(smf_t* smf) const { smf_delete(smf); }
};

// libsmf reports parse problems through GLib's log; keep the last one for our
// own error line instead of letting it print.
class SmfMessageCapture {
public:
    SmfMessageCapture() { previous_ = g_log_set_default_handler(&SmfMessageCapture::capture, &last_); }
    ~SmfMessageCapture() { g_log_set_default_handler(previous_, nullptr); }
    SmfMessageCapture(const SmfMessageCapture&) = delete;
    SmfMessageCapture& operator=(const SmfMessageCapture&) = delete;
    const std::string& last() const { return last_; }

private:
    static void capture(const gchar*, GLogLevelFlags, const gchar* message, gpointer user) {
        if (message) *static_cast<std::string*>(user) = message;
    }
    GLogFunc previous_;
    std::string last_;
};

bool isChannelMessage(const smf_event_t* event) {
    return event->midi_buffer_length >= 1 && event->midi_buffer_length <= 3 && event->midi_buffer[0] >= 0x80 &&
           event->midi_buffer[0] < 0xF0;
}

TempoMap tempoMapOf(smf_t* smf) {
    std::vector<TempoSegment> segments;
    for (int i = 0;; ++i) {
        smf_tempo_t* tempo = smf_get_tempo_by_number(smf, i);
        if (!tempo) break;
        if (tempo->microseconds_per_quarter_note <= 0) continue;
        segments.push_back({tempo->time_seconds, static_cast<double>(tempo->time_pulses) / smf->ppqn,
                            60e6 / tempo->microseconds_per_quarter_note});
    }
    return TempoMap(std::move(segments));
}

}  // namespace

MidiFileContents readMidiFile(const std::filesystem::path& path) {
    if (!std::ifstream(path, std::ios::binary)) throw CliError("cannot open MIDI file " + path.string());
    SmfMessageCapture messages;
    std::unique_ptr<smf_t, SmfDeleter> smf(smf_load(path.c_str()));
    if (!smf) {
        std::string why = messages.last().empty() ? "not a Standard MIDI File" : messages.last();
        throw CliError("cannot read MIDI file " + path.string() + ": " + why);
    }
    if (smf->ppqn <= 0) throw CliError("MIDI file " + path.string() + " uses SMPTE timing, which is not supported");

    MidiFileContents contents{{}, tempoMapOf(smf.get()), smf_get_length_seconds(smf.get())};
    smf_rewind(smf.get());
    while (smf_event_t* event = smf_get_next_event(smf.get())) {
        if (!isChannelMessage(event)) continue;
        const unsigned char* b = event->midi_buffer;
        int n = event->midi_buffer_length;
        contents.events.push_back({event->time_seconds, b[0], static_cast<std::uint8_t>(n > 1 ? b[1] : 0),
                                   static_cast<std::uint8_t>(n > 2 ? b[2] : 0)});
    }
    return contents;
}

}  // namespace ostrevane::cli
