#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

// The persistent key-value store the host writes launch keys into. Reading a key that is
// absent, or that holds the other kind of value, gives the default.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual int GetInt(const std::string& key, int fallback = 0) const = 0;
    virtual std::string GetString(const std::string& key, const std::string& fallback = "") const = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual void DeleteKey(const std::string& key) = 0;
};

// SQLite file: every write is its own transaction, durable and atomic, so a crash mid-write
// leaves the old or the new value. A write never waits more than a moment for another
// process's lock: it is kept, seen by reads, and written later in order by a thread of the
// store. A file that cannot serve as the store (garbage, another schema, writes that fail)
// is moved aside, never deleted, and a fresh store made; that is logged and put in *notice.
// Null with *error set when no store can be opened at all.
std::unique_ptr<KeyValueStore> OpenSqliteKeyValueStore(const std::filesystem::path& file,
                                                       std::string* error = nullptr, std::string* notice = nullptr);

// In memory, for tests that need no disk.
std::unique_ptr<KeyValueStore> MakeMemoryKeyValueStore();

}  // namespace engine
