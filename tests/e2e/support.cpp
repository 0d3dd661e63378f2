#include "support.hpp"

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

}  // namespace e2e
