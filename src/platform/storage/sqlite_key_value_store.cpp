/*
 * Keeps integers and strings in one SQLite table, with a kind column telling them apart. Open
 * creates the file and table when needed and prepares three statements that the methods reuse for
 * the life of the store. A method wraps its statement in a StatementUse, binds the key, steps once
 * and lets the destructor reset it. The readers share select_, so one use must end before the next
 * begins.
 */
#include <sqlite3.h>

#include "platform/engine/log.h"
#include "platform/storage/key_value_store.h"

namespace engine {
namespace {

// These numbers are stored in the database, so changing them would make existing entries read as
// the wrong kind.
enum Kind { kIntKind = 0, kTextKind = 1 };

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
    ~StatementUse() {
        // A statement left on a row would keep its read transaction open. Reset does not drop
        // bound values, so they are cleared separately.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    sqlite3_stmt* get() const { return statement_; }
    void BindText(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not outlive the
        // call. Passing the size keeps any NUL inside the text.
        sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }

private:
    sqlite3_stmt* statement_;
};

bool Execute(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    // SQLite may leave message null, in which case the connection's own error text is used. The
    // text is copied before it is freed, and freeing null does nothing.
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

Statement Prepare(sqlite3* db, const char* sql, std::string& error) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return nullptr;
    }
    return Statement(statement);
}

class SqliteKeyValueStore : public KeyValueStore {
public:
    static std::unique_ptr<KeyValueStore> Open(const std::filesystem::path& file, std::string& error) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // SQLite usually hands back a handle even when opening fails, and it must still be closed,
        // so it is owned before rc is checked. The handle is null only when no memory could be had
        // for it.
        Database db(raw);
        if (rc != SQLITE_OK) {
            error = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
            return nullptr;
        }
        // Waits up to 5000 ms for another connection's lock instead of failing at once; set first
        // so that it also covers the setup below.
        sqlite3_busy_timeout(db.get(), 5000);
        // WAL with full sync: a committed Set survives power loss, an interrupted one leaves the old value.
        if (!Execute(db.get(),
                     "PRAGMA journal_mode=WAL;"
                     "PRAGMA synchronous=FULL;"
                     "CREATE TABLE IF NOT EXISTS entries ("
                     " key TEXT PRIMARY KEY NOT NULL,"
                     " kind INTEGER NOT NULL,"
                     " value NOT NULL"
                     ") WITHOUT ROWID;",
                     error)) {
            return nullptr;
        }
        // The constructor is private, so std::make_unique cannot reach it.
        std::unique_ptr<SqliteKeyValueStore> store(new SqliteKeyValueStore(std::move(db)));
        if (!store->PrepareAll(error)) return nullptr;
        return store;
    }

    int GetInt(const std::string& key, int fallback) const override {
        StatementUse use(select_.get());
        use.BindText(1, key);
        // Column 0 is the kind and column 1 the value. An absent key, a failed read and a text
        // entry all give the fallback.
        if (sqlite3_step(use.get()) != SQLITE_ROW || sqlite3_column_int(use.get(), 0) != kIntKind) return fallback;
        return sqlite3_column_int(use.get(), 1);
    }

    std::string GetString(const std::string& key, const std::string& fallback) const override {
        StatementUse use(select_.get());
        use.BindText(1, key);
        if (sqlite3_step(use.get()) != SQLITE_ROW || sqlite3_column_int(use.get(), 0) != kTextKind) return fallback;
        // The pointer is fetched before the byte count, the order SQLite advises, so the count
        // describes the same form of the value.
        const auto* text = static_cast<const char*>(sqlite3_column_blob(use.get(), 1));
        const int size = sqlite3_column_bytes(use.get(), 1);
        // A null pointer here stands for an empty stored value, not an absent key, so the fallback
        // is not used.
        return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
    }

    void SetInt(const std::string& key, int value) override {
        StatementUse use(upsert_.get());
        use.BindText(1, key);
        // The kind is replaced along with the value: after SetInt on a key that held text,
        // GetString on it gives its fallback.
        sqlite3_bind_int(use.get(), 2, kIntKind);
        sqlite3_bind_int(use.get(), 3, value);
        Finish(use, "write", key);
    }

    void SetString(const std::string& key, const std::string& value) override {
        StatementUse use(upsert_.get());
        use.BindText(1, key);
        sqlite3_bind_int(use.get(), 2, kTextKind);
        use.BindText(3, value);
        Finish(use, "write", key);
    }

    // True for either kind of value; a failed read counts as absent.
    bool HasKey(const std::string& key) const override {
        StatementUse use(select_.get());
        use.BindText(1, key);
        return sqlite3_step(use.get()) == SQLITE_ROW;
    }

    void DeleteKey(const std::string& key) override {
        StatementUse use(delete_.get());
        use.BindText(1, key);
        // Deleting an absent key also ends in SQLITE_DONE, so nothing is logged.
        Finish(use, "delete", key);
    }

private:
    explicit SqliteKeyValueStore(Database db) : db_(std::move(db)) {}

    // All three are attempted before the check, so if several fail, error holds the message of the
    // last failure.
    bool PrepareAll(std::string& error) {
        select_ = Prepare(db_.get(), "SELECT kind, value FROM entries WHERE key = ?1", error);
        upsert_ = Prepare(db_.get(),
                          "INSERT INTO entries (key, kind, value) VALUES (?1, ?2, ?3)"
                          " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                          error);
        delete_ = Prepare(db_.get(), "DELETE FROM entries WHERE key = ?1", error);
        return select_ && upsert_ && delete_;
    }

    // Writes have no error return; a failed one is logged (never with its value) and the old value stays.
    void Finish(StatementUse& use, const char* action, const std::string& key) {
        if (sqlite3_step(use.get()) == SQLITE_DONE) return;
        LogError(std::string("Key-value store: cannot ") + action + " \"" + key + "\": " + sqlite3_errmsg(db_.get()));
    }

    // Statements are finalized before the database closes (members are destroyed in reverse order).
    Database db_;
    Statement select_;
    Statement upsert_;
    Statement delete_;
};

}  // namespace

// Returns null on failure; a caller that passes no error string learns only that.
std::unique_ptr<KeyValueStore> OpenSqliteKeyValueStore(const std::filesystem::path& file, std::string* error) {
    std::string message;
    auto store = SqliteKeyValueStore::Open(file, message);
    if (!store && error) *error = "cannot open key-value store " + file.string() + ": " + message;
    return store;
}

}  // namespace engine
