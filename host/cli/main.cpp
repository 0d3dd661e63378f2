// ostrevane: renders audio through Windows plug-ins and describes them, using
// the bridge under Wine.
#include "cli_error.hpp"
#include "commands.hpp"
#include "interruption.hpp"
#include "options.hpp"
#include "scan_command.hpp"
#include "show_command.hpp"
#include "sync_command.hpp"

#include <ostrevane/errors.hpp>

#include <cstdio>
#include <exception>
#include <string>

namespace {

int fail(const std::string& message, ostrevane::cli::ExitCode code) {
    // Puts buffered output ahead of the error text when both streams go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "ostrevane: error: %s\n", message.c_str());
    return static_cast<int>(code);
}

// A failure that a signal caused is reported as the interruption it was.
int failOrInterrupted(const std::string& message, ostrevane::cli::ExitCode code) {
    using namespace ostrevane::cli;
    // Once a signal has arrived, the watcher may have killed the child processes, so the error at
    // hand can be a mere consequence. The exit code becomes the signal's too: 143 for SIGTERM
    // (15).
    if (int signal = interruptingSignal()) {
        const Interrupted interrupted(signal, "the command stopped before it finished");
        return fail(interrupted.what(), interrupted.code());
    }
    return fail(message, code);
}

int runCommand(const ostrevane::cli::CommandLine& line, const ostrevane::cli::ScanOptions& scan,
               CLI::App* scanCommand, const ostrevane::cli::ShowOptions& show, CLI::App* showCommand,
               const ostrevane::cli::SyncOptions& sync, const ostrevane::cli::SyncCommands& syncCommands) {
    using namespace ostrevane::cli;
    // A CLI::App tests true once its command was parsed. Rendering is what remains when none of
    // these was given, so a new command needs its test above the last line.
    if (*line.infoCommand) return runInfo(line.info);
    if (*scanCommand) return runScan(scan);
    if (*showCommand) return runShow(show);
    if (*syncCommands.add) return runAdd(sync);
    if (*syncCommands.remove) return runRemove(sync);
    if (*syncCommands.sync) return runSync(sync);
    if (*syncCommands.status) return runStatus(sync);
    return runRender(line.render);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ostrevane::cli;
    CLI::App app{"Run Windows audio plug-ins on Linux through the Ostrevane bridge under Wine "
                 "(VST2, VST3 and CLAP).",
                 "ostrevane"};
    CommandLine line;
    defineCommandLine(app, line);
    ScanOptions scan;
    CLI::App* scanCommand = defineScan(app, scan);
    ShowOptions show;
    CLI::App* showCommand = defineShowCommand(app, show);
    SyncOptions sync;
    const SyncCommands syncCommands = defineSyncCommands(app, sync);
    try {
        // CLI11 reports help and version requests as exceptions derived from ParseError, so their
        // handlers must come before that one, or asking for help would end as a usage error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return fail(std::string(e.what()) + " (see ostrevane --help)", ExitCode::usage);
    } catch (const CliError& e) {
        return fail(e.what(), e.code());
    }

    // Starts after parsing, so help and usage errors need no thread or handlers. It stands outside
    // the try block so that it still watches while a failed command unwinds and its error is
    // reported.
    InterruptionWatch interruptions;
    try {
        const int code = runCommand(line, scan, scanCommand, show, showCommand, sync, syncCommands);
        // A command that ends in order after a signal (show closing its
        // window) still says it was interrupted.
        if (int signal = interruptingSignal()) return signalExitCode(signal);
        return code;
    } catch (const Interrupted& e) {
        // Caught before its base CliError: it already says what became of the output, which
        // failOrInterrupted would replace with a general sentence.
        return fail(e.what(), e.code());
    } catch (const CliError& e) {
        return failOrInterrupted(e.what(), e.code());
    } catch (const ostrevane::Error& e) {
        return failOrInterrupted(e.what(), ExitCode::failure);
    } catch (const std::exception& e) {
        return failOrInterrupted(e.what(), ExitCode::failure);
    }
}
