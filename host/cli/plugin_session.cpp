#include "plugin_session.hpp"

#include "bridge_faults.hpp"
#include "cli_error.hpp"
#include "wine_environment.hpp"

#include <ostrevane/errors.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

namespace ostrevane::cli {
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kInstanceId = 1;
constexpr auto kFaultLineWait = std::chrono::milliseconds(1000);

bool prefixExists(const WineSetup& wine) {
    fs::path root = wine.prefix;
    if (root.empty()) {
        const char* home = std::getenv("HOME");
        root = fs::path(home ? home : "/root") / ".wine";
    }
    return fs::exists(root / "system.reg");
}

}  // namespace

PluginSession::PluginSession(const std::string& pluginPath, std::uint32_t sampleRate, std::uint32_t maxBlock,
                             const std::string& pluginId)
    : path_(pluginPath), binary_(inspectPlugin(pluginPath)) {
    BridgeOptions options;
    options.wine = wineSetupFor(binary_.arch);
    try {
        if (!prefixExists(options.wine))
            std::fprintf(stderr, "ostrevane: creating the Wine prefix (first run only, takes a few seconds)\n");
        ensureWinePrefix(options.wine);
        bridge_ = std::make_unique<Bridge>(options);
    } catch (const Error& e) {
        throw CliError(std::string("cannot start the bridge under Wine: ") + e.what());
    }

    InstanceConfig config;
    config.id = kInstanceId;
    config.pluginPath = fs::absolute(pluginPath).lexically_normal().string();
    if (!pluginId.empty()) config.pluginPath += "\t" + pluginId;
    config.sampleRate = sampleRate;
    config.maxBlock = maxBlock;
    try {
        instance_ = std::make_unique<Instance>(*bridge_, config);
    } catch (const Error& e) {
        auto messages = bridge_->log().messages();
        if (auto fault = loadFaultOf(messages, kInstanceId))
            throw CliError("the plug-in crashed while loading: " + *fault, ExitCode::pluginCrashed);
        std::string reason = loadFailureOf(messages).value_or(e.what());
        throw CliError(pluginPath + " could not be loaded as a " + kindName(binary_.kind) + " plug-in (" + reason +
                       ")");
    }
}

PluginSession::~PluginSession() = default;

std::string PluginSession::faultText(const std::optional<std::string>& description, std::uint32_t code) const {
    if (description) return *description;
    char text[48];
    std::snprintf(text, sizeof text, "exception 0x%08X", code);
    return text;
}

std::string PluginSession::processFaultDescription() const {
    auto line = bridge_->log().waitForText("process fault: ", kFaultLineWait);
    return faultText(line ? processFaultOf({*line}) : std::nullopt, instance_->faultCode());
}

void PluginSession::loadStateFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CliError("cannot read state file " + file);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        instance_->loadState(bytes);
    } catch (const Error&) {
        if (instance_->faulted()) {
            auto fault = commandFaultOf(bridge_->log().messages(), "LOADSTATE", instance_->id());
            throw CliError("the plug-in crashed while loading the state file " + file + ": " +
                               faultText(fault, instance_->faultCode()),
                           ExitCode::pluginCrashed);
        }
        throw CliError("the plug-in rejected the state file " + file);
    }
}

void PluginSession::enableBuses(std::uint32_t mask) {
    const std::uintmax_t mark = bridge_->log().size();
    instance_->setBusEnableMask(mask);
    const auto deadline = std::chrono::steady_clock::now() + kFaultLineWait;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const std::string& message : bridge_->log().messagesFrom(mark))
            if (message.find("buses switched") != std::string::npos) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void PluginSession::saveStateFile(const std::string& file) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = instance_->saveState();
    } catch (const Error& e) {
        throw CliError(std::string("the plug-in could not save its state: ") + e.what());
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw CliError("cannot write state file " + file);
}

}  // namespace ostrevane::cli
