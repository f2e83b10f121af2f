#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace {

// What is kept of the child's standard error.
constexpr std::size_t ERROR_TAIL = 4096;

struct Pipe {
    int read = -1;
    int write = -1;
    Outcome Open()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return Failure{std::string("a pipe cannot be made: ") + std::strerror(errno)};
        read = fds[0];
        write = fds[1];
        return {};
    }
    ~Pipe()
    {
        if (read >= 0)
            close(read);
        if (write >= 0)
            close(write);
    }
    int TakeRead() { return std::exchange(read, -1); }
};

// A write to the child's input with SIGPIPE held back: a child that has ended makes the write
// fail with EPIPE instead of ending this program, and the signal it raised is taken back.
ssize_t WriteWithoutSigpipe(int fd, std::string_view bytes)
{
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    const int writeError = errno;
    if (n < 0 && writeError == EPIPE && !sigismember(&before, SIGPIPE)) {
        const timespec none{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = writeError;
    return n;
}

}  // namespace

StartedProcess ChildProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& args)
{
    Pipe in, out, err;
    for (Pipe* pipe : {&in, &out, &err})
        if (Outcome opened = pipe->Open(); !opened.Ok())
            return Failure{std::move(opened.error)};

    std::vector<std::string> words{program.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    // Nothing else of this program's: its files, sockets, the display connection.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The child starts with no signal blocked and default handlers, whatever this thread has.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A process group of its own: what a decoder starts is ended with it, and Ctrl-C at a terminal
    // reaches only this program, which stops the run.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        return Failure{"the decoder process " + program.string() + " cannot be started: " + std::strerror(failed)};
    fcntl(in.write, F_SETFL, O_NONBLOCK);
    fcntl(out.read, F_SETFL, O_NONBLOCK);
    fcntl(err.read, F_SETFL, O_NONBLOCK);
    const int input = std::exchange(in.write, -1);
    StartedProcess started;
    started.process.reset(new ChildProcess(pid, input, out.TakeRead(), err.TakeRead()));
    return started;
}

ChildProcess::~ChildProcess()
{
    if (!reaped_) {
        Kill();
        Wait();
    }
    CloseInput();
    close(out_);
    if (err_ >= 0)
        close(err_);
}

void ChildProcess::ReadErrors()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(err_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) {
            close(std::exchange(err_, -1));
            return;
        }
        if (n < 0)
            return;
        errors_.append(buffer, static_cast<std::size_t>(n));
        if (errors_.size() > 2 * ERROR_TAIL)
            errors_.erase(0, errors_.size() - ERROR_TAIL);
    }
}

bool ChildProcess::ReadOutput()
{
    char buffer[65536];
    for (std::size_t taken = 0; taken < 4 * sizeof buffer && !lines_.Overlong();) {
        const ssize_t n = read(out_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return false;
        if (n < 0)
            return true;
        lines_.Append({buffer, static_cast<std::size_t>(n)});
        taken += static_cast<std::size_t>(n);
    }
    return true;
}

ChildProcess::Output ChildProcess::ReadLines(int timeoutMs, const std::function<bool(std::string_view)>& onLine)
{
    bool outClosed = false;
    // Lines left over when onLine stopped early come first, without waiting.
    if (!lines_.HasLine() && !lines_.Overlong()) {
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        const int ready = poll(fds, err_ >= 0 ? 2 : 1, timeoutMs);
        if (ready < 0 && errno != EINTR)
            outClosed = true;
        if (ready > 0 && err_ >= 0 && fds[1].revents)
            ReadErrors();
        if (ready > 0 && fds[0].revents)
            outClosed = !ReadOutput();
    }
    const bool stopped = !lines_.HandLines(onLine);
    if (lines_.Overlong())
        return Output::Overlong;
    if (outClosed && !stopped && !lines_.HasLine()) {
        // What is left after the last newline is no whole line: the child was cut off.
        if (err_ >= 0)
            ReadErrors();
        return Output::End;
    }
    return Output::More;
}

ChildProcess::Sent ChildProcess::Send(std::string_view bytes, int pollMs,
                                      const std::function<bool(std::string_view)>& onLine,
                                      const std::function<bool()>& keepGoing)
{
    while (!bytes.empty()) {
        if (in_ < 0)
            return Sent::Closed;
        if (!lines_.HandLines(onLine) || !keepGoing())
            return Sent::Stopped;
        if (lines_.Overlong())
            return Sent::Closed;
        pollfd fds[3] = {{in_, POLLOUT, 0}, {out_, POLLIN, 0}, {err_, POLLIN, 0}};
        const int ready = poll(fds, err_ >= 0 ? 3 : 2, pollMs);
        if (ready < 0 && errno != EINTR)
            return Sent::Closed;
        if (ready <= 0)
            continue;
        if (err_ >= 0 && fds[2].revents)
            ReadErrors();
        // The child's output is read first: it may be waiting for that before it reads on.
        if (fds[1].revents && !ReadOutput())
            return Sent::Closed;
        if (fds[0].revents & (POLLERR | POLLHUP))
            return Sent::Closed;
        if (fds[0].revents & POLLOUT) {
            const ssize_t n = WriteWithoutSigpipe(in_, bytes);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                return Sent::Closed;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    if (!lines_.HandLines(onLine))
        return Sent::Stopped;
    return lines_.Overlong() ? Sent::Closed : Sent::All;
}

void ChildProcess::CloseInput()
{
    if (in_ >= 0)
        close(std::exchange(in_, -1));
}

void ChildProcess::Kill()
{
    // Until it is reaped its id stays its group's, whoever is left in it.
    if (!reaped_)
        kill(-pid_, SIGKILL);
}

ChildProcess::Exit ChildProcess::Wait()
{
    if (reaped_)
        return exit_;
    // Seen ended but not yet reaped, so that its group is still its own: what it started and left
    // behind goes with it.
    siginfo_t ended{};
    while (waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    kill(-pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    if (WIFSIGNALED(status))
        exit_ = {-1, WTERMSIG(status)};
    else
        exit_ = {WEXITSTATUS(status), 0};
    if (err_ >= 0)
        ReadErrors();
    return exit_;
}

std::string ChildProcess::FirstErrorLine() const
{
    const std::size_t start = errors_.find_first_not_of('\n');
    return start == std::string::npos ? "" : errors_.substr(start, errors_.find('\n', start) - start);
}

std::string SignalName(int signal)
{
    const char* abbreviation = sigabbrev_np(signal);
    const char* description = strsignal(signal);
    return (abbreviation ? "SIG" + std::string(abbreviation) : "signal " + std::to_string(signal)) +
           (description ? " (" + std::string(description) + ")" : "");
}
