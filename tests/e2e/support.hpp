// What every end-to-end test needs: the Wine set-up of this build tree, the
// fixture plug-ins' folder, and a few waiting helpers.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include <ostrevane/ostrevane.hpp>

namespace e2e {

using namespace std::chrono_literals;

// wine64, the build's Wine prefix and the x86_64 bridge folder.
ostrevane::WineSetup wine();
// The same with the prefix of the tests with windows (x11_support.hpp).
ostrevane::WineSetup windowedWine();
// Bridge options with wine() filled in.
ostrevane::BridgeOptions bridgeOptions();
// Where the Windows sub-build puts the fixture plug-ins.
std::filesystem::path pluginDir();

// A 32-bit DLL's PE header and nothing more: all the library reads of a
// plug-in file before it picks a bridge.
void writeI386LibraryHeader(const std::filesystem::path& path);
// A Wine folder under `parent` whose i386 loader fails to start. Some
// machines run 32-bit programs and some do not; this stands for the ones that
// do not. Returns the folder's wine64.
std::filesystem::path wineWithoutI386(const std::filesystem::path& parent);

// Generous limits: the machine is shared, and Wine start-up varies a lot.
inline constexpr auto kLogWait = 10s;
inline constexpr auto kExitWait = 10s;

}  // namespace e2e
