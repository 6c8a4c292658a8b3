#pragma once
// The persistent key-value store of integers and texts: an SQLite file "settings.sqlite" in the
// writable data directory.
//
// Writes go to a pending set that reads see at once; Save commits them in one transaction (in a
// write-ahead log with full syncs; the first Save writes the whole file under a temporary name and
// renames it), so a process that dies before or during Save reopens with exactly the last saved
// state. Nothing is created on disk before the first Save that has something to write. Keys and
// values are always bound as SQL parameters. A key holds either an integer or a text: reading it
// as the other kind answers the default. A file that is empty or not a database, or anything in
// its place that is not a file (a folder, a fifo, a link to nothing), is set aside as
// settings.sqlite.corrupt at the first read, and the store starts empty.
//
// The first read takes every stored key in one query and closes the file again: the game is the
// store's one user while it runs, so later reads are answered from memory and Save keeps that copy
// up to date. Another process may still read and write the file meanwhile (a tool, a second host):
// no lock keeps it out for longer than a read or a commit, a commit writes only the keys it
// changed, and what the other process commits is seen by this store's next first read (the next
// run), not by the reads of this one.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace platform {

class SettingsDatabase {
public:
    explicit SettingsDatabase(std::filesystem::path file);
    ~SettingsDatabase();
    SettingsDatabase(const SettingsDatabase&) = delete;
    SettingsDatabase& operator=(const SettingsDatabase&) = delete;

    bool HasKey(std::string_view key);
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
    void SetInt(std::string_view key, int32_t value);
    std::string GetString(std::string_view key, std::string_view defaultValue = {});
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // How soon a commit is safe from the machine crashing (a process that dies at any moment loses
    // nothing that Save has written, either way).
    enum class Sync {
        Now,  // on disk before Save returns
        // The first save of a new file skips the final folder sync: the file is complete and
        // named, but a machine crash before the folder reaches the disk (the system writes it
        // within seconds; the next commit of this store syncs the folder before it commits) undoes
        // the whole save, which is the state of nothing saved. Any other save syncs as Now.
        Deferred,
    };
    // Commits every pending change; throws std::runtime_error when the file cannot be written
    // (the pending changes are kept).
    void Save(Sync sync = Sync::Now);
    bool hasUnsavedChanges() const { return deleteAll_ || !pending_.empty(); }
    // Between these two, Save keeps the changes pending; the first Save after resumeSaves commits
    // them all at once (SettingsStore::OneCommit).
    void deferSaves() { ++deferredSaves_; }
    void resumeSaves() { --deferredSaves_; }

    const std::filesystem::path& file() const { return file_; }
    // Called inside Save's transaction after each row written (crash tests).
    void SetRowWrittenHookForTesting(std::function<void(int rowsWritten)> hook) { rowHook_ = std::move(hook); }
    // Called while the first Save creates the file: 1 once it is written and synced under its
    // temporary name, 2 once it has its name, 3 once the folder is synced (crash tests).
    void SetCreateStepHookForTesting(std::function<void(int step)> hook) { stepHook_ = std::move(hook); }

private:
    struct Value {
        enum Kind { Int, Text, Deleted } kind = Deleted;
        int32_t i = 0;
        std::string s;
    };
    std::optional<Value> lookup(std::string_view key);
    // Reads every stored key into stored_ (once; again after a Save that follows a failed read).
    void load();
    // Reads the table's rows on db into stored_: SQLITE_OK, or the error that stopped it.
    int readRows(sqlite3* db);
    // Renames a damaged file to settings.sqlite.corrupt (logged as an error); the store then
    // starts empty.
    void setAside(const std::string& why);
    // True when the file is there and is a file; anything else in its place is set aside.
    bool keepOnlyAFile();
    void openForWrite();
    // The first save when there is no file: false when it must take the ordinary path.
    bool createWhole(Sync sync);
    // Commits the pending changes in one transaction on db.
    void writePending(sqlite3* db);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;  // opened by the first Save that commits to the file, kept for later ones
    std::map<std::string, Value, std::less<>> stored_;  // the file's keys, as of load() and the saves since
    bool loaded_ = false;
    bool readFailed_ = false;  // the file could not be read: stored_ is empty until a Save reaches it
    std::map<std::string, Value, std::less<>> pending_;
    bool deleteAll_ = false;
    bool walSet_ = false;     // journal mode and syncs chosen on this connection
    bool freshFile_ = false;  // the file was absent or empty when this connection opened it
    int deferredSaves_ = 0;
    std::function<void(int)> rowHook_;
    std::function<void(int)> stepHook_;
};

// The current World's store (in DataDirs::writablePath()).
class SettingsStore {
public:
    static bool HasKey(std::string_view key);
    static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
    static void SetInt(std::string_view key, int32_t value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetString(std::string_view key, std::string_view value);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    using Sync = SettingsDatabase::Sync;
    static void Save(Sync sync = Sync::Now);
    static SettingsDatabase& database();

    // While one lives, Save commits nothing; the changes made meanwhile go in one commit at the
    // next Save after it has gone. A process that dies before that Save keeps none of them.
    class OneCommit {
    public:
        OneCommit();
        ~OneCommit();
        OneCommit(const OneCommit&) = delete;
        OneCommit& operator=(const OneCommit&) = delete;

    private:
        SettingsDatabase& db_;
    };
};

}  // namespace platform
