#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "kestro/platform/storage/key_value_store.h"

namespace kestro::backends::storage {

// SQLite file: every write is its own transaction, durable and atomic, so a crash mid-write
// leaves the old or the new value. A write never waits more than a moment for another
// process's lock: it is kept, seen by reads, and written later in order by a thread of the
// store. A file that cannot serve as the store (garbage, another schema, writes that fail)
// is moved aside, never deleted, and a fresh store made; that is logged and put in *notice.
// Null with *error set when no store can be opened at all.
std::unique_ptr<platform::KeyValueStore> OpenSqliteKeyValueStore(const std::filesystem::path& file,
                                                                 std::string* error = nullptr,
                                                                 std::string* notice = nullptr);

// The module's store in its data directory, which is created first when it does not exist.
std::unique_ptr<platform::KeyValueStore> OpenDataDirectoryStore(const std::filesystem::path& dataDirectory,
                                                                std::string* error = nullptr,
                                                                std::string* notice = nullptr);

}  // namespace kestro::backends::storage
