// The settings store: pending writes, Save, reopening, kinds, deletes, nothing on disk before a
// save, hostile keys, one commit for many saves, the first save's whole-file creation, a process
// killed in the middle of Save (of a new file and of one that holds data), and a second process
// using the file meanwhile.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/io/DataDirs.h"
#include "platform/io/SettingsStore.h"
#include "platform/world/World.h"

namespace platform {
namespace {

using testing::TempDir;

TEST(SettingsStore, SavedValuesSurviveReopeningAndUnsavedOnesDoNot) {
    TempDir dir;
    const auto file = dir.path() / "settings.sqlite";
    {
        SettingsDatabase db(file);
        db.SetInt("OpenBGM", 1);
        db.SetString("Language", "English");
        db.Save();
        db.SetInt("Unsaved", 5);
        EXPECT_EQ(db.GetInt("Unsaved"), 5);  // visible before saving
    }
    SettingsDatabase db(file);
    EXPECT_EQ(db.GetInt("OpenBGM"), 1);
    EXPECT_EQ(db.GetString("Language"), "English");
    EXPECT_FALSE(db.HasKey("Unsaved"));
    EXPECT_EQ(db.GetInt("Unsaved"), 0);
    EXPECT_EQ(db.GetInt("Unsaved", -3), -3);
}

TEST(SettingsStore, KindsDeletesAndDeleteAll) {
    TempDir dir;
    SettingsDatabase db(dir.path() / "settings.sqlite");
    db.SetInt("n", -7);
    db.SetString("s", "文字");
    db.Save();
    EXPECT_EQ(db.GetString("n", "def"), "def");  // an integer is not a text
    EXPECT_EQ(db.GetInt("s", 9), 9);
    EXPECT_EQ(db.GetString("s"), "文字");
    db.SetString("n", "now text");
    EXPECT_EQ(db.GetString("n"), "now text");
    EXPECT_EQ(db.GetInt("n", 1), 1);

    db.DeleteKey("s");
    EXPECT_FALSE(db.HasKey("s"));
    db.Save();
    EXPECT_FALSE(SettingsDatabase(dir.path() / "settings.sqlite").HasKey("s"));

    db.DeleteAll();
    EXPECT_FALSE(db.HasKey("n"));
    db.SetInt("after", 1);
    db.Save();
    SettingsDatabase again(dir.path() / "settings.sqlite");
    EXPECT_FALSE(again.HasKey("n"));
    EXPECT_EQ(again.GetInt("after"), 1);
}

TEST(SettingsStore, KeysAndValuesAreDataNotSql) {
    TempDir dir;
    const std::string key = "x'); DROP TABLE settings; --";
    using namespace std::string_literals;
    const std::string value = "'; DELETE FROM settings; \"\0end"s;
    {
        SettingsDatabase db(dir.path() / "settings.sqlite");
        db.SetString("keep", "me");
        db.SetString(key, value);
        db.Save();
    }
    SettingsDatabase db(dir.path() / "settings.sqlite");
    EXPECT_EQ(db.GetString("keep"), "me");
    EXPECT_EQ(db.GetString(key), value);
}

TEST(SettingsStore, NothingIsCreatedBeforeASave) {
    TempDir dir;
    const auto data = dir.path() / "data";
    World world(testing::Simulated(0.02, {}, data));
    EXPECT_FALSE(SettingsStore::HasKey("RunGameFirstTime"));
    EXPECT_EQ(SettingsStore::GetInt("Language"), 0);
    SettingsStore::SetString("RunGameFirstTime", "OK");
    EXPECT_TRUE(SettingsStore::HasKey("RunGameFirstTime"));
    EXPECT_FALSE(std::filesystem::exists(data));
    SettingsStore::Save();
    EXPECT_TRUE(std::filesystem::exists(data / "settings.sqlite"));
}

TEST(SettingsStore, StoreFollowsTheWorldAcrossRuns) {
    TempDir dir;
    {
        World world(testing::Simulated(0.02, {}, dir.path()));
        SettingsStore::SetInt("GameVersion", 3);
        SettingsStore::Save();
    }
    World world(testing::Simulated(0.02, {}, dir.path()));
    EXPECT_EQ(SettingsStore::GetInt("GameVersion"), 3);
}

// Saves inside a OneCommit write nothing; the Save after it commits every change at once.
TEST(SettingsStore, SavesInsideOneCommitBecomeOneCommitAtTheNextSave) {
    TempDir dir;
    World world(testing::Simulated(0.02, {}, dir.path()));
    const auto file = SettingsStore::database().file();
    {
        SettingsStore::OneCommit one;
        SettingsStore::SetInt("OpenBGM", 1);
        SettingsStore::Save();
        SettingsStore::SetString("RunGameFirstTime", "OK");
        SettingsStore::Save();
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(SettingsStore::GetInt("OpenBGM"), 1);
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    SettingsStore::Save();
    SettingsDatabase other(file);
    EXPECT_EQ(other.GetInt("OpenBGM"), 1);
    EXPECT_EQ(other.GetString("RunGameFirstTime"), "OK");
}

// The child saves a large batch and stops at one moment of Save; the parent kills it there. A file
// holding an earlier save is killed inside the transaction. A new file is created under a temporary
// name: killed while its rows are written, once it is written and synced, and once it has its name;
// only the last shows the new state. Either way the next save works (over any temporary files left).
TEST(SettingsStore, KilledInTheMiddleOfSaveReopensWithTheLastSavedState) {
    struct Case {
        const char* name;
        bool savedBefore;
        int row;   // kill once this many rows are written (0: not while writing rows)
        int step;  // kill at this step of creating the file (0: not while creating)
        bool newStateKept;
    };
    const Case cases[] = {
        {"a file with data, mid-transaction", true, 1500, 0, false},
        {"a new file, mid-rows", false, 1500, 0, false},
        {"a new file, written under its temporary name", false, 0, 1, false},
        {"a new file, renamed before the folder sync", false, 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir.path() / "settings.sqlite";
        if (c.savedBefore) {
            SettingsDatabase db(file);
            db.SetInt("Language", 2);
            db.SetString("ApplicationVersion", "1.0");
            db.Save();
        }
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            auto stop = [&] {
                char k = 'k';
                (void)!write(pipeFds[1], &k, 1);
                for (;;) pause();
            };
            SettingsDatabase db(file);
            db.SetInt("Language", 6);
            db.SetString("ApplicationVersion", "2.0");
            for (int i = 0; i < 2000; ++i) db.SetString("filler" + std::to_string(i), std::string(200, 'x'));
            db.SetRowWrittenHookForTesting([&](int rows) {
                if (rows == c.row) stop();
            });
            db.SetCreateStepHookForTesting([&](int step) {
                if (step == c.step) stop();
            });
            db.Save();
            _exit(3);  // not reached
        }
        close(pipeFds[1]);
        char k = 0;
        ASSERT_EQ(read(pipeFds[0], &k, 1), 1);
        close(pipeFds[0]);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        SettingsDatabase db(file);
        if (c.newStateKept) {
            EXPECT_EQ(db.GetInt("Language"), 6);
            EXPECT_EQ(db.GetString("ApplicationVersion"), "2.0");
            EXPECT_EQ(db.GetString("filler1999"), std::string(200, 'x'));
        } else {
            EXPECT_EQ(db.GetInt("Language"), c.savedBefore ? 2 : 0);
            EXPECT_EQ(db.GetString("ApplicationVersion"), c.savedBefore ? "1.0" : "");
            EXPECT_FALSE(db.HasKey("filler0"));
        }
        // And the file is still writable afterwards.
        db.SetInt("Language", 5);
        db.Save();
        SettingsDatabase again(file);
        EXPECT_EQ(again.GetInt("Language"), 5);
        EXPECT_EQ(again.HasKey("filler0"), c.newStateKept);
    }
}

// The first save of a new file leaves one complete file in log mode and no temporary files (over
// the leftovers of a creation killed before its rename); the next saves commit to it as usual. A
// deferred first save leaves out only the folder sync; a later save syncs at once.
TEST(SettingsStore, AFileCreatedWholeIsALogModeDatabaseWithoutLeftovers) {
    for (const auto sync : {SettingsDatabase::Sync::Now, SettingsDatabase::Sync::Deferred}) {
        const bool deferred = sync == SettingsDatabase::Sync::Deferred;
        SCOPED_TRACE(deferred ? "deferred" : "now");
        TempDir dir;
        const auto file = dir.path() / "settings.sqlite";
        std::filesystem::create_directories(dir.path());
        for (const char* suffix : {".new", ".new-wal"}) std::ofstream(file.string() + suffix) << "stale";
        {
            SettingsDatabase db(file);
            std::vector<int> steps;
            db.SetCreateStepHookForTesting([&](int step) { steps.push_back(step); });
            db.SetString("RunGameFirstTime", "OK");
            db.Save(sync);
            EXPECT_EQ(steps, deferred ? std::vector<int>({1, 2}) : std::vector<int>({1, 2, 3}));
            EXPECT_EQ(db.GetString("RunGameFirstTime"), "OK");
            db.SetInt("OpenBGM", 1);
            db.Save(sync);
            EXPECT_EQ(steps.size(), deferred ? 2u : 3u);  // no second creation
        }
        for (const char* suffix : {".new", ".new-wal", ".new-shm", ".new-journal"})
            EXPECT_FALSE(std::filesystem::exists(file.string() + suffix)) << suffix;
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* mode = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
        sqlite3_finalize(mode);
        sqlite3_close(raw);
        SettingsDatabase db(file);
        EXPECT_EQ(db.GetString("RunGameFirstTime"), "OK");
        EXPECT_EQ(db.GetInt("OpenBGM"), 1);
    }
}

// A store reads the file once and closes it, so another process may read and write it while the
// game runs: while this store holds its write connection (which keeps the file open), a child
// process reads what it saved and saves a key of its own; this store's next save keeps the child's
// key, and a store that saves before it reads anything still reads every older key.
TEST(SettingsStore, AnotherProcessReadsAndWritesTheFileWhileAStoreHasItOpen) {
    TempDir dir;
    const auto file = dir.path() / "settings.sqlite";
    {
        SettingsDatabase first(file);
        first.SetString("RunGameFirstTime", "OK");
        first.Save();
    }
    {
        SettingsDatabase reader(file);
        EXPECT_EQ(reader.GetString("RunGameFirstTime"), "OK");
    }
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-shm")) << "a read makes no shared index";

    SettingsDatabase game(file);
    EXPECT_EQ(game.GetString("RunGameFirstTime"), "OK");
    game.SetInt("Language", 3);
    game.Save();  // the store now holds the file open
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SettingsDatabase other(file);
        bool ok = other.GetInt("Language") == 3 && other.GetString("RunGameFirstTime") == "OK";
        other.SetString("Console", "was here");
        try {
            other.Save();
        } catch (...) {
            ok = false;
        }
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child could not read or save";
    game.SetInt("OpenBGM", 1);
    game.Save();

    SettingsDatabase later(file);
    later.SetInt("OpenSE", 0);
    later.Save();
    EXPECT_EQ(later.GetString("Console"), "was here");
    EXPECT_EQ(later.GetString("RunGameFirstTime"), "OK");
    EXPECT_EQ(later.GetInt("Language"), 3);
    EXPECT_EQ(later.GetInt("OpenBGM"), 1);
    EXPECT_TRUE(later.HasKey("OpenSE"));
}

}  // namespace
}  // namespace platform
