/*
 * Keeps integers and strings in a map for as long as the store object lives, writing nothing to
 * disk. Callers get it through the factory function as a plain KeyValueStore.
 */
#include "kestro/backends/desktop/memory_key_value_store.h"

#include <map>
#include <variant>

#include "kestro/platform/storage/key_value_store.h"

namespace kestro::backends::desktop {
namespace {

class MemoryKeyValueStore : public platform::KeyValueStore {
public:
    // A key holding a string yields the fallback, just like a missing key: after SetString with
    // "5", GetInt does not return 5.
    int GetInt(const std::string& key, int fallback) const override {
        const auto it = entries_.find(key);
        if (it == entries_.end()) return fallback;
        const int* value = std::get_if<int>(&it->second);
        return value ? *value : fallback;
    }

    std::string GetString(const std::string& key, const std::string& fallback) const override {
        const auto it = entries_.find(key);
        if (it == entries_.end()) return fallback;
        const std::string* value = std::get_if<std::string>(&it->second);
        return value ? *value : fallback;
    }

    // Overwrites whatever the key held, including its type, so a later GetString on it gives the
    // fallback.
    void SetInt(const std::string& key, int value) override { entries_[key] = value; }
    void SetString(const std::string& key, const std::string& value) override { entries_[key] = value; }
    // True for a value of either type, so it does not promise that a particular getter will find
    // one.
    bool HasKey(const std::string& key) const override { return entries_.contains(key); }
    void DeleteKey(const std::string& key) override { entries_.erase(key); }

private:
    // One map for both types, so a key has a single value at a time.
    std::map<std::string, std::variant<int, std::string>> entries_;
};

}  // namespace

std::unique_ptr<platform::KeyValueStore> MakeMemoryKeyValueStore() { return std::make_unique<MemoryKeyValueStore>(); }

}  // namespace kestro::backends::desktop
