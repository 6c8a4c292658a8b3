// Log and crash capture: the queue, the file names and bytes, the checksum-mismatch clean-up, an
// unwritable data directory, and a terminating error on another thread (in a child process).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "platform/io/Device.h"
#include "platform/world/Application.h"
#include "services/capture/ExceptionCatcher.h"

namespace tavimoor {
namespace {

namespace fs = std::filesystem;
using platform::Log;
using test::LogLines;
using test::SimWorld;

// Checks how ExceptionCatcher turns log messages and unhandled exceptions into files in the data
// directory. Messages collect in a bounded queue; one of an error class writes the whole queue to
// a "Logs-" file, and a terminating exception also gets a "Log-TerminateEx-" file. File names
// carry the time to the second, so many tests replace the catcher's clock and advance it when they
// need a separate file. A "CRC Mismatch" error also drops downloaded content and may end the run.
// The helpers find files by prefix and read them as raw bytes, so line endings are compared
// exactly.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// File names in the folder that start with `prefix`, sorted.
std::vector<std::string> filesStarting(const fs::path& dir, const std::string& prefix) {
    std::vector<std::string> out;
    // With an error code, a missing folder gives an empty list instead of an exception.
    std::error_code ec;
    // rfind with position 0 tests only the start of the name. "Logs-" does not match
    // "Log-TerminateEx-", so the two kinds of file are counted apart.
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
    // Directory order is unspecified. The stamps are zero-padded from year to second, so name
    // order is also time order and back() is the newest file.
    std::sort(out.begin(), out.end());
    return out;
}

class ExceptionCatcherTest : public ::testing::Test {
protected:
    // File names use local time, so the zone is fixed before any test of the suite makes a stamp;
    // tzset makes the C library take up the new value. Without it the literal names expected below
    // would depend on the machine.
    static void SetUpTestSuite() {
        setenv("TZ", "UTC", 1);
        tzset();
    }

