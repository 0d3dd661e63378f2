#include "support.hpp"

#include <fstream>

namespace e2e {

ostrevane::WineSetup wine() {
    ostrevane::WineSetup w;
    w.prefix = OSTREVANE_TEST_WINEPREFIX;
    w.bridgeDir = OSTREVANE_TEST_WIN64_BIN;
    return w;
}

ostrevane::BridgeOptions bridgeOptions() {
    ostrevane::BridgeOptions o;
    o.wine = wine();
    return o;
}

std::filesystem::path pluginDir() { return OSTREVANE_TEST_WIN64_BIN; }

ostrevane::EnvironmentList testDisplay() {
    std::ifstream in(OSTREVANE_TEST_DISPLAY_FILE);
    long pid = 0;
    std::string display;
    in >> pid >> display;
    return {{"DISPLAY", display}};
}

}  // namespace e2e
