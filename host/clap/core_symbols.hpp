// What the stub in every .clap file and the wrapper's core agree on.
#pragma once

namespace ostrevane::clap_wrapper {

// The description `ostrevane sync` writes beside each .clap file.
inline constexpr char kDescriptionSuffix[] = ".conf";
// The description's format; its line "clap-core <absolute path>" names the core.
inline constexpr char kFormat[] = "clap";
// const clap::PluginFactory* (const char* descriptionFile), exported by the
// core: the factory of one .clap file's plug-in.
inline constexpr char kFactorySymbol[] = "ostrevane_clap_factory";

}  // namespace ostrevane::clap_wrapper
