#include "platform/io/SettingsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/io/DataDirs.h"
#include "platform/io/detail/IoState.h"

namespace platform {

namespace {

constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value)";

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("settings store: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void bindText(int i, std::string_view s) {
        sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    void bindInt(int i, int32_t v) { sqlite3_bind_int(stmt_, i, v); }
    int step() { return sqlite3_step(stmt_); }
    void run() {
        if (step() != SQLITE_DONE) throw std::runtime_error(std::string("settings store: ") + sqlite3_errmsg(db_));
    }
    sqlite3_stmt* get() { return stmt_; }
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string message = err ? err : "unknown error";
        sqlite3_free(err);
        throw std::runtime_error("settings store: " + message);
    }
}

// Writes a file's data to the disk; false (errno set) when it cannot.
bool syncPath(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = (flags & O_DIRECTORY) ? ::fsync(fd) == 0 : ::fdatasync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

void removeDatabaseFiles(const std::filesystem::path& file) {
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix, ec);
}

}  // namespace

SettingsDatabase::SettingsDatabase(std::filesystem::path file) : file_(std::move(file)) {}

SettingsDatabase::~SettingsDatabase() {
    if (db_ != nullptr) sqlite3_close(db_);
}

void SettingsDatabase::load() {
    loaded_ = true;
    readFailed_ = false;
    stored_.clear();
    if (db_ != nullptr) {
        // Save opened the file before anything was read.
        const int rc = readRows(db_);
        if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) {
            setAside(std::string("is damaged (") + sqlite3_errstr(rc) + ")");
        } else if (rc != SQLITE_OK) {
            Log::Error("settings store: cannot read " + file_.string() + ": " + sqlite3_errstr(rc));
            stored_.clear();
            loaded_ = false;  // the next read tries again
        }
        return;
    }
    if (!keepOnlyAFile()) return;  // nothing saved yet, or set aside
    std::error_code ec;
    // The store never leaves an empty file behind: its first Save writes the table with the data.
    if (std::filesystem::is_regular_file(file_, ec) && std::filesystem::file_size(file_, ec) == 0 && !ec) {
        setAside("is empty");
        return;
    }
    // The read holds the file exclusively for its few statements: then the write-ahead log's index
    // is kept in this connection's memory and no shared-memory file is made, filled and mapped for
    // a read of one table. When another connection has the file open (it holds a shared lock for
    // as long as it is open) the exclusive read fails at once and the read is made the shared way.
    for (const bool exclusive : {true, false}) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            Log::Error("settings store: cannot open " + file_.string() + ": " + sqlite3_errmsg(db));
            sqlite3_close(db);
            readFailed_ = true;
            return;
        }
        // A read leaves the write-ahead log as it found it (see openForWrite).
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (exclusive) sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
        else sqlite3_busy_timeout(db, 2000);
        const int rc = readRows(db);
        sqlite3_close(db);
        if (rc == SQLITE_BUSY && exclusive) {
            stored_.clear();
            continue;
        }
        if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) {
            setAside(std::string("is damaged (") + sqlite3_errstr(rc) + ")");
        } else if (rc != SQLITE_OK) {
            Log::Error("settings store: cannot read " + file_.string() + ": " + sqlite3_errstr(rc));
            stored_.clear();
            readFailed_ = true;
        }
        return;
    }
}

int SettingsDatabase::readRows(sqlite3* db) {
    sqlite3_stmt* select = nullptr;
    // SQLite reads the file at the first statement: a file that is not a database fails here.
    int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &select, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(select);
        // A database without the table holds no settings (yet).
        return rc == SQLITE_ERROR ? SQLITE_OK : rc;
    }
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        if (key == nullptr) continue;
        Value v;
        switch (sqlite3_column_type(select, 1)) {
            case SQLITE_INTEGER:
                v.kind = Value::Int;
                v.i = sqlite3_column_int(select, 1);
                break;
            case SQLITE_TEXT:
                v.kind = Value::Text;
                v.s.assign(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
                           static_cast<size_t>(sqlite3_column_bytes(select, 1)));
                break;
            default: continue;  // neither kind: the key reads as absent
        }
        stored_.insert_or_assign(std::string(key, static_cast<size_t>(sqlite3_column_bytes(select, 0))), std::move(v));
    }
    sqlite3_finalize(select);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool SettingsDatabase::keepOnlyAFile() {
    std::error_code ec;
    if (std::filesystem::symlink_status(file_, ec).type() == std::filesystem::file_type::not_found) return false;
    // Only a file (or a link to one) can be the store: a folder in its place fails every save, a
    // fifo blocks the first read for ever, a link to nothing is created through.
    if (std::filesystem::is_regular_file(file_, ec)) return true;
    setAside("is not a regular file");
    return false;
}

