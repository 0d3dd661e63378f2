// CTest fixture: `setup` creates the tests' Wine prefix (once) and starts a
// persistent wineserver for it; `cleanup` stops that server.
#include <cstdio>
#include <cstdlib>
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
            // The prefix's desktop process lives as long as its server and
            // must not hang on an X server of one test: start it without any.
            ::unsetenv("DISPLAY");
            ostrevane::ensureWinePrefix(wine);
            ostrevane::startPersistentWineServer(wine);
            ostrevane::runWineProgram(wine, {"rundll32", "user32.dll,GetDesktopWindow"}, std::chrono::seconds(60));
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
