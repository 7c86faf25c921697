/*
 * Keeps integers and texts by key in one SQLite table and stays responsive while another process
 * locks the file. Opening checks that the file can serve, moves it aside if not, and starts a
 * fresh one. Writes go straight to the caller's connection until one meets a lock; from then on
 * they queue for a retry thread with its own connection until the queue is empty again. Reads look
 * in the queue before the database. The public methods belong to one thread, as they share a
 * connection used without a lock.
 */
#include "kestro/backends/storage/sqlite_key_value_store.h"

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/thread_start.h"
#include "kestro/platform/storage/key_value_store.h"

namespace kestro::backends::storage {

using platform::KeyValueStore;

namespace {

// These numbers are stored in the kind column, so changing them would misread existing files.
enum Kind { kIntKind = 0, kTextKind = 1 };

// The highest user_version accepted. The schema script in Unusable writes the same number as a
// literal, so the two must change together.
constexpr int kSchemaVersion = 1;
// How long a write on the caller's thread may wait for another process's lock before it is
// handed to the retry thread instead.
constexpr int kCallerBusyMs = 2;
// Opening may wait much longer than a single write, and the retry thread lies in between, since
// nobody waits on it directly.
constexpr int kOpenBusyMs = 1000;
constexpr int kRetryBusyMs = 200;
// How long closing the store waits for writes still held back by a lock.
constexpr auto kCloseGrace = std::chrono::seconds(2);

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Resets a cached statement when a call is done with it, whichever way it leaves.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
    // The reset ends the statement's hold on the database, and clearing the bindings keeps one
    // call's values from leaking into the next.
    ~StatementUse() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    sqlite3_stmt* get() const { return statement_; }
    void BindText(int index, const std::string& text) {
        // SQLite takes its own copy, so the text need not outlive the call. The explicit length
        // keeps any zero bytes inside it.
        sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }

private:
    sqlite3_stmt* statement_;
};

bool Execute(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    // Runs several statements separated by semicolons and stops at the first that fails, leaving
    // the effects of the earlier ones.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

Statement Prepare(sqlite3* db, const char* sql, std::string& error) {
    sqlite3_stmt* statement = nullptr;
    // The flag tells SQLite that the statement will be kept and reused for a long time.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return nullptr;
    }
    return Statement(statement);
}

bool IsBusy(int rc) {
    // Extended result codes carry the primary code in their low byte: 517 is 0x205, whose low byte
    // 5 is SQLITE_BUSY.
    const int primary = rc & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// One write, as the store received it.
struct Write {
    std::string key;
    std::variant<std::monostate, int, std::string> value;  // monostate: delete the key
};

// A connection with the store's statements.
class Connection {
public:
    static std::optional<Connection> Open(const std::filesystem::path& file, int busyMs, std::string& error) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // SQLite usually hands back a handle even when opening fails, and it must be closed, so it
        // gets its owner before the result is checked.
        Database db(raw);
        if (rc != SQLITE_OK) {
            error = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
            return std::nullopt;
        }
        sqlite3_busy_timeout(db.get(), busyMs);
        Connection connection(std::move(db));
        return connection;
    }

    sqlite3* db() const { return db_.get(); }
    void SetBusyWait(int ms) { sqlite3_busy_timeout(db_.get(), ms); }

    // Needs the entries table to exist, since SQLite compiles statements against the present
    // schema.
    bool PrepareAll(std::string& error) {
        select_ = Prepare(db(), "SELECT kind, value FROM entries WHERE key = ?1", error);
        upsert_ = Prepare(db(),
                          "INSERT INTO entries (key, kind, value) VALUES (?1, ?2, ?3)"
                          " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                          error);
        delete_ = Prepare(db(), "DELETE FROM entries WHERE key = ?1", error);
        return select_ && upsert_ && delete_;
    }

    // SQLITE_DONE when written.
    int Apply(const Write& write) {
        // A delete binds only the key. The other two parameters belong to the upsert alone.
        StatementUse use(std::holds_alternative<std::monostate>(write.value) ? delete_.get() : upsert_.get());
        use.BindText(1, write.key);
        if (const int* number = std::get_if<int>(&write.value)) {
            sqlite3_bind_int(use.get(), 2, kIntKind);
            sqlite3_bind_int(use.get(), 3, *number);
        } else if (const std::string* text = std::get_if<std::string>(&write.value)) {
            sqlite3_bind_int(use.get(), 2, kTextKind);
            use.BindText(3, *text);
        }
        return sqlite3_step(use.get());
    }

    // Null when absent; otherwise the row's kind and value.
    std::optional<Write> Read(const std::string& key) const {
        StatementUse use(select_.get());
        use.BindText(1, key);
        if (sqlite3_step(use.get()) != SQLITE_ROW) return std::nullopt;
        Write row{key, {}};
        // The kind column, not SQLite's own type, decides how the value is read.
        if (sqlite3_column_int(use.get(), 0) == kIntKind) {
            row.value = sqlite3_column_int(use.get(), 1);
        } else {
            // Null is what SQLite returns for an empty text, hence the fallback below. The bytes
            // belong to the statement and are copied before it is reset.
            const auto* text = static_cast<const char*>(sqlite3_column_blob(use.get(), 1));
            const int size = sqlite3_column_bytes(use.get(), 1);
            row.value = text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
        }
        return row;
    }

private:
    explicit Connection(Database db) : db_(std::move(db)) {}

    // Statements are finalized before the database closes (members are destroyed in reverse order).
    Database db_;
    Statement select_;
    Statement upsert_;
    Statement delete_;
};

// Why the file cannot serve as this store ("" when it can), or nullopt when another process
// holds it locked and nothing can be said yet. Nothing of an unusable file is changed.
std::optional<std::string> Unusable(Connection& connection) {
    sqlite3* db = connection.db();
    std::string error;
    // Looks at the connection's latest error, so it must run before any other call on that
    // connection. A lock gives nullopt, anything else a reason.
    auto failure = [&]() -> std::optional<std::string> {
        if (IsBusy(sqlite3_errcode(db))) return std::nullopt;
        return error.empty() ? std::string(sqlite3_errmsg(db)) : error;
    };
    sqlite3_stmt* raw = nullptr;
    // A table that does not exist yields no rows rather than an error, so an empty column list
    // means a new file.
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('entries')", -1, &raw, nullptr) != SQLITE_OK)
        return failure();
    std::string columns;
    {
        Statement info(raw);
        while (sqlite3_step(info.get()) == SQLITE_ROW)
            columns += (columns.empty() ? "" : ", ") +
                       std::string(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0)));
    }
    // Both names and order must match. An empty list passes, and the table is created further
    // down.
    if (!columns.empty() && columns != "key, kind, value")
        return "its entries table has the columns (" + columns + "), not (key, kind, value)";
    int version = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &raw, nullptr) != SQLITE_OK) return failure();
    {
        Statement pragma(raw);
        if (sqlite3_step(pragma.get()) == SQLITE_ROW) version = sqlite3_column_int(pragma.get(), 0);
    }
    // A new file reports 0 and passes; only a version above the known one is refused, before
    // anything is written.
    if (version > kSchemaVersion)
        return "its schema version " + std::to_string(version) + " is newer than " + std::to_string(kSchemaVersion);
    if (!columns.empty()) {
        // A write that is taken back: triggers, constraints or a read-only file show here.
        if (!Execute(db,
                     "SAVEPOINT probe;"
                     "INSERT OR REPLACE INTO entries (key, kind, value) VALUES (x'00', 0, 0);"
                     "ROLLBACK TO probe; RELEASE probe;",
                     error)) {
            // The reason is taken before the rollback, which would replace the connection's error.
            // The rollback is needed because the script stops at the failing statement and leaves
            // its savepoint open.
            const auto why = failure();
            std::string ignored;
            Execute(db, "ROLLBACK", ignored);
            if (!why) return std::nullopt;
            return "a write fails: " + *why;
        }
    }
    // WAL with full sync: a committed write survives power loss, an interrupted one leaves the old value.
    if (!Execute(db,
                 "PRAGMA journal_mode=WAL;"
                 "PRAGMA synchronous=FULL;"
                 "CREATE TABLE IF NOT EXISTS entries ("
                 " key TEXT PRIMARY KEY NOT NULL,"
                 " kind INTEGER NOT NULL,"
                 " value NOT NULL"
                 ") WITHOUT ROWID;"
                 "PRAGMA user_version = 1;",
                 error))
        return failure();
    // Only now is the table certain to exist.
    if (!connection.PrepareAll(error)) return error;
    return std::string();
}