void SettingsDatabase::setAside(const std::string& why) {
    if (db_ != nullptr) sqlite3_close(db_);
    db_ = nullptr;
    walSet_ = false;
    stored_.clear();
    std::error_code ec;
    const std::filesystem::path aside = file_.string() + ".corrupt";
    std::filesystem::remove_all(aside, ec);
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
        std::filesystem::remove_all(file_, ec);
        Log::Error("settings store: " + file_.string() + " " + why + "; it is removed and the settings start afresh");
    } else {
        Log::Error("settings store: " + file_.string() + " " + why + "; it is set aside as " + aside.string() +
                   " and the settings start afresh");
    }
    // A journal or a log belongs to the file it was written for; the shared index is rebuilt.
    for (const char* suffix : {"-journal", "-wal"}) {
        const std::filesystem::path journal = file_.string() + suffix;
        if (std::filesystem::exists(journal, ec)) std::filesystem::rename(journal, aside.string() + suffix, ec);
    }
    std::filesystem::remove(file_.string() + "-shm", ec);
}

void SettingsDatabase::openForWrite() {
    if (db_ == nullptr) {
        keepOnlyAFile();
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
        const bool exists = std::filesystem::exists(file_, ec);
        freshFile_ = !exists || (std::filesystem::file_size(file_, ec) == 0 && !ec);
        if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            std::string message = sqlite3_errmsg(db_);
            sqlite3_close(db_);
            db_ = nullptr;
            throw std::runtime_error("settings store: cannot open " + file_.string() + ": " + message);
        }
        sqlite3_busy_timeout(db_, 2000);
        // What a failed read missed is read from this connection.
        if (readFailed_) loaded_ = false;
    }
    // A commit is on disk before Save returns, and an interrupted one vanishes: the write-ahead log
    // with full syncs takes one sync per commit where the rollback journal took four (journal,
    // journal header, file, removal). The log is left for the next open to use rather than folded
    // into the file at close, which would cost two more; it is folded in once it holds 1,000 pages.
    if (!walSet_) {
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        exec(db_, "PRAGMA synchronous=FULL");
        // A new file is turned into a log-mode database without a rollback journal: it holds
        // nothing to roll back, and a first page cut short by a crash is set aside as damaged at
        // the next read, which is the state of nothing saved. One sync instead of four.
        if (freshFile_) exec(db_, "PRAGMA journal_mode=OFF");
        Statement mode(db_, "PRAGMA journal_mode=WAL");
        if (mode.step() == SQLITE_ROW) {
            const auto* m = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
            if (m == nullptr || std::string_view(m) != "wal")
                Log::Warning("settings store: " + file_.string() + " keeps the journal mode " + (m ? m : "(none)"));
        }
        walSet_ = true;
    }
}

std::optional<SettingsDatabase::Value> SettingsDatabase::lookup(std::string_view key) {
    if (auto it = pending_.find(key); it != pending_.end()) {
        if (it->second.kind == Value::Deleted) return std::nullopt;
        return it->second;
    }
    if (deleteAll_) return std::nullopt;
    if (!loaded_) load();
    if (auto it = stored_.find(key); it != stored_.end()) return it->second;
    return std::nullopt;
}

bool SettingsDatabase::HasKey(std::string_view key) { return lookup(key).has_value(); }

int32_t SettingsDatabase::GetInt(std::string_view key, int32_t defaultValue) {
    auto v = lookup(key);
    return v && v->kind == Value::Int ? v->i : defaultValue;
}

std::string SettingsDatabase::GetString(std::string_view key, std::string_view defaultValue) {
    auto v = lookup(key);
    return v && v->kind == Value::Text ? v->s : std::string(defaultValue);
}

void SettingsDatabase::SetInt(std::string_view key, int32_t value) {
    Value& v = pending_[std::string(key)];
    v.kind = Value::Int;
    v.i = value;
    v.s.clear();
}

void SettingsDatabase::SetString(std::string_view key, std::string_view value) {
    Value& v = pending_[std::string(key)];
    v.kind = Value::Text;
    v.s.assign(value);
}

void SettingsDatabase::DeleteKey(std::string_view key) { pending_[std::string(key)] = Value{}; }

void SettingsDatabase::DeleteAll() {
    pending_.clear();
    deleteAll_ = true;
}

