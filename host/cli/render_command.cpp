#include "audio_file.hpp"
#include "cli_error.hpp"
#include "commands.hpp"
#include "event_schedule.hpp"
#include "json_output.hpp"
#include "midi_file.hpp"
#include "parameter_lookup.hpp"
#include "plugin_session.hpp"
#include "progress.hpp"
#include "signal_stats.hpp"
#include "tempo_map.hpp"

#include <ostrevane/errors.hpp>
#include <ostrevane/instance.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>
#include <vector>

namespace ostrevane::cli {

namespace {

constexpr std::uint32_t kDefaultRate = 48000;
constexpr double kDefaultTempo = 120.0;
// Generous: the machine may be busy, and a plug-in's first block can be slow.
constexpr auto kBlockTimeout = std::chrono::seconds(10);

std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int) { interrupted.store(true); }

// Ctrl-C ends the loop between blocks, so the output keeps what was rendered.
class InterruptGuard {
public:
    InterruptGuard() { previous_ = std::signal(SIGINT, onInterrupt); }
    ~InterruptGuard() { std::signal(SIGINT, previous_); }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    void (*previous_)(int);
};

// The input file, the MIDI file and the length, all read before Wine starts so
// that mistakes in them are reported at once.
struct RenderInputs {
    std::optional<SoundFileReader> audio;
    std::optional<SoundFileReader> sidechain;
    std::optional<MidiFileContents> midi;
    std::uint32_t rate = kDefaultRate;
    std::int64_t contentFrames = 0;  // input or MIDI length plus the tail
};

void openInputs(const RenderOptions& o, RenderInputs& in) {
    checkOutputFormat(o.output);
    if (!o.input.empty()) in.audio.emplace(o.input);
    if (!o.midi.empty()) in.midi = readMidiFile(o.midi);
    if (!in.audio && !in.midi && o.tail <= 0.0)
        throw CliError("nothing to render: give -i IN.wav, --midi IN.mid or --tail SECONDS", ExitCode::usage);

    if (in.audio) {
        auto fileRate = static_cast<std::uint32_t>(in.audio->sampleRate());
        if (o.rate && *o.rate != fileRate)
            throw CliError("input " + o.input + " is " + std::to_string(fileRate) + " Hz but --rate is " +
                           std::to_string(*o.rate) + " Hz; the tool does not resample: drop --rate or convert the "
                           "input first");
        in.rate = fileRate;
    } else if (o.rate) {
        in.rate = *o.rate;
    }

    std::int64_t frames = in.audio ? in.audio->frames() : 0;
    if (in.midi) frames = std::max(frames, static_cast<std::int64_t>(std::ceil(in.midi->lengthSeconds * in.rate)));
    in.contentFrames = frames + static_cast<std::int64_t>(std::llround(o.tail * in.rate));

    if (!o.sidechain.empty()) {
        in.sidechain.emplace(o.sidechain);
        const auto sidechainRate = static_cast<std::uint32_t>(in.sidechain->sampleRate());
        if (sidechainRate != in.rate)
            throw CliError("sidechain " + o.sidechain + " is " + std::to_string(sidechainRate) +
                           " Hz but the render runs at " + std::to_string(in.rate) +
                           " Hz; the tool does not resample: convert the sidechain first");
    }
}

// The bus-enable mask the options ask for: bit 0 the sidechain, bit k the
// extra output port k - 1.
std::uint32_t wantedBuses(const RenderOptions& o, const Instance& instance, std::size_t publishedOutputs) {
    std::uint32_t mask = 0;
    if (!o.sidechain.empty()) {
        if (instance.inputs() < 4)
            throw CliError(o.plugin + " has no sidechain input; render without --sidechain");
        mask |= 1u;
    }
    if (o.allOutputs)
        for (std::size_t port = 0; port + 2 < publishedOutputs; port += 2) mask |= 1u << (port / 2 + 1);
    return mask;
}

void applyParameterSettings(const RenderOptions& o, Instance& instance) {
    if (o.sets.empty()) return;
    std::vector<ParameterInfo> params;
    try {
        params = instance.parameters();
    } catch (const Error& e) {
        throw CliError(std::string("the plug-in did not list its parameters: ") + e.what());
    }
    for (const ParamAssignment& set : o.sets) {
        const ParameterInfo& p = findParameter(params, set.param);
        checkParameterValue(p, set.value);
        if (!instance.queueParameter(p.id, set.value)) throw CliError("too many --set options at once");
    }
}

// Plug-in input c reads file channel c; a mono file feeds every input; other
// missing channels are silent.
void splitInput(const std::vector<float>& interleaved, int fileChannels, std::size_t frames,
                std::vector<std::vector<float>>& inputs) {
    for (std::size_t c = 0; c < inputs.size(); ++c) {
        int source = static_cast<int>(c) < fileChannels ? static_cast<int>(c) : (fileChannels == 1 ? 0 : -1);
        float* dst = inputs[c].data();
        for (std::size_t f = 0; f < frames; ++f)
            dst[f] = source < 0 ? 0.0f : interleaved[f * static_cast<std::size_t>(fileChannels) + source];
    }
}

struct LoopResult {
    std::int64_t written = 0;
    std::size_t deferredEvents = 0;
    double wallSeconds = 0.0;
};

}  // namespace

