#pragma once
// Runs a piece of a test in a forked child, so that a crash (a stack overflow, say) fails that case
// instead of taking the whole test program down.
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>

namespace tavimoor::testing {

struct ChildResult {
    bool exited = false;  // false: ended by a signal
    int code = 0;         // exit status, or the signal's number
    std::string text;     // what the body returned, or the message of the exception it threw
    std::string describe() const {
        return (exited ? "exit " : "signal ") + std::to_string(code) + ": " + text;
    }
};

inline ChildResult RunInChild(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return {false, -1, "pipe failed"};
    const pid_t child = fork();
    if (child < 0) return {false, -1, "fork failed"};
    if (child == 0) {
        close(fds[0]);
        std::string text;
        try {
            text = body();
        } catch (const std::exception& e) {
            text = e.what();
        }
        for (size_t at = 0; at < text.size();) {
            const ssize_t n = write(fds[1], text.data() + at, text.size() - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    ChildResult r;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) r.text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    r.exited = WIFEXITED(status);
    r.code = r.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return r;
}

}  // namespace tavimoor::testing
