/*
 * Splits the load request into file path and plug-in id, creates the implementation for the file's
 * kind and loads it, with creation and loading inside the same crash guard.
 */
#include "kinds/plugin_factory.hpp"

#include "clap/clap_plugin.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "kinds/plugin_kind.hpp"
#include "vst2/vst2_loader.hpp"
#include "vst2/vst2_plugin.hpp"
#include "vst3/vst3_plugin.hpp"

namespace ostrevane {
namespace {

std::unique_ptr<HostedPlugin> createPlugin(PluginKind kind) {
    switch (kind) {
    case PluginKind::vst3: return std::make_unique<Vst3Plugin>();
    case PluginKind::clap: return createClapPlugin();
    case PluginKind::vst2: break;
    }
    return std::make_unique<Vst2Plugin>();
}

}  // namespace

bool loadPlugin(std::unique_ptr<HostedPlugin>& plugin, const std::wstring& path, std::uint32_t sampleRate,
                std::uint32_t maxBlock, protocol::SharedBlock* shared, LoadFault& fault) {
    const std::size_t tab = path.find(L'\t');
    // Without a tab, tab is npos and substr takes the whole string.
    std::wstring filePath = path.substr(0, tab);
    const std::string pluginId = tab == std::wstring::npos ? std::string() : wideToUtf8(path.substr(tab + 1));
    // A leading slash marks the Unix form; a path such as C:\x.dll passes unchanged.
    if (!filePath.empty() && filePath.front() == L'/') filePath = unixToDosPath(wideToUtf8(filePath));

    bool loaded = false;
    const bool clean = guardedCall(fault, [&] {
        // Assigned before load() runs, so after a crash in there the object still belongs to the
        // caller.
        plugin = createPlugin(pluginKindOf(filePath));
        loaded = plugin->load(filePath, pluginId, sampleRate, static_cast<std::int32_t>(maxBlock), shared);
    });
    // A crash inside a VST2 entry point leaves the context pointing at this
    // instance; later callbacks on this thread must not find it.
    setLoadingContext(nullptr);
    return clean && loaded;
}

}  // namespace ostrevane
