/*
 * Checks the key-value store contract on two backends, one kept in an SQLite file and one in
 * memory. The parameterised tests open a fresh store for each case and cover fallbacks,
 * replacement, deletion and literal treatment of keys. The SQLite tests add what a file brings:
 * writes visible to a second connection, values surviving a reopen, and a null result with a
 * message when the file cannot be opened. A key holds one value of one kind, integer or text, and
 * reading it as the other kind gives the fallback.
 */
#include "platform/storage/key_value_store.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/storage/files.h"
#include "support/test_world.h"

namespace {

using engine::KeyValueStore;
using kestro::test::TempDir;

// open receives the test's directory so that a file-based store gets its own file there; the
// memory backend ignores it.
struct Backend {
    const char* name;
    std::function<std::unique_ptr<KeyValueStore>(const TempDir&)> open;
};

class EveryKeyValueStore : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        store_ = GetParam().open(dir_);
        ASSERT_NE(store_, nullptr);
    }
    // Declared before store_ so that the store is destroyed first, ahead of the directory it was
    // opened in.
    TempDir dir_;
    std::unique_ptr<KeyValueStore> store_;
};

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
    // The text "42" is not converted to a number; the kinds do not mix.
    EXPECT_EQ(store_->GetInt("app_id", -1), -1);
    EXPECT_TRUE(store_->HasKey("scene_id"));
    EXPECT_TRUE(store_->HasKey("app_id"));
}

TEST_P(EveryKeyValueStore, SettingAKeyReplacesValueAndKind) {
    store_->SetInt("k", 1);
    store_->SetInt("k", -7);
    EXPECT_EQ(store_->GetInt("k"), -7);
    store_->SetString("k", "text now");
    EXPECT_EQ(store_->GetInt("k", 99), 99);
    EXPECT_EQ(store_->GetString("k"), "text now");
    store_->SetString("k", "");
    EXPECT_TRUE(store_->HasKey("k"));
    // An empty text is a stored value, so the fallback must not replace it.
    EXPECT_EQ(store_->GetString("k", "fallback"), "");
}

TEST_P(EveryKeyValueStore, DeleteKeyRemovesOnlyThatKey) {
    store_->SetInt("a", 1);
    store_->SetString("b", "2");
    store_->DeleteKey("a");
    store_->DeleteKey("never-set");
    EXPECT_FALSE(store_->HasKey("a"));
    EXPECT_EQ(store_->GetInt("a", -1), -1);
    EXPECT_EQ(store_->GetString("b"), "2");
}

TEST_P(EveryKeyValueStore, KeysAndValuesAreStoredLiterally) {
    // The last key needs its length of 10 spelled out, since building a string from the literal
    // alone would stop at the nul.
    const std::string hostile[] = {
        "it's",
        "\"quoted\"",
        "x'); DROP TABLE entries; --",
        "' OR '1'='1",
        "%",
        "_",
        "",
        std::string("nul\0inside", 10),
    };
    store_->SetString("plain", "p");
    // Checked while just "plain" is stored: a key read as a condition or wildcard would match that
    // entry.
    EXPECT_FALSE(store_->HasKey("' OR '1'='1"));
    EXPECT_FALSE(store_->HasKey("%"));
    for (const auto& key : hostile) store_->SetString(key, "value of " + key);
    for (const auto& key : hostile) EXPECT_EQ(store_->GetString(key), "value of " + key) << key;
    EXPECT_EQ(store_->GetString("plain"), "p");
    // Gives nothing because the stored key is "nul", a zero byte and "inside"; cutting it at the
    // nul would make this lookup succeed.
    EXPECT_EQ(store_->GetString("nul"), "");

    const std::string binaryText("a\0b\xff\xfe\n'\"", 8);
    store_->SetString("binary", binaryText);
    EXPECT_EQ(store_->GetString("binary"), binaryText);
}

INSTANTIATE_TEST_SUITE_P(Backends, EveryKeyValueStore,
                         ::testing::Values(Backend{"Sqlite",
                                                   [](const TempDir& dir) {
                                                       return engine::OpenSqliteKeyValueStore(dir.path() / "kv.db");
                                                   }},
                                           Backend{"Memory",
                                                   [](const TempDir&) { return engine::MakeMemoryKeyValueStore(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteKeyValueStore, EveryWriteIsCommittedAndSurvivesReopening) {
    TempDir dir;
    const auto file = dir.path() / "kv.db";
    {
        auto store = engine::OpenSqliteKeyValueStore(file);
        ASSERT_NE(store, nullptr);
        store->SetInt("scene_id", 2);
        store->SetString("feature_locale", "de-DE");
        store->SetString("gone", "x");
        store->DeleteKey("gone");

        // A second connection sees each write at once: no write waits for a later commit.
        auto other = engine::OpenSqliteKeyValueStore(file);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->GetInt("scene_id"), 2);
        EXPECT_EQ(other->GetString("feature_locale"), "de-DE");
        EXPECT_FALSE(other->HasKey("gone"));
    }
    // Both earlier connections are closed by now, so these values come from the file.
    auto reopened = engine::OpenSqliteKeyValueStore(file);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetInt("scene_id", -1), 2);
    EXPECT_EQ(reopened->GetString("scene_id", "int, not text"), "int, not text");
    EXPECT_EQ(reopened->GetString("feature_locale"), "de-DE");
    EXPECT_FALSE(reopened->HasKey("gone"));
}

TEST(SqliteKeyValueStore, UnopenableFileGivesNullAndAReadableError) {
    TempDir dir;
    // SQLite does not examine a file's header until the database is first accessed, so opening has
    // to touch the contents for this case to fail there.
    ASSERT_TRUE(engine::WriteTextFileAtomic(dir.path() / "garbage.db", std::string(4096, 'x')));
    const std::filesystem::path cases[] = {
        dir.path() / "missing-directory" / "kv.db",
        dir.path(),
        dir.path() / "garbage.db",
    };
    for (const auto& file : cases) {
        std::string error;
        EXPECT_EQ(engine::OpenSqliteKeyValueStore(file, &error), nullptr) << file;
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    }
}

}  // namespace
