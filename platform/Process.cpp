/*
 * Runs a child program with its output and error streams on two pipes, collects both until each
 * reaches end of file, and reports how the child ended. runChild spawns with posix_spawn and
 * drains the pipes with poll. It kills the child once the limit passes, then reaps it with
 * waitpid. ownProgram reads the running program's path from the /proc link.
 */
#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kesmo {

ChildRun runChild(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::milliseconds limit) {
    ChildRun result;
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    // Both pipes are close-on-exec; the dup2 actions give the child descriptors 1 and 2 as copies
    // without that flag, so those are the only pipe ends it keeps.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        result.err = "no pipe";
        return result;
    }
    // argv[0] is the program path itself, followed by args. The char pointers taken below stay
    // valid because argvStrings is not changed after this.
    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent closes its write ends right after spawning. A read then returns 0 once every copy
    // held by the child side is closed; with them open, the loop would never see end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        result.err = std::string("cannot start ") + program;
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The kill happens once, when the deadline first passes. The loop then keeps draining with
        // one-second polls until both pipes close. Example: limit 500 ms, the child hangs, and
        // SIGKILL is sent at about 500 ms.
        if (left.count() <= 0 && !result.timedOut) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
        }
        const int ready = ::poll(fds, 2, result.timedOut ? 1000 : static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // A closed pipe has fd -1, which poll ignores, and its revents stay 0.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            // A read of 0 or any error other than EINTR closes that pipe and counts it out. EINTR
            // leaves the pipe for the next pass.
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0)
            ::close(p.fd);
    int status = 0;
    // Blocks until the child ends, retrying when a signal interrupts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Example: exit(3) gives 3, and a child killed by SIGKILL (9) gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::filesystem::path ownProgram() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // An empty path when the link cannot be read.
    return ec ? std::filesystem::path() : self;
}

} // namespace kesmo
