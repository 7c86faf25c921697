/*
 * Checks that key-value stores behave alike behind one interface, then what the SQLite store does
 * with its file. The shared cases run once for each backend through a parameterized fixture. The
 * SQLite cases cover reopening, files that cannot be opened or used, and writes made while another
 * connection holds the lock, often with a raw connection that prepares or locks the file. What the
 * store reports is read from a log capture, which has to exist before the step that logs, and from
 * the strings filled in on opening.
 */
#include "kestro/platform/storage/key_value_store.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <thread>

#include "kestro/backends/desktop/memory_key_value_store.h"
#include "kestro/backends/storage/sqlite_key_value_store.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/storage/files.h"
#include "support/address_space_limit.h"
#include "support/safety_deadline.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

using kestro::test::TempDir;
using platform::KeyValueStore;

// One store to run the shared cases against. The name becomes part of the test's name, and open
// makes the store, using the directory if it needs one.
struct Backend {
    const char* name;
    std::function<std::unique_ptr<KeyValueStore>(const TempDir&)> open;
};

// GoogleTest builds a new fixture for each case, so no case sees keys set by another.
class EveryKeyValueStore : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        store_ = GetParam().open(dir_);
        // A fatal failure in SetUp keeps the test body from running, so the cases can use store_
        // without checking it.
        ASSERT_NE(store_, nullptr);
    }
    // Declared before store_ because members are destroyed in reverse order: the store closes
    // while its directory object still exists.
    TempDir dir_;
    std::unique_ptr<KeyValueStore> store_;
};

// A key read as the other kind counts as absent and is not converted: the text "42" gives GetInt
// the fallback -1, not 42. HasKey ignores the kind.
TEST_P(EveryKeyValueStore, AbsentKeysAndTheOtherKindGiveTheFallback) {
    EXPECT_EQ(store_->GetInt("scene_id", -1), -1);
    EXPECT_EQ(store_->GetInt("scene_id"), 0);
    EXPECT_EQ(store_->GetString("username", "UserNameIsNotDefined"), "UserNameIsNotDefined");
    EXPECT_EQ(store_->GetString("username"), "");
    EXPECT_FALSE(store_->HasKey("scene_id"));

    store_->SetInt("scene_id", 3);
    store_->SetString("app_id", "42");
    EXPECT_EQ(store_->GetInt("scene_id", -1), 3);
    EXPECT_EQ(store_->GetString("scene_id", "none"), "none");
    EXPECT_EQ(store_->GetString("app_id", "none"), "42");
    EXPECT_EQ(store_->GetInt("app_id", -1), -1);
    EXPECT_TRUE(store_->HasKey("scene_id"));
    EXPECT_TRUE(store_->HasKey("app_id"));
}

TEST_P(EveryKeyValueStore, SettingAKeyReplacesValueAndKind) {
    store_->SetInt("k", 1);
    store_->SetInt("k", -7);
    EXPECT_EQ(store_->GetInt("k"), -7);
    store_->SetString("k", "text now");
    // A key holds one entry, so the text has replaced the integer instead of being kept beside it.
    EXPECT_EQ(store_->GetInt("k", 99), 99);
    EXPECT_EQ(store_->GetString("k"), "text now");
    // An empty string is a stored value, not a deletion: the key exists and the fallback is not
    // used.
    store_->SetString("k", "");
    EXPECT_TRUE(store_->HasKey("k"));
    EXPECT_EQ(store_->GetString("k", "fallback"), "");
}

TEST_P(EveryKeyValueStore, DeleteKeyRemovesOnlyThatKey) {
    store_->SetInt("a", 1);
    store_->SetString("b", "2");
    store_->DeleteKey("a");
    // Deleting a key that was never set must change nothing.
    store_->DeleteKey("never-set");
    EXPECT_FALSE(store_->HasKey("a"));
    EXPECT_EQ(store_->GetInt("a", -1), -1);
    EXPECT_EQ(store_->GetString("b"), "2");
}

