#pragma once
// What every tavrel-cli command works with: its options, the program's environment and the console.
#include <string>

#include "CliCommands.h"
#include "CliMessages.h"
#include "CliOptions.h"
#include "Console.h"
#include "ExitCodes.h"

// While set, Ctrl-C asks the command to stop (it keeps what arrived) instead of ending the program.
class AnswersInterrupt {
public:
    explicit AnswersInterrupt(CliEnvironment& env) : flag_(env.stopsOnInterrupt) { Set(true); }
    ~AnswersInterrupt() { Set(false); }
    AnswersInterrupt(const AnswersInterrupt&) = delete;
    AnswersInterrupt& operator=(const AnswersInterrupt&) = delete;

private:
    void Set(bool on)
    {
        if (flag_ != nullptr)
            flag_->store(on);
    }
    std::atomic<bool>* flag_;
};

struct CliContext {
    CliContext(const CliOptions& o, CliEnvironment& e)
        : options(o), env(e), console(e.out, e.err, o.quiet, e.stderrIsTerminal, e.progressLineOpen)
    {
    }

    // One line that says what is wrong with the command line; returns the exit code.
    int Usage(const std::string& message)
    {
        console.Error(UsageError(message, options.command));
        return EXIT_USAGE;
    }
    // False (after saying so) when the command was given arguments it does not take.
    bool NoPositional()
    {
        if (options.positional.empty())
            return true;
        Usage("unexpected argument '" + options.positional.front() + "'");
        return false;
    }
    bool Interrupted() const { return env.interrupted != nullptr && env.interrupted->load(); }

    const CliOptions& options;
    CliEnvironment& env;
    Console console;
};
