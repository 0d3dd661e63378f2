#include "plugin_description.hpp"

#include "cli_error.hpp"
#include "parameter_lookup.hpp"

#include <ostrevane/errors.hpp>
#include <ostrevane/instance.hpp>

#include <algorithm>
#include <cstdio>

namespace ostrevane::cli {

namespace {

std::string format(const char* fmt, double value) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, value);
    return text;
}

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

}  // namespace

PluginDescription describe(const std::string& path, const PluginBinary& binary, Instance& instance) {
    PluginDescription d{path,
                        binary.kind,
                        binary.arch,
                        instance.inputs(),
                        instance.outputs(),
                        {},
                        instance.latency(),
                        instance.hasEditor(),
                        {}};
    for (const std::string& name : instance.portNames())
        if (!name.empty()) d.extraOutputs.push_back(name);
    try {
        d.parameters = instance.parameters();
    } catch (const Error& e) {
        throw CliError(std::string("the plug-in did not list its parameters: ") + e.what());
    }
    return d;
}

std::string formatDescription(const PluginDescription& d) {
    std::string out;
    auto line = [&out](const std::string& label, const std::string& value) {
        out += padded(label + ":", 15) + value + "\n";
    };
    line("Plug-in", d.path);
    line("Kind", kindName(d.kind));
    line("Architecture", architectureName(d.arch));
    line("Audio inputs", std::to_string(d.inputs));
    line("Audio outputs", std::to_string(d.outputs));
    std::string extra;
    for (const std::string& name : d.extraOutputs) extra += (extra.empty() ? "" : ", ") + name;
    line("Extra outputs", extra.empty() ? "none" : extra);
    line("Latency", std::to_string(d.latency) + " samples");
    line("Editor", d.hasEditor ? "yes" : "no");
    line("Parameters", std::to_string(d.parameters.size()));
    if (d.parameters.empty()) return out;

    const bool ranged = d.kind != PluginKind::vst2;
    std::size_t nameWidth = 4;
    for (const ParameterInfo& p : d.parameters) nameWidth = std::max(nameWidth, p.name.size());
    nameWidth = std::min<std::size_t>(nameWidth, 40) + 2;
    std::string header = "  " + padded(parameterKeyName(d.kind), 8) + padded("name", nameWidth) + "value";
    if (ranged) header = padded(header, header.size() + 9) + padded("min", 14) + padded("max", 14) + "flags";
    out += header + "\n";
    for (const ParameterInfo& p : d.parameters) {
        std::string row = "  " + padded(std::to_string(p.id), 8) + padded(p.name, nameWidth);
        if (ranged) {
            row += padded(format("%.6g", p.value), 14) + padded(format("%.6g", p.min), 14) +
                   padded(format("%.6g", p.max), 14) + std::to_string(p.flags);
        } else {
            row += format("%.6f", p.value);
        }
        while (!row.empty() && row.back() == ' ') row.pop_back();
        out += row + "\n";
    }
    return out;
}

}  // namespace ostrevane::cli
