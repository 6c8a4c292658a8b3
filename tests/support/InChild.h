#pragma once
// Runs a piece of a test in a forked child, for faults that hang or take the process down: the
// parent gets what the child wrote and how it ended, and kills a child that is still running
// after the time given (a guard against a hang, not a measurement).
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace tavimoor::test {

struct ChildEnd {
    bool finished = false;  // ended by itself before the guard
    int status = -1;        // exit status, or 128 + signal
    std::string output;     // what the body put in `out`
};

// body(out) runs in the child; its return value is the child's exit status.
inline ChildEnd RunInChild(const std::function<int(std::string& out)>& body, double guardSeconds = 60) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::string out;
        const int status = body(out);
        for (size_t done = 0; done < out.size();) {
            const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        _exit(status);
    }
    close(fds[1]);
    ChildEnd end;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(guardSeconds);
    bool open = true;
    while (open && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) open = false;
        else end.output.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return end;
        }
        usleep(10000);
    }
    end.finished = true;
    end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return end;
}

}  // namespace tavimoor::test