void SettingsDatabase::writePending(sqlite3* db) {
    exec(db, "BEGIN IMMEDIATE");
    try {
        // The table is made in the same commit as the first data.
        exec(db, kSchema);
        int rows = 0;
        if (deleteAll_) exec(db, "DELETE FROM settings");
        // Each statement is prepared once per commit and reset between rows.
        std::optional<Statement> remove, write;
        for (const auto& [key, v] : pending_) {
            if (v.kind == Value::Deleted) {
                if (!remove) remove.emplace(db, "DELETE FROM settings WHERE key = ?1");
                remove->bindText(1, key);
                remove->run();
                remove->reset();
            } else {
                if (!write) write.emplace(db, "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)");
                write->bindText(1, key);
                if (v.kind == Value::Int) write->bindInt(2, v.i);
                else write->bindText(2, v.s);
                write->run();
                write->reset();
            }
            ++rows;
            if (rowHook_) rowHook_(rows);
        }
        exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// The first save of a store without a file writes the whole database under a temporary name with
// SQLite's syncs off, syncs it once and gives it its name, then syncs the folder: two syncs where
// creating the file in place took four (the file's header, the log's header, the folder, the
// commit), one with Sync::Deferred. Until the rename the store has no file, which is the state of
// nothing saved; after it the file is complete, since its data reached the disk before its name.
// A process that dies before the rename leaves the temporary files, removed by the next creation.
// The folder sync Deferred leaves out is made by SQLite before any later commit of the file: it
// syncs the folder the first time it syncs a log it opened, before that log's first commit.
bool SettingsDatabase::createWhole(Sync sync) {
    std::error_code ec;
    if (std::filesystem::exists(file_, ec) || ec) return false;
    std::filesystem::create_directories(file_.parent_path(), ec);
    const std::filesystem::path temp = file_.string() + ".new";
    removeDatabaseFiles(temp);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        removeDatabaseFiles(temp);
        return false;  // the ordinary path reports what is wrong with the folder
    }
    struct Close {
        sqlite3*& db;
        ~Close() {
            if (db != nullptr) sqlite3_close(db);
        }
    } close{db};
    // The header says write-ahead log, so later opens use it without converting the file; the log
    // is folded into the file and removed before the file is synced.
    exec(db, "PRAGMA synchronous=OFF");
    {
        Statement mode(db, "PRAGMA journal_mode=WAL");
        const unsigned char* m = mode.step() == SQLITE_ROW ? sqlite3_column_text(mode.get(), 0) : nullptr;
        if (m == nullptr || std::string_view(reinterpret_cast<const char*>(m)) != "wal") return false;
    }
    writePending(db);
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    if (sqlite3_close(db) != SQLITE_OK) throw std::runtime_error("settings store: cannot close " + temp.string());
    db = nullptr;
    if (std::filesystem::exists(temp.string() + "-wal", ec))
        throw std::runtime_error("settings store: " + temp.string() + " kept its log");
    if (!syncPath(temp, O_RDONLY))
        throw std::runtime_error("settings store: cannot sync " + temp.string() + ": " + std::strerror(errno));
    if (stepHook_) stepHook_(1);
    // Never over a file another process made meanwhile: then that file takes the commit.
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, file_.c_str(), RENAME_NOREPLACE) != 0) {
        removeDatabaseFiles(temp);
        return false;
    }
    if (stepHook_) stepHook_(2);
    if (sync == Sync::Now) {
        if (!syncPath(file_.parent_path(), O_RDONLY | O_DIRECTORY))
            throw std::runtime_error("settings store: cannot sync " + file_.parent_path().string() + ": " + std::strerror(errno));
        if (stepHook_) stepHook_(3);
    }
    return true;
}

void SettingsDatabase::Save(Sync sync) {
    if (deferredSaves_ > 0 || !hasUnsavedChanges()) return;
    if (db_ == nullptr && createWhole(sync)) {
        readFailed_ = false;
    } else {
        openForWrite();
        writePending(db_);
    }
    // The copy of the file's keys takes the commit (a store that has read nothing yet reads it all
    // at its first read).
    if (loaded_) {
        if (deleteAll_) stored_.clear();
        for (auto& [key, v] : pending_) {
            if (v.kind == Value::Deleted) stored_.erase(key);
            else stored_.insert_or_assign(key, std::move(v));
        }
    }
    pending_.clear();
    deleteAll_ = false;
}

SettingsDatabase& SettingsStore::database() {
    detail::IoState& s = detail::Io();
    if (!s.settings) s.settings = std::make_unique<SettingsDatabase>(DataDirs::writablePathNoCreate() / "settings.sqlite");
    return *s.settings;
}

bool SettingsStore::HasKey(std::string_view key) { return database().HasKey(key); }
int32_t SettingsStore::GetInt(std::string_view key, int32_t d) { return database().GetInt(key, d); }
void SettingsStore::SetInt(std::string_view key, int32_t value) { database().SetInt(key, value); }
std::string SettingsStore::GetString(std::string_view key, std::string_view d) { return database().GetString(key, d); }
void SettingsStore::SetString(std::string_view key, std::string_view value) { database().SetString(key, value); }
void SettingsStore::DeleteKey(std::string_view key) { database().DeleteKey(key); }
void SettingsStore::DeleteAll() { database().DeleteAll(); }
void SettingsStore::Save(Sync sync) { database().Save(sync); }

SettingsStore::OneCommit::OneCommit() : db_(database()) { db_.deferSaves(); }
SettingsStore::OneCommit::~OneCommit() { db_.resumeSaves(); }

}  // namespace platform