std::string UtcStamp() {
    // UTC, and without colons or spaces, so the stamp can go straight into a file name.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Renames the file (and its journal companions) out of the way; never deletes anything.
bool MoveAside(const std::filesystem::path& file, std::filesystem::path& aside, std::string& error) {
    const std::string base = file.string() + ".unusable-" + UtcStamp();
    aside = base;
    // Two files set aside within the same second do not collide: the second one gets \"-2\", the
    // next \"-3\".
    for (int n = 2; std::filesystem::exists(aside); ++n) aside = base + "-" + std::to_string(n);
    std::error_code ec;
    // The main file goes first, so if this fails nothing has been renamed.
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        error = "cannot move it aside: " + ec.message();
        return false;
    }
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        const std::filesystem::path from = file.string() + companion;
        // SQLite finds these files by the database's name plus a suffix. Renamed alike, they stay
        // with the old file and cannot be taken for the fresh one's.
        if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, aside.string() + companion, ec);
    }
    return true;
}

// Writes go through the caller's connection with a very short busy wait. When another
// process holds the lock, the write and every later one queue, in order, for a retry thread
// with its own connection; reads see the queued values meanwhile.
class SqliteKeyValueStore : public KeyValueStore {
public:
    SqliteKeyValueStore(std::filesystem::path file, Connection connection)
        : file_(std::move(file)), main_(std::move(connection)) {
        // The connection was opened with the longer wait; from here on a locked file holds the
        // caller up for only a moment.
        main_.SetBusyWait(kCallerBusyMs);
    }

