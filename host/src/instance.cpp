#include <ostrevane/instance.hpp>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include <ostrevane/bridge.hpp>
#include <ostrevane/errors.hpp>
#include <ostrevane/protocol/names.hpp>

#include "completion_wait.hpp"

namespace ostrevane {

namespace {

using Clock = std::chrono::steady_clock;

template <typename T>
T acquire(T& field) noexcept {
    return std::atomic_ref<T>(field).load(std::memory_order_acquire);
}

std::string hexCode(std::uint32_t code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", code);
    return buf;
}

std::string idText(std::uint32_t id) { return std::to_string(id); }

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first message in `messages` that starts with `start`.
std::string findStartingWith(const std::vector<std::string>& messages, const std::string& start) {
    for (const auto& m : messages)
        if (m.starts_with(start)) return m;
    return {};
}

}  // namespace

Instance::Instance(Bridge& bridge, const InstanceConfig& config)
    : bridge_(bridge),
      id_(config.id),
      pluginPath_(config.pluginPath),
      commandTimeout_(config.commandTimeout),
      objects_(bridge.hostPid(), config.id),
      serviceTime_(std::make_unique<detail::ServiceTime>()) {
    if (config.pluginPath.find_first_of("\r\n") != std::string::npos)
        throw Error("The plug-in path \"" + config.pluginPath + "\" holds a line break; rename the file.");
    const auto mark = bridge_.log().size();
    bridge_.send("LOAD " + idText(id_) + " " + std::to_string(config.sampleRate) + " " +
                 std::to_string(config.maxBlock) + " " + config.pluginPath);
    try {
        waitForLoad(mark, config.loadTimeout);
    } catch (...) {
        // A failed LOAD still leaves an entry in the bridge's table.
        try { bridge_.send("UNLOAD " + idText(id_)); } catch (...) {}
        throw;
    }
    auto& h = header();
    seenParamEdit_ = acquire(h.paramEditSerial);
    seenLatency_ = acquire(h.latencySerial);
    seenEditorSize_ = acquire(h.editorSizeSerial);
    // The bridge has mapped the objects and never opens them again.
    objects_.unlinkFiles();
    bridge_.addLoadedPlugin(id_, pluginPath_);
    control_.seen = acquire(h.controlSerial);
    paramInfo_.seen = acquire(h.paramInfoSerial);
    // Last: a thread waiting for a block wakes when the bridge ends.
    bridge_.addExitWakeWord(&objects_.response()->completionSerial);
}

Instance::~Instance() {
    bridge_.removeLoadedPlugin(id_);
    bridge_.removeExitWakeWord(&objects_.response()->completionSerial);
    try {
        hideEditor();
        if (!bridge_.exitCode()) bridge_.send("UNLOAD " + idText(id_));
    } catch (...) {
        // The bridge is gone or hung; its objects go with us all the same.
    }
}

std::string Instance::describe() const {
    return "instance " + idText(id_) + " (" + pluginPath_ + ")";
}

void Instance::waitForLoad(std::uintmax_t logOffset, std::chrono::milliseconds timeout) {
    auto& h = header();
    const auto deadline = Clock::now() + timeout;
    const std::string prefix = "LOAD id=" + idText(id_) + " ";
    auto nextLogCheck = Clock::now();
    for (;;) {
        const std::uint32_t state = acquire(h.state);
        // Ready is published just after the audio thread is started; its
        // identity (bridgePid, audioTid, realtimeState) follows when it runs.
        if (state == protocol::kStateReady && acquire(h.realtimeState) != 0) return;
        if (state == protocol::kStateFailed) {
            // The bridge logs the outcome before it stores state 2.
            const auto messages = bridge_.log().messagesFrom(logOffset);
            const auto line = findStartingWith(messages, prefix);
            if (line.find(" FAULTED ") != std::string::npos)
                throw PluginFault("The plug-in of " + describe() + " crashed while loading (" + line +
                                  "); it cannot be used in this bridge.", 0);
            std::string reason;
            for (std::size_t i = 1; i < messages.size(); ++i)
                if (messages[i] == line && !messages[i - 1].starts_with("LOAD ")) reason = ": " + messages[i - 1];
            throw Error("The plug-in of " + describe() + " could not be loaded" + reason +
                        "; check that the file exists and is a 64-bit Windows plug-in.");
        }
        const auto now = Clock::now();
        if (now >= nextLogCheck) {
            nextLogCheck = now + std::chrono::milliseconds(20);
            const auto line = findStartingWith(bridge_.log().messagesFrom(logOffset), prefix + "ipc.open FAILED");
            if (!line.empty())
                throw Error("The bridge could not open the shared memory of " + describe() + " (" + line +
                            "); check /dev/shm and that the bridge runs for this host process.");
            if (auto code = bridge_.exitCode())
                throw Error("The bridge exited with code " + std::to_string(*code) + " while loading " +
                            describe() + "; see its log in " + bridge_.tempDir().string() + ".");
        }
        if (now >= deadline)
            throw TimeoutError((state == protocol::kStateReady ? "The audio thread of " + describe() + " did not start within "
                                                               : "The bridge gave no answer to loading " + describe() + " within ") +
                               std::to_string(timeout.count()) + " ms; the plug-in may hang in its start-up.");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ---- facts ----

std::int32_t Instance::inputs() const noexcept { return acquire(objects_.block()->header.numInputs); }
std::int32_t Instance::outputs() const noexcept { return acquire(objects_.block()->header.numOutputs); }
std::int32_t Instance::latency() const noexcept { return acquire(objects_.block()->header.latency); }
AudioBuses Instance::audioBuses() const noexcept {
    protocol::BlockHeader& header = objects_.block()->header;
    return {acquire(header.pluginMainInputs), acquire(header.pluginSidechainInputs), acquire(header.pluginMainOutputs)};
}
bool Instance::hasEditor() const noexcept {
    return acquire(objects_.block()->header.editorAvailability) == protocol::kEditorAvailable;
}
std::int32_t Instance::bridgePid() const noexcept { return acquire(objects_.block()->header.bridgePid); }
std::int32_t Instance::audioTid() const noexcept { return acquire(objects_.block()->header.audioTid); }
bool Instance::realtime() const noexcept {
    return acquire(objects_.block()->header.realtimeState) == protocol::kRealtimeOn;
}
bool Instance::faulted() const noexcept {
    return acquire(objects_.block()->header.state) == protocol::kStateFailed;
}
std::uint32_t Instance::faultCode() const noexcept { return acquire(objects_.block()->header.faultCode); }

std::vector<std::string> Instance::portNames() const {
    std::vector<std::string> names;
    for (const auto& raw : objects_.block()->header.portNames) {
        const auto* end = std::find(std::begin(raw), std::end(raw), '\0');
        if (end == std::begin(raw)) break;
        names.emplace_back(std::begin(raw), end);
    }
    return names;
}

void Instance::setBusEnableMask(std::uint32_t mask) noexcept {
    std::atomic_ref<std::uint32_t>(header().busEnableMask).store(mask, std::memory_order_release);
}

std::uint32_t Instance::busEnableMask() const noexcept {
    return std::atomic_ref<std::uint32_t>(objects_.block()->header.busEnableMask).load(std::memory_order_acquire);
}

// ---- audio thread ----

void Instance::setTimeSignature(std::int32_t numerator, std::int32_t denominator) noexcept {
    auto& h = header();
    std::atomic_ref<std::int32_t>(h.timeSigNumerator).store(numerator, std::memory_order_relaxed);
    std::atomic_ref<std::int32_t>(h.timeSigDenominator).store(denominator, std::memory_order_relaxed);
}

protocol::BlockSlot& Instance::slotFor(std::uint64_t sequence) noexcept {
    return objects_.block()->slots[sequence % protocol::kSlotCount];
}

void Instance::wake() noexcept {
    std::uint32_t* word = objects_.requestWord();
    // Only the setter that turns 0 into 1 needs to wake: a word already at 1
    // has a wake on its way, and the bridge re-checks the word before it sleeps.
    const std::uint32_t old = std::atomic_ref<std::uint32_t>(*word).exchange(1, std::memory_order_acq_rel);
    if (old == 0) ::syscall(SYS_futex, word, FUTEX_WAKE, 1, nullptr, nullptr, 0);  // shared, not _PRIVATE
}

void Instance::publish(std::uint64_t sequence, SubmitOptions options) noexcept {
    // Release: a bridge that sees the number also sees the rest of the slot.
    std::atomic_ref<std::uint64_t>(slotFor(sequence).sequence).store(sequence, std::memory_order_release);
    nextSequence_ = std::max(nextSequence_, sequence + 1);
    if (options.wake) wake();
}

detail::WaitOutcome Instance::waitForSlot(std::uint64_t sequence, std::chrono::milliseconds timeout) noexcept {
    // The slot may be reused once the block it holds is done, or when that
    // block is older than n - 24 (abandoned by a raw publish; the bridge skips it).
    auto& slot = slotFor(sequence);
    return waitForBlock(timeout, [&] {
        const std::uint64_t held = acquire(slot.sequence);
        return held + protocol::kSlotCount < sequence || acquire(slot.completed) >= held;
    });
}

std::uint64_t Instance::submit(const BlockInput& input, SubmitOptions options, std::chrono::milliseconds timeout) {
    throwIfBridgeExited();
    const std::uint64_t n = nextSequence_;
    const auto outcome = waitForSlot(n, timeout);
    if (outcome == detail::WaitOutcome::stopped) throwStopped();
    if (outcome == detail::WaitOutcome::timedOut)
        throw TimeoutError("Block " + std::to_string(acquire(slotFor(n).sequence)) + " of " + describe() +
                           " was not done within " + std::to_string(timeout.count()) + " ms, so block " +
                           std::to_string(n) + " cannot take its slot; the bridge is overloaded or hung.");
    fillSlot(slotFor(n), input);
    publish(n, options);
    return n;
}

bool Instance::isDone(std::uint64_t sequence) const noexcept {
    auto& slot = objects_.block()->slots[sequence % protocol::kSlotCount];
    return acquire(slot.completed) >= sequence;
}

void Instance::throwFault() const {
    const auto code = faultCode();
    throw PluginFault("The plug-in of " + describe() + " crashed while processing (exception " + hexCode(code) +
                          "); it processes no more blocks, so unload or reload it.",
                      code);
}

template <typename Done>
detail::WaitOutcome Instance::waitForBlock(std::chrono::milliseconds timeout, Done done) noexcept {
    return detail::waitForCompletion(*objects_.response(), timeout, *serviceTime_, done,
                                     [this] { return faulted() || !bridge_.running(); });
}

void Instance::throwStopped() const {
    throwIfBridgeExited();
    throwFault();
}

void Instance::throwIfBridgeExited() const {
    if (!bridge_.running()) bridge_.throwIfExited("using " + describe());
}

void Instance::wait(std::uint64_t sequence, std::chrono::milliseconds timeout) {
    const auto outcome = waitForBlock(timeout, [&] { return isDone(sequence); });
    if (outcome == detail::WaitOutcome::stopped) throwStopped();
    if (outcome == detail::WaitOutcome::timedOut)
        throw TimeoutError("Block " + std::to_string(sequence) + " of " + describe() + " was not done within " +
                           std::to_string(timeout.count()) + " ms; the bridge is overloaded or hung.");
}

const float* Instance::output(std::uint64_t sequence, std::uint32_t channel) const noexcept {
    if (channel >= protocol::kOutputChannels) return nullptr;
    return objects_.block()->slots[sequence % protocol::kSlotCount].outputs[channel];
}

void Instance::copyOutputs(std::uint64_t sequence, std::uint32_t frames, std::span<float* const> outputs) const noexcept {
    const std::uint32_t count = std::min(frames, protocol::kMaxFrames);
    const std::size_t channels = std::min<std::size_t>(outputs.size(), protocol::kOutputChannels);
    for (std::size_t c = 0; c < channels; ++c)
        if (outputs[c]) std::memcpy(outputs[c], output(sequence, static_cast<std::uint32_t>(c)), count * sizeof(float));
}

void Instance::process(const BlockInput& input, std::span<float* const> outputs, std::chrono::milliseconds timeout) {
    const std::uint64_t n = submit(input, {}, timeout);
    wait(n, timeout);
    copyOutputs(n, input.frames, outputs);
}

BlockOutcome Instance::tryProcess(const BlockInput& input, std::span<float* const> outputs,
                                  std::chrono::milliseconds timeout) noexcept {
    if (!bridge_.running()) return BlockOutcome::bridgeEnded;
    const std::uint64_t n = nextSequence_;
    auto outcome = waitForSlot(n, timeout);
    if (outcome == detail::WaitOutcome::done) {
        fillSlot(slotFor(n), input);
        publish(n);
        outcome = waitForBlock(timeout, [&] { return isDone(n); });
    }
    switch (outcome) {
    case detail::WaitOutcome::done:
        copyOutputs(n, input.frames, outputs);
        return BlockOutcome::done;
    case detail::WaitOutcome::timedOut:
        return BlockOutcome::late;
    case detail::WaitOutcome::stopped:
        break;
    }
    return faulted() ? BlockOutcome::faulted : BlockOutcome::bridgeEnded;
}

bool Instance::queueParameter(std::uint32_t paramId, double value, std::int32_t frameOffset) noexcept {
    auto& h = header();
    const std::uint32_t w = std::atomic_ref<std::uint32_t>(h.paramWrite).load(std::memory_order_relaxed);
    if (!paramRingHasRoom(w, acquire(h.paramRead))) return false;
    h.paramChanges[w % protocol::kParamRingSize] = protocol::ParamChange{paramId, 0, value, frameOffset, 0};
    std::atomic_ref<std::uint32_t>(h.paramWrite).store(w + 1, std::memory_order_release);
    return true;
}

// ---- command thread ----

std::filesystem::path Instance::stateFile() const {
    return bridge_.tempDir() / (std::string(protocol::kStateFilePrefix) + key() + ".bin");
}

std::filesystem::path Instance::parameterFile() const {
    return bridge_.tempDir() / (std::string(protocol::kParamFilePrefix) + key() + ".txt");
}

bool Instance::caughtUp(CommandCount& count, std::uint32_t& serial) const noexcept {
    // Free-running 32-bit counters: the difference is exact across wrap-around.
    const std::uint32_t completedSince = acquire(serial) - count.seen;
    if (completedSince < count.owed) return false;
    count.seen += count.owed;
    count.owed = 0;
    return true;
}

void Instance::settle(const std::string& word, CommandCount& count, std::uint32_t& serial) {
    const auto deadline = Clock::now() + commandTimeout_;
    while (!caughtUp(count, serial)) {
        throwIfBridgeExited();
        if (Clock::now() >= deadline)
            throw TimeoutError("An earlier command of " + describe() + " has still not finished after " +
                               std::to_string(commandTimeout_.count()) + " more ms, so " + word +
                               " cannot run yet; the plug-in or the bridge is busy or hung, try again later.");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::uint32_t Instance::runCommand(const std::string& word, const std::string& args, CommandCount& count,
                                   std::uint32_t& serial, std::uint32_t& status, std::string& detail) {
    throwIfBridgeExited();
    const auto mark = bridge_.log().size();
    bridge_.send(word + " " + idText(id_) + args);
    ++count.owed;  // ours, after any earlier ones that timed out
    const std::string prefix = word + " id=" + idText(id_) + " ";
    const auto deadline = Clock::now() + commandTimeout_;
    auto nextLogCheck = Clock::now() + std::chrono::milliseconds(20);
    while (!caughtUp(count, serial)) {
        throwIfBridgeExited();
        const auto now = Clock::now();
        if (now >= nextLogCheck) {
            nextLogCheck = now + std::chrono::milliseconds(20);
            if (!findStartingWith(bridge_.log().messagesFrom(mark), prefix + "no such instance").empty())
                throw Error("The bridge does not know " + describe() + " for " + word +
                            "; it has been unloaded or the bridge was restarted, so load it again.");
        }
        if (now >= deadline)
            throw TimeoutError(word + " for " + describe() + " got no answer within " +
                               std::to_string(commandTimeout_.count()) + " ms; the bridge is busy or hung.");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The bridge runs commands in order, so the last status is ours; it was
    // written before the serial moved.
    const std::uint32_t result = acquire(status);
    if (result != 0) {
        const auto line = findStartingWith(bridge_.log().messagesFrom(mark), prefix + "FAULTED");
        if (!line.empty()) detail = " (" + line + ")";
    }
    return result;
}

void Instance::setSampleRate(double hz) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, hz).ptr;  // locale-free
    std::string detail;
    auto& h = header();
    if (runCommand("SETRATE", " " + std::string(text, end), control_, h.controlSerial, h.controlStatus, detail) != 0)
        throw Error("The plug-in of " + describe() + " refused the sample rate " + std::string(text, end) +
                    " Hz" + detail + "; use a positive rate the plug-in supports.");
}

std::vector<std::uint8_t> Instance::saveState() {
    std::string detail;
    auto& h = header();
    const auto file = stateFile();
    if (runCommand("SAVESTATE", "", control_, h.controlSerial, h.controlStatus, detail) != 0)
        throw Error("Saving the state of " + describe() + " failed" + detail +
                    "; the plug-in may not support saving its state.");
    if (!std::filesystem::exists(file))
        throw Error("The bridge reported the state of " + describe() + " saved, but " + file.string() +
                    " is missing; check the bridge's temporary directory.");
    // The file stays: the next SAVESTATE replaces it, and it goes with the
    // bridge's temporary directory.
    return readFile(file);
}

void Instance::loadState(std::span<const std::uint8_t> state) {
    const auto file = stateFile();
    // A late SAVESTATE would overwrite the file we are about to write.
    throwIfBridgeExited();
    settle("LOADSTATE", control_, header().controlSerial);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(state.data()), static_cast<std::streamsize>(state.size()));
        if (!out)
            throw Error("Cannot write the state file " + file.string() + " for " + describe() +
                        "; check the free space in " + bridge_.tempDir().string() + ".");
    }
    std::string detail;
    auto& h = header();
    if (runCommand("LOADSTATE", "", control_, h.controlSerial, h.controlStatus, detail) == 0) return;
    if (faulted())
        throw PluginFault("The plug-in of " + describe() + " crashed while restoring its state" + detail +
                              "; it processes no more blocks, so reload it.",
                          faultCode());
    throw Error("Restoring a state of " + std::to_string(state.size()) + " bytes into " + describe() +
                " failed; the state may come from another plug-in or version.");
}

std::vector<ParameterInfo> Instance::parameters() {
    std::string detail;
    auto& h = header();
    const auto file = parameterFile();
    if (runCommand("PARAMINFO", "", paramInfo_, h.paramInfoSerial, h.paramInfoStatus, detail) != 0)
        throw Error("Listing the parameters of " + describe() + " failed" + detail +
                    "; the plug-in may not be loaded.");
    const auto bytes = readFile(file);
    return parseParameterList(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

InstanceChanges Instance::pollChanges() noexcept {
    auto& h = header();
    InstanceChanges c;
    if (const auto s = acquire(h.paramEditSerial); s != seenParamEdit_) {
        seenParamEdit_ = s;
        c.parametersEdited = true;
        if (const auto last = acquire(h.lastEditedParam); last != 0) c.lastEditedParameter = last - 1;
    }
    if (const auto s = acquire(h.latencySerial); s != seenLatency_) {
        seenLatency_ = s;
        c.latencyChanged = true;
    }
    c.latency = acquire(h.latency);
    if (const auto s = acquire(h.editorSizeSerial); s != seenEditorSize_) {
        seenEditorSize_ = s;
        c.editorResized = true;
    }
    c.editorWidth = acquire(h.editorWidth);
    c.editorHeight = acquire(h.editorHeight);
    return c;
}

// ---- editor ----

EditorSize Instance::requestEditor(std::uint64_t parent, std::chrono::milliseconds timeout) {
    auto& h = header();
    const auto mark = bridge_.log().size();
    bridge_.send("SHOW " + idText(id_) + " " + std::to_string(parent));
    const std::string prefix = "SHOW id=" + idText(id_) + " ";
    const auto deadline = Clock::now() + timeout;
    // Only the answer says that the X11 window is published: a plug-in may
    // publish a size from inside its own opening, before the window id.
    for (;;) {
        const auto messages = bridge_.log().messagesFrom(mark);
        const auto answer = std::find_if(messages.begin(), messages.end(),
                                         [&](const std::string& m) { return m.starts_with(prefix); });
        if (answer != messages.end()) {
            if (answer->starts_with(prefix + "ok ")) break;
            if (answer->starts_with(prefix + "no such instance"))
                throw Error("The bridge does not know " + describe() +
                            " for SHOW; it has been unloaded or the bridge was restarted, so load it again.");
            if (answer->find(" FAULTED ") != std::string::npos)
                throw Error("The editor of " + describe() + " crashed while opening (" + *answer +
                            "); the plug-in goes on processing, but its editor cannot be shown.");
            // The reason is the bridge's line just before the answer.
            const std::string reason = answer != messages.begin() ? " (" + *std::prev(answer) + ")" : "";
            throw Error("The bridge could not open the editor of " + describe() + reason +
                        "; the plug-in may have no editor.");
        }
        if (Clock::now() >= deadline)
            throw TimeoutError("SHOW for " + describe() + " got no answer within " + std::to_string(timeout.count()) +
                               " ms; the plug-in may hang while opening its editor.");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {acquire(h.editorWidth), acquire(h.editorHeight)};
}

EditorEmbedding& Instance::showEditor(std::uint64_t parent, const EmbedOptions& options) {
    if (editor_ && editor_->parent() == parent) return *editor_;
    hideEditor();
    const EditorSize size = requestEditor(parent, options.timeout);
    try {
        const std::uint32_t window = acquire(header().x11Window);
        if (window == 0)
            throw Error("Wine gave the editor of " + describe() +
                        " no X11 window; run the bridge with DISPLAY set, under Wine's X11 driver.");
        editor_ = std::make_unique<EditorEmbedding>(header(), window, parent, size, options);
    } catch (...) {
        try { bridge_.send("HIDE " + idText(id_)); } catch (...) {}
        throw;
    }
    bridge_.send("EMBEDDED " + idText(id_));
    return *editor_;
}

void Instance::hideEditor() {
    if (!editor_) return;
    // The window leaves the parent before the bridge destroys it.
    editor_.reset();
    if (!bridge_.exitCode()) bridge_.send("HIDE " + idText(id_));
}

}  // namespace ostrevane
