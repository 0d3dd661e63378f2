#include "clap/clap_event_list.hpp"

#include <algorithm>
#include <cmath>

#include "transport/host_parameter_ring.hpp"

namespace ostrevane {
namespace {

const ClapEventList& listOf(const clap::InputEvents* view) { return *static_cast<const ClapEventList*>(view->ctx); }

std::uint32_t __cdecl viewSize(const clap::InputEvents* view) { return listOf(view).size(); }

const clap::EventHeader* __cdecl viewGet(const clap::InputEvents* view, std::uint32_t index) {
    return listOf(view).at(index);
}

clap::EventHeader headerOf(std::uint32_t size, std::uint32_t time, std::uint16_t type) {
    return clap::EventHeader{size, time, clap::kCoreEventSpaceId, type, 0};
}

// round(value x 2^31), halves away from zero, kept inside int64.
std::int64_t fixedPoint(double value) {
    const double scaled = value * static_cast<double>(clap::kBeatTimeFactor);
    if (!std::isfinite(scaled)) return 0;
    constexpr double kLimit = 9.2e18;
    return std::llround(std::clamp(scaled, -kLimit, kLimit));
}

std::int32_t toInt32(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

}  // namespace

ClapEventList::ClapEventList() : places_{}, ordered_{}, view_{this, &viewSize, &viewGet} {}

const clap::EventHeader* ClapEventList::at(std::uint32_t index) const noexcept {
    return index < count_ ? ordered_[index] : nullptr;
}

bool ClapEventList::addParamValue(std::uint32_t paramId, double value) noexcept {
    Place* place = next();
    if (!place) return false;
    place->param = clap::EventParamValue{};
    place->param.header = headerOf(sizeof(clap::EventParamValue), 0, clap::kEventParamValue);
    place->param.paramId = paramId;
    place->param.cookie = nullptr;
    place->param.noteId = -1;
    place->param.portIndex = -1;
    place->param.channel = -1;
    place->param.key = -1;
    place->param.value = value;
    return true;
}

bool ClapEventList::addNote(std::uint32_t time, bool on, std::uint8_t status, std::uint8_t key,
                            std::uint8_t velocity) noexcept {
    Place* place = next();
    if (!place) return false;
    place->note = clap::EventNote{};
    place->note.header = headerOf(sizeof(clap::EventNote), time, on ? clap::kEventNoteOn : clap::kEventNoteOff);
    place->note.noteId = -1;
    place->note.portIndex = 0;
    place->note.channel = static_cast<std::int16_t>(status & 0x0F);
    place->note.key = static_cast<std::int16_t>(key & 0x7F);
    place->note.velocity = on ? (velocity & 0x7F) / 127.0 : 0.0;
    return true;
}

bool ClapEventList::addMidi(std::uint32_t time, const std::uint8_t (&bytes)[3]) noexcept {
    Place* place = next();
    if (!place) return false;
    place->midi = clap::EventMidi{};
    place->midi.header = headerOf(sizeof(clap::EventMidi), time, clap::kEventMidi);
    place->midi.portIndex = 0;
    std::copy(bytes, bytes + 3, place->midi.data);
    return true;
}

bool ClapEventList::addTuning(std::uint32_t time, std::uint8_t lsb, std::uint8_t msb) noexcept {
    Place* place = next();
    if (!place) return false;
    const int bend = (msb & 0x7F) * 128 + (lsb & 0x7F);
    place->expression = clap::EventNoteExpression{};
    place->expression.header =
        headerOf(sizeof(clap::EventNoteExpression), time, clap::kEventNoteExpression);
    place->expression.expressionId = clap::kNoteExpressionTuning;
    place->expression.noteId = -1;
    place->expression.portIndex = -1;
    place->expression.channel = -1;
    place->expression.key = -1;
    place->expression.value = 2.0 * (bend - 8192) / 8192.0;
    return true;
}

void ClapEventList::sortByTime() noexcept {
    for (std::uint32_t i = 0; i < count_; ++i) ordered_[i] = &places_[i].header;
    // Insertion sort: stable, in place, and linear on the usual input (host
    // parameters at time 0, then MIDI already in time order).
    for (std::uint32_t i = 1; i < count_; ++i) {
        const clap::EventHeader* event = ordered_[i];
        std::uint32_t j = i;
        for (; j > 0 && ordered_[j - 1]->time > event->time; --j) ordered_[j] = ordered_[j - 1];
        ordered_[j] = event;
    }
}

void collectBlockEvents(ClapEventList& list, protocol::BlockHeader& header, const protocol::BlockSlot& slot,
                        std::uint32_t frames, const NoteRoute& route,
                        std::atomic<std::int32_t>& hostUpdateDepth) noexcept {
    list.clear();

    hostUpdateDepth.fetch_add(1);
    drainHostParameters(header, list.room(), [&](const protocol::ParamChange& change) {
        list.addParamValue(change.paramId, change.value);
    });
    hostUpdateDepth.fetch_sub(1);

    const std::uint32_t midiCount = route.hasNotePort ? std::min(slot.eventCount, protocol::kMaxEvents) : 0;
    for (std::uint32_t i = 0; i < midiCount && !list.full(); ++i) {
        const protocol::MidiEventRecord& event = slot.events[i];
        const std::int32_t last = frames > 0 ? static_cast<std::int32_t>(frames - 1) : 0;
        const auto time = static_cast<std::uint32_t>(std::clamp(event.frameOffset, 0, last));
        const std::uint8_t bytes[3] = {event.status, event.data1, event.data2};
        const std::uint8_t kind = event.status & 0xF0;
        if (kind == 0x80 || kind == 0x90) {
            if (route.notesAsMidi) {
                list.addMidi(time, bytes);
            } else {
                const bool on = kind == 0x90 && (event.data2 & 0x7F) != 0;
                list.addNote(time, on, event.status, event.data1, event.data2);
            }
        } else if (route.acceptsMidi) {
            list.addMidi(time, bytes);
        } else if (kind == 0xE0) {
            list.addTuning(time, event.data1, event.data2);
        }
    }

    list.sortByTime();
}

clap::EventTransport blockTransport(const protocol::BlockSlot& slot, std::uint32_t sampleRate,
                                    std::int32_t timeSigNumerator, std::int32_t timeSigDenominator) noexcept {
    const double rate = sampleRate != 0 ? sampleRate : 48000.0;
    double beatsPerBar = timeSigDenominator != 0 ? timeSigNumerator * 4.0 / timeSigDenominator : 4.0;
    if (!(beatsPerBar > 0.0)) beatsPerBar = 4.0;
    const double tempo = slot.tempo > 0.0 ? slot.tempo : 120.0;
    const double seconds = slot.samplePosition / rate;
    const bool hostGivesPosition = slot.ppqPosition >= 0.0;
    const double positionFromSamples = seconds * (tempo / 60.0);
    const double beats = hostGivesPosition ? slot.ppqPosition : positionFromSamples;
    const double barStart = hostGivesPosition ? slot.barStartPosition
                                              : std::floor(positionFromSamples / beatsPerBar) * beatsPerBar;

    clap::EventTransport transport{};
    transport.header = headerOf(sizeof(clap::EventTransport), 0, clap::kEventTransport);
    transport.flags = clap::kTransportHasTempo | clap::kTransportHasBeatsTimeline |
                      clap::kTransportHasSecondsTimeline | clap::kTransportHasTimeSignature;
    if (slot.playing != 0) transport.flags |= clap::kTransportIsPlaying;
    transport.songPosBeats = fixedPoint(beats);
    transport.songPosSeconds = fixedPoint(seconds);
    transport.tempo = tempo;
    transport.barStart = fixedPoint(barStart);
    transport.barNumber = toInt32(std::floor(barStart / beatsPerBar + 0.000000001));
    transport.tsigNum = static_cast<std::uint16_t>(timeSigNumerator);
    transport.tsigDenom = static_cast<std::uint16_t>(timeSigDenominator);
    return transport;
}

}  // namespace ostrevane