    ~SqliteKeyValueStore() override {
        {
            // Closing has two stages. First the retry thread gets the grace period to empty the
            // queue, then it is told to stop and joined. The lock is released before the join,
            // because the thread needs it to see the flag and finish.
            std::unique_lock lock(mutex_);
            closing_ = true;
            wake_.notify_all();
            drained_.wait_for(lock, kCloseGrace, [this] { return queue_.empty(); });
            stopping_ = true;
            wake_.notify_all();
        }
        if (retry_.joinable()) retry_.join();
        ReportRetryErrors();
        // The thread has ended, so the queue can be read without the lock. What remains was never
        // written.
        for (const Write& lost : queue_)
            engine::LogError("Key-value store: the write of \"" + lost.key + "\" is lost: " + file_.string() +
                             " stayed locked by another process");
    }

    int GetInt(const std::string& key, int fallback) const override {
        const auto row = Read(key);
        // A key holding a text gives the fallback; values are not converted between kinds.
        const int* value = row ? std::get_if<int>(&row->value) : nullptr;
        return value ? *value : fallback;
    }

    std::string GetString(const std::string& key, const std::string& fallback) const override {
        const auto row = Read(key);
        const std::string* value = row ? std::get_if<std::string>(&row->value) : nullptr;
        return value ? *value : fallback;
    }

    bool HasKey(const std::string& key) const override { return Read(key).has_value(); }

    // The braces build a Write whose variant alternative decides between upsert and delete, so all
    // three changes share one path.
    void SetInt(const std::string& key, int value) override { Submit({key, value}); }
    void SetString(const std::string& key, const std::string& value) override { Submit({key, value}); }
    void DeleteKey(const std::string& key) override { Submit({key, std::monostate{}}); }

private:
    std::optional<Write> Read(const std::string& key) const {
        ReportRetryErrors();
        {
            std::lock_guard lock(mutex_);
            // Newest first, so the last of several queued writes to a key wins. A queued delete
            // hides the row still in the database.
            for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
                if (it->key != key) continue;
                if (std::holds_alternative<std::monostate>(it->value)) return std::nullopt;
                return *it;
            }
        }
        // A write leaves the queue only after it was applied or failed, so a value is never
        // missing from both places.
        return main_.Read(key);
    }

    void Submit(Write write) {
        ReportRetryErrors();
        {
            std::lock_guard lock(mutex_);
            // Even if the lock is gone by now, a direct write must not overtake the queue. With
            // a=1 queued and a=2 written directly, the retry would later put 1 back.
            if (!queue_.empty()) {
                queue_.push_back(std::move(write));  // behind the earlier ones, in order
                wake_.notify_all();
                return;
            }
        }
        const int rc = main_.Apply(write);
        if (rc == SQLITE_DONE) return;
        // Errors other than a lock would not go away by waiting, so the write is reported and
        // dropped.
        if (!IsBusy(rc)) {
            LogFailure(write, sqlite3_errmsg(main_.db()));
            return;
        }
        std::string noThread;
        {
            std::lock_guard lock(mutex_);
            // The thread is started at the first locked write and then kept. It waits for the
            // mutex held here, so it finds the write in the queue.
            if (!retry_.joinable())
                noThread = engine::StartThread(retry_, "Key-value store", [this] { RetryQueued(); });
            if (noThread.empty()) queue_.push_back(write);
        }
        // Without a thread to retry it, the write fails now instead of waiting for nothing.
        if (!noThread.empty()) {
            LogFailure(write, noThread);
            return;
        }
        wake_.notify_all();
        engine::LogWarning("Key-value store: " + file_.string() + " is locked by another process; the write of \"" +
                           write.key + "\" is kept and retried");
    }

    static void LogFailure(const Write& write, const std::string& why) {
        const char* action = std::holds_alternative<std::monostate>(write.value) ? "delete" : "write";
        // Never with its value.
        engine::LogError(std::string("Key-value store: cannot ") + action + " \"" + write.key + "\": " + why);
    }

    void ReportRetryErrors() const {
        std::vector<std::pair<Write, std::string>> failures;
        {
            std::lock_guard lock(mutex_);
            // Swapped out so that logging happens without the lock. The retry thread only collects
            // its failures; they are logged on the next call to the store, or when it closes.
            failures.swap(retryFailures_);
        }
        for (const auto& [write, why] : failures) LogFailure(write, why);
    }

    // The retry thread: writes the queue front to back with its own connection.
    void RetryQueued() {
        std::string error;
        // Opened here so that this thread alone uses it. If that fails, each queued write fails
        // with this error instead of being retried.
        auto connection = Connection::Open(file_, kRetryBusyMs, error);
        if (connection && !connection->PrepareAll(error)) connection.reset();
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            // A copy is written while the lock is free, so the caller can go on queueing. The
            // original stays in the queue, where reads still find it.
            Write front = queue_.front();
            lock.unlock();
            const int rc = connection ? connection->Apply(front) : SQLITE_CANTOPEN;
            const std::string why = connection ? sqlite3_errmsg(connection->db()) : error;
            lock.lock();
            // The front stays in place, which keeps the order. The short pause ends early on
            // stopping and is skipped while closing, when the grace period is running and the
            // connection's own busy wait sets the pace.
            if (IsBusy(rc)) {
                if (!closing_) wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopping_; });
                continue;
            }
            if (rc != SQLITE_DONE) retryFailures_.emplace_back(front, why);
            // Removed after a failure as well as a success, so one bad write cannot block those
            // behind it.
            queue_.pop_front();
            // Only the destructor waits for this.
            if (queue_.empty()) drained_.notify_all();
        }
    }

    const std::filesystem::path file_;
    mutable Connection main_;  // the caller's thread only

    // Guards the queue, the collected failures and both flags. It is mutable because reads lock it
    // too.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<Write> queue_;
    mutable std::vector<std::pair<Write, std::string>> retryFailures_;
    // Closing asks the retry thread to hurry; stopping makes it leave even with writes still
    // queued.
    bool closing_ = false;
    bool stopping_ = false;
    // Joinable once the first locked write has started it, which Submit and the destructor both
    // test.
    std::thread retry_;
};

}  // namespace

