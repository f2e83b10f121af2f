#pragma once
// Other programs run for a benchmark (sigrok-cli, tavrel-cli), timed as whole processes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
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

inline bool RunProcess(std::vector<std::string> args, long* peakKb)
{
    if (peakKb)
        return RunMeasured(args, *peakKb);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    const bool spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    if (spawned)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return spawned && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

