#pragma once
// Other programs run for a benchmark (sigrok-cli, tavrel-cli), timed as whole processes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

// Runs a program with its output thrown away; false when it failed. The benchmark's wall-clock
// time is the process's: the parent only waits. *peakKb is the largest resident size of the
// program or any process it started, in KiB.
inline bool RunProcess(std::vector<std::string> args, long* peakKb = nullptr);

// Runs the program from a process of its own, whose children's peak is then the program's.
inline bool RunMeasured(const std::vector<std::string>& args, long& peakKb)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const bool ok = RunProcess(args);
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        const long result[2] = {ok ? 1 : 0, usage.ru_maxrss};
        (void)!write(fds[1], result, sizeof result);
        _exit(0);
    }
    close(fds[1]);
    long result[2] = {0, 0};
    const bool read = pid > 0 && ::read(fds[0], result, sizeof result) == sizeof result;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    peakKb = result[1];
    return read && result[0] == 1;
}

// One run of a program, seen from outside: its exit code (-1 when it could not run or was killed),
// wall time from spawn to exit, processor time and peak resident size (wait4: its own, not those of
// processes it starts). Its standard output and error go to `output`.
struct ProcessUsage {
    int exitCode = -1;
    double wallMs = 0;
    double cpuMs = 0;
    long peakKb = 0;
};
inline ProcessUsage RunTimed(std::vector<std::string> args, const std::string& output = "/dev/null")
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    ProcessUsage u;
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        u.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        u.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        u.peakKb = usage.ru_maxrss;
        u.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return u;
}

inline bool RunProcess(std::vector<std::string> args, long* peakKb)
{
    if (peakKb)
        return RunMeasured(args, *peakKb);
    return RunTimed(std::move(args)).exitCode == 0;
}