std::unique_ptr<KeyValueStore> OpenSqliteKeyValueStore(const std::filesystem::path& file, std::string* error,
                                                       std::string* notice) {
    std::string message;
    auto fail = [&](const std::string& why) -> std::unique_ptr<KeyValueStore> {
        if (error) *error = "cannot open key-value store " + file.string() + ": " + why;
        return nullptr;
    };
    auto connection = Connection::Open(file, kOpenBusyMs, message);
    if (!connection) return fail(message);
    auto unusable = Unusable(*connection);
    // Three outcomes: no answer because of a lock, a reason against the file, or an empty text
    // when it can serve.
    if (!unusable) {
        // Locked by another process while opening: used as it is, its writes wait their turn.
        if (!connection->PrepareAll(message)) return fail(message);
    } else if (!unusable->empty()) {
        // The connection is closed before the rename, so nothing here still holds the file under
        // its old name.
        connection.reset();
        std::filesystem::path aside;
        if (!MoveAside(file, aside, message)) return fail(*unusable + "; " + message);
        const std::string report = "Key-value store " + file.string() + " cannot be used (" + *unusable +
                                   "); it was moved to " + aside.string() + " and a fresh store made";
        engine::LogWarning(report);
        if (notice) *notice = report;
        connection = Connection::Open(file, kOpenBusyMs, message);
        if (!connection) return fail(message);
        unusable = Unusable(*connection);
        // The fresh file gets one attempt. Anything but an empty answer, a lock included, fails
        // the opening instead of moving files again.
        if (!unusable || !unusable->empty()) return fail(unusable.value_or("the fresh store is locked"));
    }
    return std::make_unique<SqliteKeyValueStore>(file, std::move(*connection));
}

std::unique_ptr<KeyValueStore> OpenDataDirectoryStore(const std::filesystem::path& dataDirectory, std::string* error,
                                                      std::string* notice) {
    std::error_code ec;
    // A directory that already exists is not an error here.
    std::filesystem::create_directories(dataDirectory, ec);
    if (ec) {
        if (error) *error = "cannot create the data directory " + dataDirectory.string() + ": " + ec.message();
        return nullptr;
    }
    return OpenSqliteKeyValueStore(dataDirectory / "prefs.sqlite", error, notice);
}

}  // namespace kestro::backends::storage
