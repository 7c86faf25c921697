#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace kestro::platform {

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

}  // namespace kestro::platform
