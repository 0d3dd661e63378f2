/*
 * Reads a Standard MIDI File of format 0 or 1 into channel messages timed in seconds, a tempo map
 * and a length. The header is checked first, then each track chunk is parsed into one shared
 * collection of events and tempos, still counted in pulses. Only when all tracks are in can pulses
 * become seconds, because a tempo in one track governs the others. Errors inside the parser are
 * thrown as Malformed and leave as CliError with the file's name.
 */
#include "midi_file.hpp"

#include "cli_error.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace ostrevane::cli {

namespace {

constexpr std::uint8_t kMetaEvent = 0xFF;
constexpr std::uint8_t kMetaTempo = 0x51;
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr double kDefaultMicrosecondsPerQuarter = 500000.0;  // 120 BPM until the first tempo event

// Thrown inside the parser; readMidiFile adds the file's name.
struct Malformed {
    std::string what;
};

// A bounded view of the file with the position in it, for error texts.
class ByteReader {
public:
    // The base is where this view starts in the whole file, so that offsets in error texts count
    // from the file's first byte even inside a track.
    ByteReader(std::span<const std::uint8_t> bytes, std::size_t base, std::string where)
        : bytes_(bytes), base_(base), where_(std::move(where)) {}

    bool atEnd() const { return pos_ >= bytes_.size(); }
    std::size_t offset() const { return base_ + pos_; }

    std::uint8_t byte(const char* inside) {
        if (atEnd()) throw Malformed{where_ + " ends inside " + inside + " (the file is truncated or a length is wrong)"};
        return bytes_[pos_++];
    }
    std::uint32_t bigEndian(int count, const char* inside) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = value << 8 | byte(inside);
        return value;
    }
    // A variable-length quantity: at most four bytes of seven bits.
    std::uint32_t varLength(const char* inside) {
        // Each byte adds seven bits, highest first, and a clear top bit ends the number: 0x81 0x48
        // gives 1 * 128 + 72 = 200. Four bytes reach at most 0x0FFFFFFF, so the value cannot
        // overflow.
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte(inside);
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) return value;
        }
        throw Malformed{where_ + " has a variable-length number of more than four bytes at byte " +
                        std::to_string(offset())};
    }
    void skip(std::uint32_t count, const char* inside) {
        // Compared with what remains, not by adding to pos_, so a huge count cannot wrap around.
        // pos_ never passes the end, which keeps the subtraction valid.
        if (count > bytes_.size() - pos_)
            throw Malformed{where_ + " ends inside " + inside + " (the file is truncated or a length is wrong)"};
        pos_ += count;
    }
    std::span<const std::uint8_t> take(std::uint32_t count, const char* inside) {
        const std::size_t start = pos_;
        skip(count, inside);
        return bytes_.subspan(start, count);
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t base_;
    std::string where_;
    std::size_t pos_ = 0;
};

struct PulseEvent {
    std::uint64_t pulse;
    std::uint8_t status, data1, data2;
};

struct ParsedTracks {
    std::vector<PulseEvent> events;
    std::map<std::uint64_t, double> tempos;  // pulse -> microseconds per quarter (the last one at a pulse wins)
    std::uint64_t endPulse = 0;
};

