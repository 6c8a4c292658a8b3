/*
 * Starts the program under test as a child process and gathers its stderr lines and exit status
 * for the tests to check. RunTavimoor handles a whole run in one blocking call and also captures
 * stdout, while Running keeps the child alive between calls so that a test can wait for a line or
 * send a signal in the middle of a run. Project lays out a scratch folder on disk, and its Run
 * packs the sources before handing the packed content to RunTavimoor. Both ways of running report
 * through Result.
 */
#include "Harness.h"

#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tavimoor::e2e {

namespace fs = std::filesystem;

bool Result::Has(const std::string& line) const {
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}

// rfind with position 0 can match only at the start of the line, so it does not search the rest.
bool Result::HasPrefix(const std::string& prefix) const {
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

std::string Result::Text() const {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

// A child that fails is not an error here: its status is returned, and only a failing pipe or
// spawn throws. With an empty lang the child gets neither LANG nor LC_ALL.
Result RunTavimoor(const std::vector<std::string>& args, const std::string& lang, const std::string& input) {
    // A child that ends before reading its input must not end the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    int errFds[2], outFds[2], inFds[2];
    if (pipe(errFds) != 0 || pipe(outFds) != 0 || pipe(inFds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errFds[1], 2);
    posix_spawn_file_actions_adddup2(&actions, outFds[1], 1);
    // The child must not keep the parent's ends. With its own copy of inFds[1] open it would never
    // see the end of its input.
    posix_spawn_file_actions_addclose(&actions, errFds[0]);
    posix_spawn_file_actions_addclose(&actions, outFds[0]);
    posix_spawn_file_actions_addclose(&actions, inFds[1]);
    if (input.empty()) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    else posix_spawn_file_actions_adddup2(&actions, inFds[0], 0);

    // argv points into these strings, so the vector is filled completely before the first pointer
    // is taken; growing it later could move them.
    std::vector<std::string> argStore = {TAVIMOOR_EXE};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string v = *e;
        // LC_ALL goes too because it takes precedence over LANG and would hide the language the
        // test asks for.
        if (v.rfind("LANG=", 0) == 0 || v.rfind("LC_ALL=", 0) == 0) continue;
        envStore.push_back(v);
    }
    if (!lang.empty()) envStore.push_back("LANG=" + lang);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end, read never reports the end of the stream and the loop
    // below would not finish.
    close(errFds[1]);
    close(outFds[1]);
    close(inFds[0]);
    if (rc != 0) {
        close(errFds[0]);
        close(outFds[0]);
        close(inFds[1]);
        throw std::runtime_error(std::string("cannot start ") + argv[0]);
    }
    // Input larger than a pipe holds would need writing alongside the reads; tests send a few lines.
    if (!input.empty()) {
        for (size_t done = 0; done < input.size();) {
            const ssize_t n = write(inFds[1], input.data() + done, input.size() - done);
            // With SIGPIPE ignored, a child that has closed its input shows up as a failed write.
            // The rest of the input is dropped and the run is still collected.
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    close(inFds[1]);
    std::string err, out;
    // Both streams are drained together, since a child blocked on one full pipe would never finish
    // the other.
    pollfd fds[2] = {{errFds[0], POLLIN, 0}, {outFds[0], POLLIN, 0}};
    std::string* sinks[2] = {&err, &out};
    int open = 2;
    char buf[4096];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the stream that is still open can be waited
                // for alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);

    Result r;
    // A child ended by a signal gets the shell's convention: SIGKILL, number 9, gives 137.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = std::move(out);
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) r.lines.push_back(line);
    return r;
}

// Here input is the path of a file to use as stdin, not the text itself. Only stderr is piped;
// stdout stays the test's own. A program name without a slash is looked up on PATH.
Running::Running(const std::vector<std::string>& args, const std::string& program, const std::string& input) {
    int errFds[2];
    if (pipe(errFds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, errFds[0]);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    std::vector<std::string> argStore = {program.empty() ? std::string(TAVIMOOR_EXE) : program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(errFds[1]);
    if (rc != 0) {
        close(errFds[0]);
        throw std::runtime_error(std::string("cannot start ") + argv[0]);
    }
    pid_ = pid;
    err_ = errFds[0];
}

// A child that WaitAtMost has already reaped left pid_ at -1, so it is not killed or waited for
// again.
Running::~Running() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (err_ >= 0) close(err_);
}

// False means that stderr has ended; a timeout returns true, as more may come. Only finished lines
// reach lines_: after "ab\ncd", "ab" is added and "cd" stays in partial_ until its newline
// arrives.
bool Running::readSome(int timeoutMs) {
    if (err_ < 0) return false;
    pollfd fd{err_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(err_, buf, sizeof buf);
    if (n <= 0) {
        close(err_);
        err_ = -1;
        return false;
    }
    partial_.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
        lines_.push_back(partial_.substr(0, nl));
        partial_.erase(0, nl + 1);
    }
    return true;
}

// Returns an index into lines_, or -1 when time runs out or stderr ends first. Passing the
// returned index plus 1 as from finds the next match.
int Running::WaitForLine(const std::string& prefix, size_t from, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (size_t i = from;;) {
        for (; i < lines_.size(); ++i)
            if (lines_[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
        if (std::chrono::steady_clock::now() >= until || !readSome(50)) {
            for (; i < lines_.size(); ++i)
                if (lines_[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
            return -1;
        }
    }
}

std::string Running::Text() const {
    Result r;
    r.lines = lines_;
    return r.Text();
}

Result Running::Wait() { return WaitAtMost(-1); }

// Negative seconds means no limit. Stderr is drained first so that a full pipe cannot hold up the
// child, then the exit is awaited separately, as stderr may close earlier. If time runs out,
// r.status is left unset and pid_ is kept, so the destructor still ends the child.
Result Running::WaitAtMost(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const auto late = [&] { return seconds >= 0 && std::chrono::steady_clock::now() >= until; };
    while (!late() && readSome(seconds < 0 ? -1 : 50)) {
    }
    Result r;
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid_, &status, seconds < 0 ? 0 : WNOHANG)) == 0 && !late()) usleep(10000);
    if (ended == pid_) {
        pid_ = -1;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    r.lines = lines_;
    return r;
}

void Running::Signal(int signal) const { kill(pid_, signal); }

// Any earlier folder of this name is wiped, so projects alive at the same time need different
// names. Within one Project the data folder lasts from run to run, which lets a second run read
// the first one's save.
Project::Project(const std::string& name) {
    root = fs::path(TAVIMOOR_TMP) / ("tavimoor_e2e_" + name);
    fs::remove_all(root);
    src = root / "src";
    content = root / "content";
    data = root / "data";
    fs::create_directories(src);
}

void Project::Write(const std::string& relativePath, const std::string& bytes) const {
    const fs::path file = src / relativePath;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Files of the same name are overwritten, so a test's own replacements must be written after this
// call.
void Project::CopyFixture(const std::string& fixture) const {
    fs::copy(fs::path(TAVIMOOR_FIXTURES) / fixture, src, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

Result Project::Pack() const { return RunTavimoor({"pack", src.string(), content.string(), "--clean"}); }

Result Project::Run(const std::vector<std::string>& options, const std::string& lang, const std::string& input) const {
    Result packed = Pack();
    // Throwing keeps a pack failure from being taken for the exit status of the run.
    if (packed.status != 0) throw std::runtime_error("pack failed:\n" + packed.Text());
    std::vector<std::string> args = {"run", "--content", content.string(), "--data", data.string()};
    args.insert(args.end(), options.begin(), options.end());
    return RunTavimoor(args, lang, input);
}

Project LuaSuite(const std::string& name, const std::string& suite) {
    Project p(name);
    p.CopyFixture("luatest");
    p.Write("Assets/LuaScript/Suite.lua.txt", "return require('" + suite + "')");
    return p;
}

// Status 0 alone is not enough: the summary line must appear as well, so a run that stops early
// fails. "12 passed, 0 failed" matches, "12 passed, 10 failed" does not.
void ExpectSuitePassed(const Result& r) {
    EXPECT_EQ(r.status, 0) << r.Text();
    bool closed = false;
    for (const auto& line : r.lines) {
        EXPECT_EQ(line.find("FAIL "), std::string::npos) << line;
        if (line.find(" passed, 0 failed") != std::string::npos) closed = true;
    }
    EXPECT_TRUE(closed) << "the suite did not finish:\n" << r.Text();
}

}  // namespace tavimoor::e2e