TEST_P(EveryKeyValueStore, KeysAndValuesAreStoredLiterally) {
    // These keys contain quotes, SQL, pattern wildcards, nothing at all and a zero byte. The
    // length 10 (3 + 1 + 6) keeps the part after the zero byte, which a plain literal would lose.
    const std::string hostile[] = {
        "it's", "\"quoted\"", "x'); DROP TABLE entries; --",  "' OR '1'='1", "%",
        "_",    "",           std::string("nul\0inside", 10),
    };
    store_->SetString("plain", "p");
    // Only "plain" is stored at this point. A key spliced into SQL text, or compared as a pattern
    // where % matches anything, would wrongly be found.
    EXPECT_FALSE(store_->HasKey("' OR '1'='1"));
    EXPECT_FALSE(store_->HasKey("%"));
    for (const auto& key : hostile) store_->SetString(key, "value of " + key);
    for (const auto& key : hostile) EXPECT_EQ(store_->GetString(key), "value of " + key) << key;
    EXPECT_EQ(store_->GetString("plain"), "p");
    // Had the key with the zero byte been cut short there, its value would turn up under "nul".
    EXPECT_EQ(store_->GetString("nul"), "");

    // Eight bytes with a zero byte and two that are not valid UTF-8, so a value must keep its
    // exact length and bytes.
    const std::string binaryText("a\0b\xff\xfe\n'\"", 8);
    store_->SetString("binary", binaryText);
    EXPECT_EQ(store_->GetString("binary"), binaryText);
}