int dataBytesOf(std::uint8_t status) {
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
    // messages two. The low four bits are the channel and do not matter here.
    const std::uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

std::string hexByte(std::uint8_t b) {
    const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

// Appends one track to what earlier tracks left in `out`. Delta times are summed from 0 for each
// track, so all events share one pulse scale and can be merged by sorting.
void parseTrack(ByteReader track, const std::string& name, ParsedTracks& out) {
    std::uint64_t pulse = 0;
    // The last channel status, or 0 when there is none to repeat. Only values from 0x80 to 0xEF
    // are stored in it.
    std::uint8_t running = 0;
    for (;;) {
        if (track.atEnd()) throw Malformed{name + " has no End-of-Track event"};
        pulse += track.varLength("an event's delta time");
        std::uint8_t status = track.byte("an event");
        std::uint8_t first = 0;
        bool haveFirst = false;
        if (status < 0x80) {  // running status: this is the first data byte
            if (running == 0)
                throw Malformed{name + " has a data byte without a status byte at byte " +
                                std::to_string(track.offset() - 1)};
            first = status;
            haveFirst = true;
            status = running;
        }
        if (status == kMetaEvent) {
            const std::uint8_t type = track.byte("a meta event");
            const std::uint32_t length = track.varLength("a meta event's length");
            auto data = track.take(length, "a meta event");
            // A meta or system-exclusive event cancels running status, so a data byte right after
            // one is rejected. The payload is taken before the type is looked at, which steps over
            // unknown types.
            running = 0;
            if (type == kMetaEndOfTrack) {
                // The latest end among the tracks counts, so a short tempo track does not cut the
                // piece.
                out.endPulse = std::max(out.endPulse, pulse);
                return;  // anything after it in the chunk is ignored
            }
            if (type == kMetaTempo) {
                if (length != 3) throw Malformed{name + " has a tempo event of " + std::to_string(length) + " bytes (3 expected)"};
                // Three bytes, highest first: 07 A1 20 is 500000 microseconds, or 120 BPM. Zero is
                // refused because segments() divides by this value.
                const std::uint32_t us = std::uint32_t(data[0]) << 16 | std::uint32_t(data[1]) << 8 | data[2];
                if (us == 0) throw Malformed{name + " has a tempo event of 0 microseconds per quarter note"};
                out.tempos[pulse] = us;
            }
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {  // system exclusive: skipped
            track.skip(track.varLength("a system-exclusive event's length"), "a system-exclusive event");
            running = 0;
            continue;
        }
        if (status > 0xF0)
            throw Malformed{name + " has the status byte " + hexByte(status) + ", which a MIDI file cannot hold, at byte " +
                            std::to_string(track.offset() - 1)};
        running = status;
        std::uint8_t data[2] = {first, 0};
        const int count = dataBytesOf(status);
        // Under running status the first data byte is already in place, so reading starts at the
        // second: 90 3C 40 3E 40, with the delta times left out, is two note-ons. A one-byte
        // message then reads nothing more.
        for (int i = haveFirst ? 1 : 0; i < count; ++i) data[i] = track.byte("a channel message");
        for (int i = 0; i < count; ++i)
            if (data[i] >= 0x80)
                throw Malformed{name + " has a channel message with the data byte " + hexByte(data[i]) +
                                " (above 0x7F) at byte " + std::to_string(track.offset() - 1)};
        out.events.push_back({pulse, status, data[0], count > 1 ? data[1] : std::uint8_t(0)});
    }
}

// Seconds at each tempo change, then any pulse to seconds.
class PulseClock {
public:
    // Adds up the time of each stretch at the tempo in force before the change. The map is ordered
    // by pulse, so the differences never go below zero. With 480 pulses per quarter and a change
    // to 250000 at pulse 960, that change lies at 1.0 second.
    PulseClock(const std::map<std::uint64_t, double>& tempos, std::uint16_t ppqn) : ppqn_(ppqn) {
        std::uint64_t lastPulse = 0;
        double seconds = 0.0;
        double us = kDefaultMicrosecondsPerQuarter;
        for (const auto& [pulse, microseconds] : tempos) {
            seconds += secondsFor(pulse - lastPulse, us);
            lastPulse = pulse;
            us = microseconds;
            changes_.push_back({pulse, seconds, us});
        }
    }
    double seconds(std::uint64_t pulse) const {
        // Finds the first change strictly after the pulse; the one before it applies, so an event
        // on a change already belongs to the new tempo. Continuing the example, pulse 1440 gives
        // 1.0 + 0.25 = 1.25 seconds.
        auto after = std::upper_bound(changes_.begin(), changes_.end(), pulse,
                                      [](std::uint64_t p, const Change& c) { return p < c.pulse; });
        if (after == changes_.begin()) return secondsFor(pulse, kDefaultMicrosecondsPerQuarter);
        const Change& c = *(after - 1);
        return c.seconds + secondsFor(pulse - c.pulse, c.microsecondsPerQuarter);
    }
    // Each change becomes its second, its position in quarter notes and its BPM: 1.0, 2.0 and 240
    // in the example. The default tempo before the first change is not listed, and a file without
    // tempo events gives an empty list.
    std::vector<TempoSegment> segments() const {
        std::vector<TempoSegment> out;
        for (const Change& c : changes_)
            out.push_back({c.seconds, static_cast<double>(c.pulse) / ppqn_, 60e6 / c.microsecondsPerQuarter});
        return out;
    }

private:
    struct Change {
        std::uint64_t pulse;
        double seconds;
        double microsecondsPerQuarter;
    };
    double secondsFor(std::uint64_t pulses, double us) const { return static_cast<double>(pulses) * us / 1e6 / ppqn_; }

    std::uint16_t ppqn_;
    std::vector<Change> changes_;
};

MidiFileContents parse(std::span<const std::uint8_t> bytes) {
    ByteReader file(bytes, 0, "the file");
    // The size is tested first, since the comparison reads four bytes.
    if (bytes.size() < 4 || !std::equal(bytes.begin(), bytes.begin() + 4, "MThd"))
        throw Malformed{"not a Standard MIDI File (no MThd header)"};
    file.skip(4, "the header");
    const std::uint32_t headerLength = file.bigEndian(4, "the header");
    if (headerLength < 6) throw Malformed{"the header is " + std::to_string(headerLength) + " bytes long (6 expected)"};
    // Takes the whole announced length, so extra bytes of a longer header are passed over. The 8
    // is the size of the chunk's id and length fields.
    ByteReader header(file.take(headerLength, "the header"), 8, "the header");
    const std::uint32_t format = header.bigEndian(2, "the header");
    const std::uint32_t trackCount = header.bigEndian(2, "the header");
    const std::uint32_t division = header.bigEndian(2, "the header");
    if (format > 2) throw Malformed{"the header gives the unknown format " + std::to_string(format)};
    if (format == 2) throw Malformed{"it is a format 2 file (independent patterns), which is not supported"};
    // The top bit marks SMPTE timing. Past this check the division fits in 15 bits, so the later
    // narrowing to 16 loses nothing.
    if (division & 0x8000) throw Malformed{"it uses SMPTE timing, which is not supported"};
    if (division == 0) throw Malformed{"the header gives 0 pulses per quarter note"};
    if (trackCount == 0) throw Malformed{"the header announces no tracks"};

    ParsedTracks tracks;
    std::uint32_t found = 0;
    // Counts only track chunks and stops at the announced number, leaving whatever follows unread.
    // Each pass consumes at least the eight bytes of a chunk header, so the loop ends.
    while (found < trackCount) {
        if (file.atEnd())
            throw Malformed{"its header announces " + std::to_string(trackCount) + " track(s) but the file holds " +
                            std::to_string(found) + " (it is truncated)"};
        const std::size_t chunkStart = file.offset();
        auto id = file.take(4, "a chunk header");
        const std::uint32_t length = file.bigEndian(4, "a chunk header");
        // Tested ahead of take(), which would refuse it too, but without naming the chunk and both
        // sizes.
        if (length > bytes.size() - file.offset())
            throw Malformed{"the chunk at byte " + std::to_string(chunkStart) + " announces " + std::to_string(length) +
                            " bytes but the file holds " + std::to_string(bytes.size() - file.offset()) +
                            " after its header (it is truncated)"};
        auto body = file.take(length, "a chunk");
        if (!std::equal(id.begin(), id.end(), "MTrk")) continue;  // chunks of other kinds are skipped
        ++found;
        const std::string name = "track " + std::to_string(found);
        parseTrack(ByteReader(body, chunkStart + 8, name), name, tracks);
    }

    PulseClock clock(tracks.tempos, static_cast<std::uint16_t>(division));
    // Stable, so events on the same pulse keep their order within a track, and earlier tracks come
    // first. Otherwise a note-off and the next note-on of the same key could change places.
    std::stable_sort(tracks.events.begin(), tracks.events.end(),
                     [](const PulseEvent& a, const PulseEvent& b) { return a.pulse < b.pulse; });
    // The length starts from the latest End-of-Track, so silence after the last note counts.
    MidiFileContents contents{{}, TempoMap(clock.segments()), clock.seconds(tracks.endPulse)};
    for (const PulseEvent& e : tracks.events) {
        contents.events.push_back({clock.seconds(e.pulse), e.status, e.data1, e.data2});
        contents.lengthSeconds = std::max(contents.lengthSeconds, contents.events.back().seconds);
    }
    return contents;
}

}  // namespace

MidiFileContents parseMidiFile(std::span<const std::uint8_t> bytes, const std::string& name) {
    try {
        return parse(bytes);
    } catch (const Malformed& m) {
        throw CliError("cannot read MIDI file " + name + ": " + m.what);
    }
}

MidiFileContents readMidiFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CliError("cannot read MIDI file " + path.string() + ": no such file or no permission");
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw CliError("cannot read MIDI file " + path.string() + ": a read error");
    return parseMidiFile(bytes, path.string());
}

}  // namespace ostrevane::cli
