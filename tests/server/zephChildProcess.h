// Child processes of the server tests, the soak run and the benchmark: the
// server, zephclient, or the calling program itself in another mode.
#ifndef ZEPH_CHILD_PROCESS_H
#define ZEPH_CHILD_PROCESS_H

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

// Starts args[0] with `args`, standard output to `stdoutPath` and, when given,
// standard error to `stderrPath` (created or truncated). The child gets this process's environment, so it inherits
// LD_PRELOAD, UMOCKDEV_DIR and XDG_RUNTIME_DIR. -1 when it cannot start.
inline pid_t spawnWithOutput(const std::vector<std::string> &args, const std::string &stdoutPath,
                             const std::string &stderrPath = {})
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!stderrPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Exit code of the child, or -1 when it did not exit in time (it is left
// running) or was killed by a signal.
inline int waitExit(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 || std::chrono::steady_clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Makes a private runtime directory from `pattern` (ending in XXXXXX) and
// points XDG_RUNTIME_DIR at it, so that the server and clients this program
// starts meet no one else. Answers the directory, "" when it cannot be made.
inline std::string enterPrivateRuntimeDir(const char *pattern)
{
    std::string dir = pattern;
    if (mkdtemp(dir.data()) == nullptr || chmod(dir.c_str(), 0700) != 0)
        return {};
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    return dir;
}

#endif