// The names given here end up in the test names, so they may hold only letters, digits and
// underscores. The memory store ignores the directory.
INSTANTIATE_TEST_SUITE_P(
    Backends, EveryKeyValueStore,
    ::testing::Values(Backend{"Sqlite",
                              [](const TempDir& dir) {
                                  return backends::storage::OpenSqliteKeyValueStore(dir.path() / "kv.db");
                              }},
                      Backend{"Memory", [](const TempDir&) { return backends::desktop::MakeMemoryKeyValueStore(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteKeyValueStore, EveryWriteIsCommittedAndSurvivesReopening) {
    TempDir dir;
    const auto file = dir.path() / "kv.db";
    {
        auto store = backends::storage::OpenSqliteKeyValueStore(file);
        ASSERT_NE(store, nullptr);
        store->SetInt("scene_id", 2);
        store->SetString("feature_locale", "de-DE");
        store->SetString("gone", "x");
        store->DeleteKey("gone");

        // A second connection sees each write at once: no write waits for a later commit.
        auto other = backends::storage::OpenSqliteKeyValueStore(file);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->GetInt("scene_id"), 2);
        EXPECT_EQ(other->GetString("feature_locale"), "de-DE");
        EXPECT_FALSE(other->HasKey("gone"));
    }
    // Both earlier connections closed with the block above, so these values can only come from the
    // file.
    auto reopened = backends::storage::OpenSqliteKeyValueStore(file);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetInt("scene_id", -1), 2);
    // The kind is stored along with the value: after reopening, the integer is still not readable
    // as text.
    EXPECT_EQ(reopened->GetString("scene_id", "int, not text"), "int, not text");
    EXPECT_EQ(reopened->GetString("feature_locale"), "de-DE");
    EXPECT_FALSE(reopened->HasKey("gone"));
}

TEST(SqliteKeyValueStore, UnopenableFileGivesNullAndAReadableError) {
    TempDir dir;
    // The store neither creates a missing parent directory nor opens a directory as a file. Both
    // cases give null, unlike the unusable files further down, which are replaced.
    const std::filesystem::path cases[] = {
        dir.path() / "missing-directory" / "kv.db",
        dir.path(),
    };
    for (const auto& file : cases) {
        std::string error;
        EXPECT_EQ(backends::storage::OpenSqliteKeyValueStore(file, &error), nullptr) << file;
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    }
}

// A raw connection of another process's kind, for making and locking files.
struct RawDatabase {
    explicit RawDatabase(const std::filesystem::path& file) { sqlite3_open(file.c_str(), &db); }
    // sqlite3_open usually yields a handle even when it fails, so it is closed in either case;
    // closing null does nothing. Closing also rolls back a transaction that is still open.
    ~RawDatabase() { sqlite3_close(db); }
    // sqlite3_exec runs the statements in the string one after another and stops at the first
    // error, so one call can create a table and its trigger, or take a lock and write.
    bool Run(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    sqlite3* db = nullptr;
};

// One way for a file to be unusable: make writes it at the given path, and reason is the text with
// which the store's explanation must begin.
struct UnusableStore {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* reason;
};

class UnusableSqliteStore : public ::testing::TestWithParam<UnusableStore> {};

TEST_P(UnusableSqliteStore, IsMovedAsideReportedAndReplacedByAFreshStore) {
    TempDir dir;
    const auto file = dir.path() / "prefs.sqlite";
    GetParam().make(file);
    // Read before the store touches the file, for the comparison further down. An ASSERT inside
    // make leaves only that function, so a file that was never written is caught here.
    const auto original = platform::ReadFileBytes(file);
    ASSERT_TRUE(original);

    engine::LogCapture log;
    std::string error;
    std::string notice;
    auto store = backends::storage::OpenSqliteKeyValueStore(file, &error, &notice);
    ASSERT_NE(store, nullptr) << error;
    // The parenthesis stays open because the explanation may go on after the reason. Searching
    // backwards from position 0 matches only at the very start of the notice.
    const std::string prefix = "Key-value store " + file.string() + " cannot be used (" + GetParam().reason;
    EXPECT_EQ(notice.rfind(prefix, 0), 0u) << notice;
    EXPECT_TRUE(log.ContainsPrefix(prefix)) << ::testing::PrintToString(log.Texts());

    // The old file is kept as it was, beside the fresh one the notice names.
    std::vector<std::filesystem::path> aside;
    // SQLite keeps a write-ahead log and a shared memory file beside a database, named with -wal
    // and -shm. They are skipped so that only the moved database itself is counted.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("prefs.sqlite.unusable-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
            aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(notice.find("moved to " + aside[0].string() + " and a fresh store made"), std::string::npos) << notice;
    // Byte for byte the same, even where opening found out that a write fails: checking the file
    // must leave no trace in it.
    EXPECT_EQ(platform::ReadFileBytes(aside[0]), original);

    store->SetString("sso_ticket", "t");
    store->SetInt("scene_id", 2);
    // Closes the store before the second open, which must find the fresh file usable and its data
    // still there.
    store.reset();
    auto reopened = backends::storage::OpenSqliteKeyValueStore(file, &error, &notice);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetString("sso_ticket"), "t");
    EXPECT_EQ(reopened->GetInt("scene_id"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableSqliteStore,
    ::testing::Values(UnusableStore{"Garbage",
                                    [](const std::filesystem::path& file) {
                                        // A SQLite file begins with a fixed header, which 4096
                                        // times "x" lacks.
                                        ASSERT_TRUE(platform::WriteTextFileAtomic(file, std::string(4096, 'x')));
                                    },
                                    "file is not a database"},
                      UnusableStore{"NewerSchema",
                                    [](const std::filesystem::path& file) {
                                        RawDatabase db(file);
                                        // The columns are the expected ones, so the version alone
                                        // decides: 7 is above the 1 this store knows.
                                        ASSERT_TRUE(db.Run(
                                            "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT "
                                            "NULL, value NOT NULL) WITHOUT ROWID; PRAGMA user_version = 7;"));
                                    },
                                    "its schema version 7 is newer than 1"},
                      UnusableStore{
                          "OtherColumns",
                          [](const std::filesystem::path& file) {
                              RawDatabase db(file);
                              // The version stays at SQLite's default of 0, so the columns are
                              // what rules this file out, and the reason lists them in table
                              // order.
                              ASSERT_TRUE(db.Run(
                                  "CREATE TABLE entries (key TEXT PRIMARY KEY, data BLOB, owner TEXT NOT NULL);"));
                          },
                          "its entries table has the columns (key, data, owner), not (key, kind, value)"},
                      UnusableStore{"WritesFail",
                                    [](const std::filesystem::path& file) {
                                        RawDatabase db(file);
                                        // The columns fit and the version is 0, so reading would
                                        // work. The trigger aborts each insert, and its message
                                        // becomes the reason.
                                        ASSERT_TRUE(db.Run(
                                            "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT "
                                            "NULL, value NOT NULL) WITHOUT ROWID;"
                                            "CREATE TRIGGER no_writes BEFORE INSERT ON entries BEGIN SELECT "
                                            "RAISE(ABORT, 'read only by policy'); END;"));
                                    },
                                    "a write fails: read only by policy"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteKeyValueStore, WritesWhileAnotherProcessHoldsTheLockAreKeptInOrderAndLandLater) {
    TempDir dir;
    const auto file = dir.path() / "prefs.sqlite";
    auto store = backends::storage::OpenSqliteKeyValueStore(file);
    ASSERT_NE(store, nullptr);
    // Committed before the lock is taken, so the later writes have an old value to replace and a
    // key to delete.
    store->SetString("feature_locale", "en-US");
    store->SetString("gone", "x");

    engine::LogCapture log;
    RawDatabase other(file);
    // BEGIN IMMEDIATE takes the write lock at once and keeps it until the COMMIT below, so none of
    // the next four writes can reach the file.
    ASSERT_TRUE(other.Run("BEGIN IMMEDIATE; INSERT OR REPLACE INTO entries VALUES ('held', 0, 1);"));
    const auto started = std::chrono::steady_clock::now();
    // This key is written first and last. Replayed out of order, the writes could leave "de-DE" in
    // the file instead of "fr-FR".
    store->SetString("feature_locale", "de-DE");
    store->SetInt("scene_id", 2);
    store->DeleteKey("gone");
    store->SetString("feature_locale", "fr-FR");
    // Not the old five seconds per write: all four take less than one of those did.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // Two of the held writes are for this key, yet the message may appear only once.
    EXPECT_EQ(log.Count("Key-value store: " + file.string() +
                        " is locked by another process; the write of \"feature_locale\" is kept and retried"),
              1);
    // The store's own reads see what it was given.
    EXPECT_EQ(store->GetString("feature_locale"), "fr-FR");
    EXPECT_EQ(store->GetInt("scene_id"), 2);
    EXPECT_FALSE(store->HasKey("gone"));
    ASSERT_TRUE(other.Run("COMMIT;"));

    const auto deadline = std::chrono::steady_clock::now() + kSafetyDeadline;
    // Opens a new connection each time, because the writing store would show its held writes
    // whether or not they had landed. A reader that cannot be opened counts as not landed yet.
    auto landed = [&] {
        auto reader = backends::storage::OpenSqliteKeyValueStore(file);
        return reader && reader->GetString("feature_locale") == "fr-FR" && reader->GetInt("scene_id") == 2 &&
               !reader->HasKey("gone");
    };
    // The retry happens apart from this thread, so the test looks again every 10 milliseconds, and
    // the deadline ends the wait if nothing lands.
    while (!landed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(landed());
    // Closed before the log is checked, so a loss reported on closing would be seen too.
    store.reset();
    EXPECT_FALSE(log.ContainsPrefix("Key-value store: the write of"));
}

// A write held back by another process's lock, with no room for the thread that would retry
// it: it fails at once, logged with the reason, and nothing is left waiting at close.
TEST(SqliteKeyValueStore, AHeldBackWriteWithoutARetryThreadFailsAtOnce) {
    if (!AddressSpaceLimitsWork()) GTEST_SKIP() << "a sanitizer's shadow memory needs more address space";
    // This style starts the test program afresh for the child instead of continuing a fork, which
    // matters when threads may already exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The limit is set in a child process and so cannot starve other tests; it comes after the
    // store is open and the lock held, so only the retry thread is refused. The alarm ends a child
    // that hangs. The read must give "en-US", as the failed write is dropped. The store closes
    // before the log is printed, and the $ closing the pattern allows no further line, such as a
    // report of a lost write.
    EXPECT_EXIT(
        {
            ::alarm(30);
            TempDir dir;
            const auto file = dir.path() / "prefs.sqlite";
            auto store = backends::storage::OpenSqliteKeyValueStore(file);
            store->SetString("feature_locale", "en-US");
            RawDatabase other(file);
            other.Run("BEGIN IMMEDIATE; INSERT OR REPLACE INTO entries VALUES ('held', 0, 1);");
            engine::LogCapture log;
            LimitAddressSpaceToCurrentUse(1u << 20);
            store->SetString("feature_locale", "de-DE");
            const std::string seen = store->GetString("feature_locale");
            store.reset();
            std::cerr << "seen: " << seen << "\n";
            for (const auto& line : log.Texts()) std::cerr << line << "\n";
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0),
        "seen: en-US\nKey-value store: cannot start a thread \\(Resource temporarily unavailable\\)\n"
        "Key-value store: cannot write \"feature_locale\": Key-value store: cannot start a thread "
        "\\(Resource temporarily unavailable\\)\n$");
}

TEST(SqliteKeyValueStore, WritesStillHeldBackWhenTheStoreClosesAreReportedLost) {
    TempDir dir;
    const auto file = dir.path() / "prefs.sqlite";
    auto store = backends::storage::OpenSqliteKeyValueStore(file);
    ASSERT_NE(store, nullptr);
    store->SetString("username", "before");
    RawDatabase other(file);
    // Held until after the store has closed, so the next write has no chance to land.
    ASSERT_TRUE(other.Run("BEGIN IMMEDIATE; INSERT OR REPLACE INTO entries VALUES ('held', 0, 1);"));
    engine::LogCapture log;
    store->SetString("username", "after");
    store.reset();  // waits a moment for the lock, then gives up
    // Closing returns no result, so the log is where the loss shows, with the key and the file
    // named.
    EXPECT_TRUE(log.Contains("Key-value store: the write of \"username\" is lost: " + file.string() +
                             " stayed locked by another process"))
        << ::testing::PrintToString(log.Texts());
    // Ends the lock and drops the row "held", leaving the file as the store last committed it.
    ASSERT_TRUE(other.Run("ROLLBACK;"));
    auto reopened = backends::storage::OpenSqliteKeyValueStore(file);
    ASSERT_NE(reopened, nullptr);
    // The lost write must leave the earlier value whole.
    EXPECT_EQ(reopened->GetString("username"), "before");
}

}  // namespace

}  // namespace kestro::test
