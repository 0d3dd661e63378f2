// CTest fixture: `setup` creates the tests' Wine prefix (once) and starts a
// persistent wineserver for it; `cleanup` stops that server.
#include <cstdio>
#include <cstring>
#include <exception>

#include <ostrevane/errors.hpp>
#include <ostrevane/wine.hpp>

int main(int argc, char** argv) {
    ostrevane::WineSetup wine;
    wine.prefix = OSTREVANE_TEST_WINEPREFIX;
    wine.bridgeDir = OSTREVANE_TEST_BRIDGE_DIR;
    try {
        if (argc == 2 && std::strcmp(argv[1], "setup") == 0) {
            ostrevane::ensureWinePrefix(wine);
            ostrevane::startPersistentWineServer(wine);
            // A crash outside the bridge's guards must end the process under
            // test, not leave it waiting for a debugger that nobody attaches.
            ostrevane::runWineProgram(
                wine, {"reg", "delete", "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug", "/v", "Debugger", "/f"},
                std::chrono::seconds(60));
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "cleanup") == 0) {
            ostrevane::stopWineServer(wine);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: %s setup|cleanup\n", argv[0]);
    return 2;
}
