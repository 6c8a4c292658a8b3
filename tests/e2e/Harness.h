#pragma once
// Runs the real executable: packs a source tree made by the test, plays it headless, and hands back
// the exit status and every line the host wrote to standard error.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tavimoor::e2e {

struct Result {
    int status = -1;
    std::vector<std::string> lines;  // standard error, one entry per line
    std::string out;                 // standard output
    bool Has(const std::string& line) const;
    bool HasPrefix(const std::string& prefix) const;
    std::string Text() const;
};

// Runs build/bin/tavimoor with the arguments; the environment gets LANG from `lang` when given.
// Standard input is `input` (then its end), /dev/null when empty.
Result RunTavimoor(const std::vector<std::string>& args, const std::string& lang = "", const std::string& input = "");

// build/bin/tavimoor running in the background, its standard error read line by line while it runs.
class Running {
public:
    // `program` empty: build/bin/tavimoor. Standard input is the file `input`, /dev/null when empty.
    explicit Running(const std::vector<std::string>& args, const std::string& program = "", const std::string& input = "");
    ~Running();  // ends the process (SIGKILL) if it still runs
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    // Waits until a line of standard error starts with `prefix`, counting from line `from`;
    // returns its index, or -1 after `seconds` or when the process ended.
    int WaitForLine(const std::string& prefix, size_t from = 0, double seconds = 20);
    // Waits for the end; the Result holds every line.
    Result Wait();
    // The same for at most `seconds`: a process still running then is killed, with status -1.
    Result WaitAtMost(double seconds);
    void Signal(int signal) const;
    const std::vector<std::string>& lines() const { return lines_; }
    std::string Text() const;  // the lines so far

private:
    bool readSome(int timeoutMs);
    int pid_ = -1;
    int err_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
};

// A scratch project: files by project path, packed into a content directory on demand.
class Project {
public:
    explicit Project(const std::string& name);
    // Writes SRC/<relativePath>.
    void Write(const std::string& relativePath, const std::string& bytes) const;
    // Copies a checked-in fixture folder into SRC.
    void CopyFixture(const std::string& fixture) const;
    Result Pack() const;
    // Packs, then runs with --content and --data set; extra options follow.
    Result Run(const std::vector<std::string>& options, const std::string& lang = "", const std::string& input = "") const;

    std::filesystem::path root, src, content, data;
};

// A project holding the Lua test runner of fixtures/luatest, with the module `suite` as its "Suite".
// The runner logs "PASS name" or "FAIL name: why" per case and closes with "N passed, M failed".
Project LuaSuite(const std::string& name, const std::string& suite);
// Every case of the run passed and the runner reached its closing line.
void ExpectSuitePassed(const Result& r);

}  // namespace tavimoor::e2e
