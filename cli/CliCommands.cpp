/*
 * Sends a parsed command line to the command that runs it, and joins a read-back's failed chunks
 * into one line. RunCli hands the words to RunCommandLine, which answers help, version and refused
 * lines itself. It runs decode on the words after it, with Ctrl-C routed to the decoders, and
 * gives every other command a CliContext and Run. Once the command returns, RunCli flushes
 * standard output, and a stream that refused bytes turns the exit code into EXIT_CANNOT_WRITE
 * unless Ctrl-C already set 130.
 */
#include "CliCommands.h"

#include <cstring>

#include "AnalyzerCommands.h"
#include "CliContext.h"
#include "CompareCommand.h"
#include "DecodeCommand.h"
#include "FileCommands.h"
#include "SafeText.h"
#include "TavrelVersion.h"

namespace {

// What went wrong with one chunk, so that runs of the same kind can be joined.
std::string FailureKind(const ChunkFailure& f)
{
    // A USB error is named ahead of the byte counts, so a chunk with both is joined by its error
    // alone.
    if (f.error != 0)
        return UsbErrorName(f.error);
    // "nothing arrived" needs bytes to have been expected; a chunk that expected 0 and got 0 reads
    // "0 of 0 bytes".
    if (f.received == 0 && f.expected > 0)
        return "nothing arrived";
    return std::to_string(f.received) + " of " + std::to_string(f.expected) + " bytes";
}

// ParseCommandLine refuses unknown commands and RunCommandLine returns before this for decode, so
// the last line is reached only for info.
int Run(CliContext& cli)
{
    const std::string& command = cli.options.command;
    if (command == "scan")
        return RunScan(cli);
    if (command == "status")
        return RunStatus(cli);
    if (command == "memtest")
        return RunMemtest(cli);
    if (command == "capture")
        return RunCapture(cli);
    if (command == "convert")
        return RunConvert(cli);
    if (command == "compare")
        return RunCompare(cli);
    return RunInfo(cli);
}

}  // namespace

// Joins failures whose chunk numbers follow one another and whose kinds are equal: chunks 7, 8 and
// 9 timing out, then 12 short, give "7-9 (timeout), 12 (57 of 200 bytes)". The input must be
// ordered by chunk to be joined; a gap, a repeated chunk or a change of kind starts a new entry,
// and an empty list gives "".
std::string DescribeFailedChunks(const std::vector<ChunkFailure>& failures)
{
    std::string text;
    for (std::size_t i = 0; i < failures.size();) {
        std::size_t j = i;
        const std::string kind = FailureKind(failures[i]);
        while (j + 1 < failures.size() && failures[j + 1].chunk == failures[j].chunk + 1 &&
               FailureKind(failures[j + 1]) == kind)
            ++j;
        if (!text.empty())
            text += ", ";
        text += std::to_string(failures[i].chunk);
        if (j > i) {
            text += '-';
            text += std::to_string(failures[j].chunk);
        }
        text += " (";
        text += kind;
        text += ')';
        // Skips past the whole run just written, so each failure appears in exactly one entry.
        i = j + 1;
    }
    return text;
}

namespace {

int RunCommandLine(const std::vector<std::string>& args, CliEnvironment& env)
{
    const ParsedCommandLine parsed = ParseCommandLine(args);
    const CliOptions& o = parsed.options;
    switch (parsed.end) {
    case CommandLineEnd::Help:
        if (o.command == "decode")
            return RunDecodeCommand({"--help"}, env.out, env.err);
        // On help the parser keeps only an empty or known command, and every known command but
        // decode has a usage entry.
        env.out << (o.command.empty() ? ProgramUsage() : *CommandUsage(o.command));
        return EXIT_DONE;
    case CommandLineEnd::Version:
        env.out << "tavrel-cli " << TAVREL_VERSION << "\n";
        return EXIT_DONE;
    case CommandLineEnd::Refused:
        // The hint names the command only when it has its own usage text; otherwise it points to
        // the program's --help.
        env.err << "tavrel-cli: " << PrintableText(UsageError(parsed.error, CommandUsage(o.command) ? o.command : ""))
                << "\n";
        return EXIT_USAGE;
    case CommandLineEnd::Run:
        break;
    }
    if (o.command == "decode") {
        // The decoders are stopped on Ctrl-C, and the command ends with 130 once they are.
        if (env.stopsOnInterrupt != nullptr)
            env.stopsOnInterrupt->store(true);
        const int code = RunDecodeCommand(parsed.decodeArgs, env.out, env.err, env.interrupted, env.input);
        if (env.stopsOnInterrupt != nullptr)
            env.stopsOnInterrupt->store(false);
        return code;
    }
    CliContext cli(o, env);
    return Run(cli);
}

}  // namespace

int ReportWriteError(std::ostream& err, int error)
{
    // An errno of 0 prints "write error" with no reason after it.
    err << "tavrel-cli: write error" << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "\n"
        << std::flush;
    return EXIT_CANNOT_WRITE;
}

int RunCli(const std::vector<std::string>& args, CliEnvironment& env)
{
    const int code = RunCommandLine(args, env);
    // Whatever the command printed must have arrived: a full disk or a closed pipe is an error.
    if (env.out.flush())
        return code;
    ReportWriteError(env.err, env.outError ? env.outError() : 0);
    // 130 is kept so that a script still tells an interrupt from a write failure.
    return code == EXIT_INTERRUPTED ? code : EXIT_CANNOT_WRITE;
}
