/*
 * Sorts a path into a plug-in kind by comparing its end with the known extensions, with VST2 as
 * the fallback.
 */
#include "kinds/plugin_kind.hpp"

namespace ostrevane {
namespace {

wchar_t asciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Only text is folded to lower case, so suffix must already be lower case.
bool endsWithNoCase(std::wstring_view text, std::wstring_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::wstring_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (asciiLower(tail[i]) != suffix[i]) return false;
    }
    return true;
}

}  // namespace

PluginKind pluginKindOf(std::wstring_view path) {
    while (!path.empty() && (path.back() == L'/' || path.back() == L'\\')) path.remove_suffix(1);
    if (endsWithNoCase(path, L".vst3")) return PluginKind::vst3;
    if (endsWithNoCase(path, L".clap")) return PluginKind::clap;
    return PluginKind::vst2;
}

}  // namespace ostrevane
