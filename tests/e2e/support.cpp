#include "support.hpp"

#include <fstream>
#include <vector>

namespace e2e {

ostrevane::WineSetup wine() {
    ostrevane::WineSetup w;
    w.prefix = OSTREVANE_TEST_WINEPREFIX;
    w.bridgeDir = OSTREVANE_TEST_WIN64_BIN;
    return w;
}

ostrevane::WineSetup windowedWine() {
    ostrevane::WineSetup w = wine();
    w.prefix = OSTREVANE_TEST_X11_WINEPREFIX;
    return w;
}

ostrevane::BridgeOptions bridgeOptions() {
    ostrevane::BridgeOptions o;
    o.wine = wine();
    return o;
}

std::filesystem::path pluginDir() { return OSTREVANE_TEST_WIN64_BIN; }

void writeI386LibraryHeader(const std::filesystem::path& path) {
    std::vector<char> bytes(0x200, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = 0x40;
    bytes[0x40] = 'P';
    bytes[0x41] = 'E';
    bytes[0x44] = 0x4C;  // machine 0x014C
    bytes[0x45] = 0x01;
    bytes[0x40 + 23] = 0x21;  // characteristics: DLL
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path wineWithoutI386(const std::filesystem::path& parent) {
    const auto folder = parent / "wine-without-i386";
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink("/usr/lib/wine/wine64", folder / "wine64");
    std::ofstream(folder / "wine") << "#!/bin/sh\nexit 126\n";
    std::filesystem::permissions(folder / "wine", std::filesystem::perms::owner_all);
    return folder / "wine64";
}

}  // namespace e2e
