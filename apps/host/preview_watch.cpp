/*
 * Detects changes by comparing stamps, which are plain text built from file names, sizes and times
 * without reading the files' contents. The watcher's thread takes a new stamp every interval,
 * waits for it to settle, stores it in stamp_ and then calls the callback.
 */
#include "host/preview_watch.h"

#include <algorithm>

namespace kestro::host {

std::string ContentStamp(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::string> entries;
    std::error_code ec;
    auto add = [&](const std::filesystem::directory_entry& entry) {
        std::error_code fileEc;
        // A path that does not exist adds no entry, so deleting a file changes the stamp as well.
        if (!entry.is_regular_file(fileEc)) return;
        const auto size = entry.file_size(fileEc);
        const auto changed = entry.last_write_time(fileEc).time_since_epoch().count();
        entries.push_back(entry.path().string() + "|" + std::to_string(size) + "|" + std::to_string(changed));
    };
    for (const auto& path : paths) {
        if (!std::filesystem::is_directory(path, ec)) {
            add(std::filesystem::directory_entry(path, ec));
            continue;
        }
        for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            add(*it);
    }
    // Directory order is unspecified; without sorting, unchanged content could give a different
    // stamp.
    std::sort(entries.begin(), entries.end());
    std::string stamp;
    for (const auto& entry : entries) stamp += entry + "\n";
    return stamp;
}

ContentWatcher::ContentWatcher(std::vector<std::filesystem::path> paths, std::chrono::milliseconds interval,
                               std::function<void(const std::string&)> changed)
    : paths_(std::move(paths)), interval_(interval), changed_(std::move(changed)), stamp_(ContentStamp(paths_)),
      thread_([this] { Watch(); }) {}

// Wakes the thread out of its interval, then waits for a look or callback in progress. The
// callback must therefore not destroy the watcher, as the thread would join itself.
ContentWatcher::~ContentWatcher() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::string ContentWatcher::stamp() {
    std::lock_guard lock(mutex_);
    return stamp_;
}

void ContentWatcher::Watch() {
    std::string seen = stamp();
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (wake_.wait_for(lock, interval_, [this] { return stopping_; })) return;
        }
        const std::string now = ContentStamp(paths_);
        // An editor may write a file in steps: act once a look finds what the last one did.
        const bool settled = now == seen;
        seen = now;
        if (!settled) continue;
        {
            std::lock_guard lock(mutex_);
            // A change undone before it settled ends at the stamp already announced, so there is
            // nothing to report.
            if (now == stamp_) continue;
            stamp_ = now;
        }
        // Called without the lock, so the callback may call stamp() and already gets the new
        // value.
        changed_(now);
    }
}

}  // namespace kestro::host
