// ostrevane: renders audio through Windows plug-ins and describes them, using
// the bridge under Wine.
#include "cli_error.hpp"
#include "commands.hpp"
#include "options.hpp"
#include "show_command.hpp"

#include <ostrevane/errors.hpp>

#include <cstdio>
#include <exception>

namespace {

int fail(const char* message, ostrevane::cli::ExitCode code) {
    std::fflush(stdout);
    std::fprintf(stderr, "ostrevane: error: %s\n", message);
    return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ostrevane::cli;
    CLI::App app{"Run Windows audio plug-ins (VST2, VST3, CLAP) on Linux through the Ostrevane bridge under Wine.",
                 "ostrevane"};
    CommandLine line;
    defineCommandLine(app, line);
    ShowOptions show;
    CLI::App* showCommand = defineShowCommand(app, show);
    try {
        app.parse(argc, argv);
        if (*line.infoCommand) return runInfo(line.info);
        if (*showCommand) return runShow(show);
        return runRender(line.render);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here with 0; every command-line mistake with 2.
        return app.exit(e) == 0 ? 0 : static_cast<int>(ExitCode::usage);
    } catch (const CliError& e) {
        return fail(e.what(), e.code());
    } catch (const ostrevane::Error& e) {
        return fail(e.what(), ExitCode::failure);
    } catch (const std::exception& e) {
        return fail(e.what(), ExitCode::failure);
    }
}