int runRender(const RenderOptions& o) {
    RenderInputs in;
    openInputs(o, in);
    const double rate = in.rate;

    PluginSession session(o.plugin, in.rate, o.block, o.pluginId);
    Instance& instance = session.instance();
    if (!o.stateIn.empty()) session.loadStateFile(o.stateIn);
    applyParameterSettings(o, instance);

    const auto published =
        static_cast<std::size_t>(std::clamp<std::int32_t>(instance.outputs(), 0, protocol::kOutputChannels));
    if (const std::uint32_t mask = wantedBuses(o, instance, published)) session.enableBuses(mask);
    // VST3 and CLAP ports beyond the main pair play only when switched on.
    const std::size_t outputs =
        o.allOutputs || session.binary().kind == PluginKind::vst2 ? published : std::min<std::size_t>(published, 2);
    const auto inputs = static_cast<std::size_t>(std::clamp<std::int32_t>(instance.inputs(), 0, protocol::kInputChannels));
    if (outputs == 0) throw CliError(o.plugin + " has no audio outputs, so there is nothing to render");
    if (in.audio && inputs == 0)
        std::fprintf(stderr, "ostrevane: note: the plug-in has no audio inputs; %s only sets the length\n",
                     o.input.c_str());
    const std::int32_t latency = std::max<std::int32_t>(0, instance.latency());
    const std::int64_t skip = o.compensateLatency ? latency : 0;
    const std::int64_t renderFrames = in.contentFrames + skip;

    TempoMap tempo = o.tempo ? TempoMap::constant(*o.tempo)
                             : in.midi ? in.midi->tempo : TempoMap::constant(kDefaultTempo);
    BlockEventCursor cursor(in.midi ? placeEvents(in.midi->events, rate) : std::vector<FramedMidiEvent>{},
                            protocol::kMaxEvents);

    SoundFileWriter writer(o.output, static_cast<int>(outputs), static_cast<int>(in.rate));
    SignalStats stats(outputs);
    const std::size_t block = o.block;
    const int fileChannels = in.audio ? in.audio->channels() : 0;
    std::vector<float> fileBuffer(block * static_cast<std::size_t>(std::max(fileChannels, 1)));
    std::vector<std::vector<float>> inBuffers(inputs, std::vector<float>(block));
    const std::size_t sideChannels = in.sidechain ? static_cast<std::size_t>(std::max(in.sidechain->channels(), 1)) : 1;
    std::vector<float> sideBuffer(block * sideChannels);
    std::vector<std::vector<float>> outBuffers(outputs, std::vector<float>(block));
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;
    for (auto& b : inBuffers) inPointers.push_back(b.data());
    for (auto& b : outBuffers) outPointers.push_back(b.data());
    std::vector<float> interleaved(block * outputs);
    std::vector<BlockMidiEvent> blockEvents;
    std::vector<protocol::MidiEventRecord> records(protocol::kMaxEvents);

    ProgressBar progress(renderFrames, rate);
    InterruptGuard interruptGuard;
    LoopResult result;
    const auto started = std::chrono::steady_clock::now();
    for (std::int64_t pos = 0; pos < renderFrames && !interrupted.load(); pos += static_cast<std::int64_t>(block)) {
        const auto frames = static_cast<std::uint32_t>(std::min<std::int64_t>(block, renderFrames - pos));

        std::size_t got = in.audio ? in.audio->read(fileBuffer.data(), frames) : 0;
        std::fill(fileBuffer.begin() + static_cast<std::ptrdiff_t>(got * std::max(fileChannels, 1)),
                  fileBuffer.end(), 0.0f);
        splitInput(fileBuffer, fileChannels, frames, inBuffers);
        if (in.sidechain && inputs >= 4) {
            const std::size_t sideGot = in.sidechain->read(sideBuffer.data(), frames);
            std::fill(sideBuffer.begin() + static_cast<std::ptrdiff_t>(sideGot * sideChannels), sideBuffer.end(),
                      0.0f);
            // Inputs 2 and 3 are the sidechain pair; a mono file feeds both.
            for (std::size_t c = 0; c < 2; ++c) {
                const std::size_t source = c < sideChannels ? c : 0;
                for (std::size_t f = 0; f < frames; ++f) inBuffers[2 + c][f] = sideBuffer[f * sideChannels + source];
            }
        }

        cursor.take(pos, frames, blockEvents);
        for (std::size_t i = 0; i < blockEvents.size(); ++i) {
            const BlockMidiEvent& e = blockEvents[i];
            records[i] = {e.status, e.data1, e.data2, 0, static_cast<std::int32_t>(e.frameOffset)};
        }

        TransportPosition at = tempo.positionAtFrame(pos, rate);
        BlockInput input;
        input.frames = frames;
        input.transport = {at.tempo, at.samplePosition, true, at.ppqPosition, at.barStartPosition};
        input.events = {records.data(), blockEvents.size()};
        input.inputs = {inPointers.data(), inPointers.size()};
        try {
            instance.process(input, outPointers, kBlockTimeout);
        } catch (const PluginFault&) {
            progress.finish();
            writer.close();
            throw CliError("the plug-in crashed while rendering (" + session.processFaultDescription() + "); " +
                               o.output + " holds the " + std::to_string(result.written) +
                               " frames rendered before the crash",
                           ExitCode::pluginCrashed);
        } catch (const TimeoutError&) {
            progress.finish();
            writer.close();
            throw CliError("the bridge stopped answering while rendering; " + o.output + " holds the " +
                           std::to_string(result.written) + " frames rendered before that");
        }

        // Frames before `skip` are the plug-in's latency and are dropped.
        const std::size_t first = static_cast<std::size_t>(std::clamp<std::int64_t>(skip - pos, 0, frames));
        const std::size_t keep = frames - first;
        for (std::size_t f = 0; f < keep; ++f)
            for (std::size_t c = 0; c < outputs; ++c) interleaved[f * outputs + c] = outBuffers[c][first + f];
        if (keep > 0) {
            writer.write(interleaved.data(), keep);
            stats.add(interleaved.data(), keep);
            result.written += static_cast<std::int64_t>(keep);
        }
        progress.update(pos + frames);
    }
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result.deferredEvents = cursor.deferredCount();
    progress.finish();
    writer.close();
    if (interrupted.load())
        throw CliError("interrupted; " + o.output + " holds the " + std::to_string(result.written) +
                       " frames rendered so far");

    if (!o.stateOut.empty()) session.saveStateFile(o.stateOut);

    RenderReport report{o.output, {result.written, rate, stats.levels(), result.wallSeconds}, latency,
                        o.compensateLatency, result.deferredEvents};
    if (o.json) {
        std::puts(renderJson(report).dump(2).c_str());
    } else {
        std::printf("latency: %d samples%s\n", latency,
                    latency == 0 ? "" : (o.compensateLatency ? " (compensated)" : " (not compensated)"));
        std::printf("%s: %s\n", o.output.c_str(), summaryLine(report.summary).c_str());
    }
    return static_cast<int>(ExitCode::ok);
}

}  // namespace ostrevane::cli
