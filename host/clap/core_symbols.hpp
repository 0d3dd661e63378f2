// What the stub in every .clap file and the wrapper's core agree on.
#pragma once

namespace ostrevane::clap_wrapper {

// The description `ostrevane sync` writes beside each .clap file.
inline constexpr char kDescriptionSuffix[] = ".conf";
// Its line naming the core: "clap-core <absolute path>".
inline constexpr char kCoreKey[] = "clap-core";
// const clap::PluginFactory* (const char* descriptionFile), exported by the
// core: the factory of one .clap file's plug-in.
inline constexpr char kFactorySymbol[] = "ostrevane_clap_factory";

}  // namespace ostrevane::clap_wrapper
