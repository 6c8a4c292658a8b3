/* `park_max_rss PROGRAM ARGS...` runs PROGRAM and prints its largest resident set size in KiB.
 * Linux counts into a process's peak the memory of whatever it was forked from, up to its exec;
 * started from this small program rather than the benchmark process, the program's own peak is
 * what shows. Output of PROGRAM goes to /dev/null; the exit status is PROGRAM's. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 2;
    printf("%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
