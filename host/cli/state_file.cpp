/*
 * Wraps a plug-in's state bytes in a short text header and takes them out again, passing files
 * without that header through as raw state. The encoder and decoder must agree on the magic word,
 * the keys and the empty line that ends the header. The identity stored there can be recovered
 * from the bridge's log messages, and can be put into words for messages to the user.
 */
#include "state_file.hpp"

#include "cli_error.hpp"

#include <algorithm>
#include <charconv>

namespace ostrevane::cli {

namespace {

constexpr std::string_view kMagic = "OstrevaneState ";
constexpr int kFormat = 1;

// One header line's value: no line breaks.
std::string oneLine(std::string text) {
    // A line break inside an id or name would start a false header line, and two in a row would
    // end the header early. Each becomes a space.
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

std::optional<PluginKind> kindNamed(std::string_view name) {
    for (PluginKind kind : {PluginKind::vst2, PluginKind::vst3, PluginKind::clap})
        if (name == kindName(kind)) return kind;
    return std::nullopt;
}

}  // namespace

std::string describeIdentity(const PluginIdentity& identity) {
    std::string text = std::string("the ") + kindName(identity.kind) + " plug-in \"" + identity.name + "\"";
    if (!identity.id.empty()) text += " (id " + identity.id + ")";
    return text;
}

std::vector<std::uint8_t> encodeStateFile(const PluginIdentity& identity, std::span<const std::uint8_t> state) {
    const std::string header = std::string(kMagic) + std::to_string(kFormat) + "\nkind " + kindName(identity.kind) +
                               "\nid " + oneLine(identity.id) + "\nname " + oneLine(identity.name) + "\nbytes " +
                               std::to_string(state.size()) + "\n\n";
    std::vector<std::uint8_t> file(header.begin(), header.end());
    file.insert(file.end(), state.begin(), state.end());
    return file;
}

StateFileContents decodeStateFile(std::span<const std::uint8_t> file, const std::string& name) {
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    if (!text.starts_with(kMagic)) return {std::nullopt, {file.begin(), file.end()}};

    auto damaged = [&name](const std::string& why) {
        return CliError("the state file " + name + " has a damaged header (" + why + ")");
    };
    // The first empty line ends the header. State bytes may contain the same pair later, which
    // does no harm since the search stops at the first.
    const std::size_t end = text.find("\n\n");
    if (end == std::string_view::npos) throw damaged("it has no end");
    // Keeps the last line's own line break, so every search for '\n' in the loop succeeds and the
    // loop ends exactly when the text is used up.
    std::string_view header = text.substr(0, end + 1);
    std::optional<PluginKind> kind;
    std::optional<std::uint64_t> bytes;
    PluginIdentity identity{PluginKind::vst2, {}, {}};
    bool first = true;
    while (!header.empty()) {
        const std::size_t eol = header.find('\n');
        const std::string_view line = header.substr(0, eol);
        header.remove_prefix(eol + 1);
        const std::size_t blank = line.find(' ');
        const std::string_view key = line.substr(0, blank);
        const std::string_view value = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        // The first line carries the format number, so an unknown format is refused before any of
        // its keys are interpreted.
        if (first) {
            first = false;
            if (value != std::to_string(kFormat))
                throw CliError("the state file " + name + " has the format " + std::string(value) +
                               ", which this ostrevane does not know; use the version that wrote it");
        } else if (key == "kind") {
            kind = kindNamed(value);
            if (!kind) throw damaged("unknown kind \"" + std::string(value) + "\"");
        } else if (key == "id") {
            identity.id = value;
        } else if (key == "name") {
            identity.name = value;
        } else if (key == "bytes") {
            std::uint64_t n = 0;
            auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // The number must fill the whole value: "12x" stops at the x and is refused, and an
            // empty value fails to parse.
            if (ec != std::errc() || ptr != value.data() + value.size()) throw damaged("bad byte count");
            bytes = n;
        }  // other keys: from a later version, not needed to restore
    }
    if (!kind || !bytes) throw damaged("no kind or no byte count");
    identity.kind = *kind;
    // Skips both line breaks. With the pair at offset 60 the state starts at 62, so a 74-byte file
    // holds 12 bytes of state and must announce exactly 12.
    const std::size_t start = end + 2;
    if (file.size() - start != *bytes)
        throw CliError("the state file " + name + " is " + (file.size() - start < *bytes ? "truncated" : "damaged") +
                       ": its header announces " + std::to_string(*bytes) + " bytes of state and the file holds " +
                       std::to_string(file.size() - start));
    return {identity, {file.begin() + static_cast<std::ptrdiff_t>(start), file.end()}};
}

PluginIdentity identityFromLog(const std::vector<std::string>& messages, PluginKind kind,
                               const std::string& fileName) {
    PluginIdentity identity{kind, {}, {}};
    // Searches from the newest message back, so the latest load wins. The offset 15 is the length
    // of "load: identity ", and 6 below is that of " name=". From "uid=4F734678 name=Gain" come
    // the id 4F734678 and the name Gain; without " name=" the whole rest is the id.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        const std::size_t at = it->find("load: identity ");
        if (at == std::string::npos) continue;
        std::string_view rest = std::string_view(*it).substr(at + 15);
        const std::size_t nameAt = rest.find(" name=");
        std::string_view idPart = rest.substr(0, nameAt);
        if (idPart.starts_with("uid=")) idPart.remove_prefix(4);
        else if (idPart.starts_with("id=")) idPart.remove_prefix(3);
        identity.id = idPart;
        if (nameAt != std::string_view::npos) identity.name = rest.substr(nameAt + 6);
        break;
    }
    if (identity.name.empty()) identity.name = fileName;
    return identity;
}

}  // namespace ostrevane::cli