    SimWorld sim{"catcher"};
    // 2026-12-23 14:05:09 UTC, one second later at every file.
    std::chrono::system_clock::time_point when = std::chrono::system_clock::from_time_t(1'798'034'709);
    ExceptionCatcher* catcher = nullptr;

    void SetUp() override {
        catcher = sim.Add<ExceptionCatcher>("ExceptionCatcher");
        // The lambda reads `when` at each call, so a test moves the catcher's clock just by
        // changing the member. Until it does, all files get the same stamp.
        catcher->SetClock([this] { return when; });
    }
};

TEST_F(ExceptionCatcherTest, AnnouncesItselfAndNamesFilesByLocalTime) {
    auto queue = catcher->logQueue();
    EXPECT_TRUE(queue.empty()) << "the announcement is logged before the listener is registered";
    EXPECT_EQ(ExceptionCatcher::Stamp(when), "2026-12-23-14-05-09");
    // Has to exist before the second catcher is added, since the announcement is logged while
    // adding. The fixture's own catcher announced itself in SetUp, so the count is 1.
    LogLines log;
    sim.Add<ExceptionCatcher>("Second");
    EXPECT_EQ(log.count("Is Default AppDomain: True"), 1);
}

TEST_F(ExceptionCatcherTest, AnErrorWritesTheQueueByteForByte) {
    // The information and the warning write no file themselves; they wait in the queue until the
    // error below writes all three, oldest first.
    Log::Info("first line");
    Log::Write(platform::LogType::Warning, "careful", "at Park.Update\n");
    Log::Write(platform::LogType::Error, "broken 猫", "at Cat.Feed");
    ASSERT_EQ(filesStarting(sim.data, "Logs-"), std::vector<std::string>{"Logs-2026-12-23-14-05-09.txt"});
    // The stack trace is copied as it is and followed by two newlines. The warning's trace ends in
    // a newline of its own, hence three there.
    EXPECT_EQ(readAll(sim.data / "Logs-2026-12-23-14-05-09.txt"),
              "Log\ncondition: first line\nstackTrace: \n\n"
              "Warning\ncondition: careful\nstackTrace: at Park.Update\n\n\n"
              "Error\ncondition: broken 猫\nstackTrace: at Cat.Feed\n\n");
}

TEST_F(ExceptionCatcherTest, WhichLevelsWriteAFile) {
    struct Case {
        platform::LogType type;
        bool writes;
    };
    for (Case c : {Case{platform::LogType::Log, false}, Case{platform::LogType::Warning, false},
                   Case{platform::LogType::Error, true}, Case{platform::LogType::Assert, true},
                   Case{platform::LogType::Exception, true}}) {
        // Moves on before each message so that each case has its own file name: the error is third
        // and lands on 14:05:12, the assert on 14:05:13. With a shared name, an earlier file could
        // pass for a later one.
        when += std::chrono::seconds(1);
        const std::string name = "Logs-" + ExceptionCatcher::Stamp(when) + ".txt";
        Log::Write(c.type, "message");
        EXPECT_EQ(fs::exists(sim.data / name), c.writes) << platform::LogTypeName(c.type);
    }
}

TEST_F(ExceptionCatcherTest, TheQueueKeepsTheLastHundred) {
    for (int i = 0; i < 150; ++i) Log::Info("info " + std::to_string(i));
    Log::Error("the error");
    auto files = filesStarting(sim.data, "Logs-");
    ASSERT_EQ(files.size(), 1u);
    std::string text = readAll(sim.data / files[0]);
    std::string expected;
    // 151 messages went in and 100 stay: infos 51 to 149 are 99 entries, and the error is the
    // hundredth.
    for (int i = 51; i < 150; ++i) expected += "Log\ncondition: info " + std::to_string(i) + "\nstackTrace: \n\n";
    expected += "Error\ncondition: the error\nstackTrace: \n\n";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(catcher->logQueueCount(), 100u);

    // The queue is not emptied: the next error writes the last hundred again, earlier error included.
    when += std::chrono::seconds(1);
    // This entry pushes out info 51, which moves the earlier error from slot 99 to slot 98. The
    // clock step above keeps the first file from being overwritten.
    Log::Error("second error");
    auto queue = catcher->logQueue();
    ASSERT_EQ(queue.size(), 100u);
    EXPECT_EQ(queue[98].condition, "the error");
    EXPECT_EQ(queue[99].condition, "second error");
    EXPECT_EQ(filesStarting(sim.data, "Logs-").size(), 2u);
}

TEST_F(ExceptionCatcherTest, TwoErrorsInOneSecondLeaveTheLaterFile) {
    Log::Error("one");
    // The clock has not moved, so this write replaces the file of the first error. Nothing is
    // lost, because the queue still holds "one" and the new file contains both.
    Log::Error("two");
    auto files = filesStarting(sim.data, "Logs-");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(readAll(sim.data / files[0]), "Error\ncondition: one\nstackTrace: \n\nError\ncondition: two\nstackTrace: \n\n");
}

// Adds a manifest and a downloaded bundle to the data directory, so that the tests can see which
// of them a checksum mismatch removes and when.
class CrcMismatchTest : public ExceptionCatcherTest {
protected:
    void SetUp() override {
        // This override replaces the base SetUp, so without the call there would be no catcher and
        // no pinned clock.
        ExceptionCatcherTest::SetUp();
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the test logs anything.
        std::ofstream(sim.data / "VersionInfo.txt") << "manifest";
        fs::create_directories(sim.data / "AssetBundles" / "Android");
        std::ofstream(sim.data / "AssetBundles" / "Android" / "ui.ab") << "bundle";
    }
    bool manifestLeft() const { return fs::exists(sim.data / "VersionInfo.txt"); }
    bool downloadsLeft() const { return fs::exists(sim.data / "AssetBundles"); }
};

TEST_F(CrcMismatchTest, AnErrorDropsTheManifestAtOnceAndTheDownloadsWhenTheRunEnds) {
    Log::Error("Failed to open bundle ui.ab: CRC Mismatch (expected 1, got 2)");
    auto files = filesStarting(sim.data, "Logs-");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(readAll(sim.data / files[0]).find("CRC Mismatch"), std::string::npos);
    EXPECT_FALSE(manifestLeft());
    EXPECT_TRUE(downloadsLeft()) << "the bundles that are whole still load in this run";
    EXPECT_TRUE(platform::Application::isQuitting());
    // Destroying the world ends the run, and only then is the bundle folder removed.
    sim.world.reset();
    EXPECT_FALSE(downloadsLeft());
}

TEST_F(CrcMismatchTest, DownloadsOfAnUpgradeInstalledAfterTheMismatchStay) {
    Log::Error("CRC Mismatch");
    // The manifest went with the error above; one that is present again at the end of the run is
    // what keeps the downloads. Apart from this line, the steps match the test before, where they
    // are deleted.
    std::ofstream(sim.data / "VersionInfo.txt") << "the new manifest";
    sim.world.reset();
    EXPECT_TRUE(downloadsLeft());
}

TEST_F(CrcMismatchTest, OnlyErrorClassMessagesCountAndCaseMatters) {
    // Three near misses: the right text below error level, twice, and an error whose text differs
    // only in case.
    Log::Warning("CRC Mismatch in a warning");
    Log::Error("crc mismatch, other case");
    Log::Info("CRC Mismatch as information");
    EXPECT_TRUE(fs::exists(sim.data / "VersionInfo.txt"));
    EXPECT_TRUE(fs::exists(sim.data / "AssetBundles" / "Android" / "ui.ab"));
    EXPECT_FALSE(platform::Application::isQuitting());
}

TEST_F(CrcMismatchTest, TheWindowsEditorCleansUpButKeepsRunning) {
    platform::Device::SetPlatformKind(platform::PlatformKind::EditorWindows);
    Log::Error("CRC Mismatch");
    EXPECT_FALSE(manifestLeft());
    // The same message on the default platform asks the application to quit; here only the
    // clean-up happens.
    EXPECT_FALSE(platform::Application::isQuitting());
}

TEST_F(CrcMismatchTest, FromAnotherThreadTheCleanUpWaitsForTheMainThread) {
    // Joining first means the message has been fully handled on its own thread before the checks,
    // so the manifest still being there is no matter of timing.
    std::thread([] { Log::Exception("bundle thread: CRC Mismatch"); }).join();
    EXPECT_EQ(filesStarting(sim.data, "Logs-").size(), 1u) << "the file is written on the logging thread";
    EXPECT_TRUE(fs::exists(sim.data / "VersionInfo.txt"));
    // The frame runs on the main thread and carries out the postponed clean-up and quit.
    sim.Frames(1);
    EXPECT_FALSE(manifestLeft());
    EXPECT_TRUE(platform::Application::isQuitting());
}

TEST(ExceptionCatcherDiskTest, AnUnwritableDataDirectoryIsReportedOnceWithoutRecursion) {
    auto root = test::ScratchDir("catcher-unwritable");
    // A path below a regular file cannot be created by any user, whereas permission bits would not
    // stop root.
    std::ofstream(root / "file") << "x";  // the data directory would have to live inside a file
    platform::Log::SetConsoleEnabled(false);
    platform::WorldOptions o;
    o.fixedDeltaTime = 1.0;
    o.writablePath = root / "file" / "data";
    {
        platform::World world(o);
        auto* catcher = platform::GameObject::Create("ExceptionCatcher")->AddComponent<ExceptionCatcher>();
        LogLines log;
        Log::Error("first");
        Log::Error("second");
        int warnings = 0;
        for (const auto& l : log.lines()) warnings += l.type == platform::LogType::Warning;
        // Both errors fail to write, but only the first failure is reported. If the warning came
        // back to the catcher, it would show up as a third queue entry below.
        EXPECT_EQ(warnings, 1);
        auto queue = catcher->logQueue();
        ASSERT_EQ(queue.size(), 2u) << "its own warning never reaches the queue";
        EXPECT_EQ(queue[1].condition, "second");
    }
    // The inner block has ended, so the world is gone before its folder is removed.
    fs::remove_all(root);
}

// The child process makes a World with the capture, then a thread throws out of its body.
TEST(ExceptionCatcherTerminateTest, ATerminatingErrorOnAnotherThreadLeavesBothFiles) {
    auto root = test::ScratchDir("catcher-terminate");
    const fs::path data = root / "data";
    // The error has to kill a process, so it happens in a child while the parent inspects the
    // files left behind.
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        platform::Log::SetConsoleEnabled(false);
        platform::WorldOptions o;
        o.fixedDeltaTime = 1.0;
        o.writablePath = data;
        platform::World world(o);
        platform::GameObject::Create("ExceptionCatcher")->AddComponent<ExceptionCatcher>();
        // An exception that leaves a thread's function calls std::terminate, so join does not
        // return.
        std::thread([] { throw std::runtime_error("the park caught fire"); }).join();
        // If it were reached, the child would exit normally and the parent's SIGABRT check would
        // fail. _exit also keeps the child from running the rest of the test program.
        _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The capture must not swallow the crash: after the files are written, the process still dies
    // by abort.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;

    auto terminate = filesStarting(data, "Log-TerminateEx-");
    ASSERT_EQ(terminate.size(), 1u);
    const std::string text = readAll(data / terminate[0]);
    EXPECT_EQ(text.rfind("sender: ", 0), 0u) << text;
    EXPECT_NE(text.find("\nex: std::runtime_error: the park caught fire"), std::string::npos) << text;

    auto logs = filesStarting(data, "Logs-");
    ASSERT_FALSE(logs.empty());
    // The exception is logged as an error as well, so it also appears in the newest queue file.
    EXPECT_NE(readAll(data / logs.back()).find("Error\ncondition: the park caught fire\n"), std::string::npos);
    // Stamped within the same second or the next.
    auto stampOf = [](const std::string& name, const std::string& prefix) { return name.substr(prefix.size(), 19); };
    // Zeroed first because strptime sets only the fields it parses, and mktime reads others too.
    std::tm a{}, b{};
    strptime(stampOf(terminate[0], "Log-TerminateEx-").c_str(), "%Y-%m-%d-%H-%M-%S", &a);
    strptime(stampOf(logs.back(), "Logs-").c_str(), "%Y-%m-%d-%H-%M-%S", &b);
    // Log file minus terminate file: the two are stamped separately, so they may straddle a
    // second, such as 09 and 10. A negative result, with the log file first, fails.
    const double apart = std::difftime(mktime(&b), mktime(&a));
    EXPECT_TRUE(apart == 0 || apart == 1) << terminate[0] << " " << logs.back();
    fs::remove_all(root);
}

TEST(ExceptionCatcherHandlerTest, ErrorsThatAreNotStdExceptionsAreStillRecorded) {
    SimWorld sim("catcher-handler");
    auto* catcher = sim.Add<ExceptionCatcher>("ExceptionCatcher");
    ExceptionCatcher::UnhandledExceptionEventArgs e;
    // An int has no what(), so the text in the file comes from `message` and only the type name
    // from the exception object.
    e.ExceptionObject = std::make_exception_ptr(42);
    e.message = "unhandled exception of unknown type";
    catcher->UnhandledExceptionEventHandler("tests", e);
    auto files = filesStarting(sim.data, "Log-TerminateEx-");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(readAll(sim.data / files[0]), "sender: tests\nex: int: unhandled exception of unknown type\n");

    e.IsTerminating = false;
    // Removes the file of the first call, so that the empty list below speaks for the second call
    // alone.
    fs::remove(sim.data / files[0]);
    catcher->UnhandledExceptionEventHandler("tests", e);
    EXPECT_TRUE(filesStarting(sim.data, "Log-TerminateEx-").empty()) << "only a terminating error gets its own file";
    EXPECT_FALSE(filesStarting(sim.data, "Logs-").empty());
}

TEST(ExceptionCatcherRetentionTest, OnlyTheNewestFilesOfEachKindAreKept) {
    SimWorld sim("catcher-retention");
    // Files of other names stay, whatever they look like.
    fs::create_directories(sim.data);
    // The first three share the prefix but not the exact form of stamp plus ".txt": one has no
    // stamp, one an extra ending, one lacks the seconds. Retention must pass over them.
    const char* others[] = {"Logs-notes.txt", "Logs-2020-01-01-00-00-00.txt.bak", "Logs-2020-01-01-00-00.txt", "other.txt"};
    for (const char* name : others) std::ofstream(sim.data / name) << "x";
    // This one does have the exact form, so it counts as the oldest log file and goes first.
    std::ofstream(sim.data / "Logs-2020-01-01-00-00-00.txt") << "from an earlier run";

    // The second argument is the number of files kept of each kind.
    auto* catcher = sim.Add<ExceptionCatcher>("ExceptionCatcher", size_t(3));
    long second = 1'800'000'000;
    catcher->SetClock([&] { return std::chrono::system_clock::from_time_t(second); });
    std::vector<std::string> written, terminated;
    // `second` advances only after the body, so the name worked out below uses the same stamp as
    // the files just written.
    for (int i = 0; i < 6; ++i, ++second) {
        ExceptionCatcher::UnhandledExceptionEventArgs e;
        e.message = "error " + std::to_string(i);
        catcher->UnhandledExceptionEventHandler("tests", e);  // one file of each kind
        written.push_back("Logs-" + ExceptionCatcher::Stamp(std::chrono::system_clock::from_time_t(second)) + ".txt");
        // substr(5) cuts off "Logs-" and leaves the stamp with its ending, as both kinds share it.
        terminated.push_back("Log-TerminateEx-" + written.back().substr(5));
    }
    // The oldest go first, the one from an earlier run included.
    std::vector<std::string> logs(written.end() - 3, written.end());
    // Errors 3, 4 and 5 remain, plus the three odd names. The list is sorted afterwards because
    // filesStarting returns sorted names.
    logs.insert(logs.end(), {"Logs-2020-01-01-00-00-00.txt.bak", "Logs-2020-01-01-00-00.txt", "Logs-notes.txt"});
    std::sort(logs.begin(), logs.end());
    EXPECT_EQ(filesStarting(sim.data, "Logs-"), logs);
    EXPECT_EQ(filesStarting(sim.data, "Log-TerminateEx-"), std::vector<std::string>(terminated.end() - 3, terminated.end()));
    EXPECT_TRUE(fs::exists(sim.data / "other.txt"));
    EXPECT_NE(readAll(sim.data / written.back()).find("error 5"), std::string::npos);
}

}  // namespace
}  // namespace tavimoor
